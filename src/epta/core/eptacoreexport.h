/*
 * Marks symbols exported while building the core library, imported elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_EPTA_CORE_LIBRARY)
#define VORTA_EPTA_CORE_EXPORT Q_DECL_EXPORT
#else
#define VORTA_EPTA_CORE_EXPORT Q_DECL_IMPORT
#endif
