/*
 * Exports the marked symbols when VORTA_EPTA_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_EPTA_LIBRARY)
#define VORTA_EPTA_EXPORT Q_DECL_EXPORT
#else
#define VORTA_EPTA_EXPORT Q_DECL_IMPORT
#endif
