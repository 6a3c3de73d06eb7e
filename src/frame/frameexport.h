/*
 * Exports symbols when building the frame library, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_FRAME_LIBRARY)
#define VORTA_FRAME_EXPORT Q_DECL_EXPORT
#else
#define VORTA_FRAME_EXPORT Q_DECL_IMPORT
#endif
