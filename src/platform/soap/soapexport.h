/*
 * Exports marked symbols when building the library, imports them for its users.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_PLATFORM_SOAP_LIBRARY)
#define VORTA_SOAP_EXPORT Q_DECL_EXPORT
#else
#define VORTA_SOAP_EXPORT Q_DECL_IMPORT
#endif
