/*
 * Marks symbols as exported while the library is built, and imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(VORTA_SERVER_LIBRARY)
#define VORTA_SERVER_EXPORT Q_DECL_EXPORT
#else
#define VORTA_SERVER_EXPORT Q_DECL_IMPORT
#endif
