/*
 * Exports the marked symbols when VORTA_FORMS_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORTA_FORMS_LIBRARY)
#define VORTA_FORMS_EXPORT Q_DECL_EXPORT
#else
#define VORTA_FORMS_EXPORT Q_DECL_IMPORT
#endif
