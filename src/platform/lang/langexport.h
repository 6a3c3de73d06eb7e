/*
 * Exports the marked classes while their library is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_PLATFORM_LANG_LIBRARY)
#define VORTA_LANG_EXPORT Q_DECL_EXPORT
#else
#define VORTA_LANG_EXPORT Q_DECL_IMPORT
#endif
