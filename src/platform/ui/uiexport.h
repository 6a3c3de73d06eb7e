/*
 * Exports the marked classes while the library builds; users import them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_PLATFORM_UI_LIBRARY)
#define VORTA_UI_EXPORT Q_DECL_EXPORT
#else
#define VORTA_UI_EXPORT Q_DECL_IMPORT
#endif
