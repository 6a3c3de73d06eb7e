/*
 * Exports the report classes when the library is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_PLATFORM_REPORT_LIBRARY)
#define VORTA_REPORT_EXPORT Q_DECL_EXPORT
#else
#define VORTA_REPORT_EXPORT Q_DECL_IMPORT
#endif
