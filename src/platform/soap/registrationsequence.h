#pragma once

#include "soapexport.h"

#include <QtGlobal>

namespace vorta::soap {

// One counter shared by both registries, so that the order of every registration can be told.
class VORTA_SOAP_EXPORT RegistrationSequence {
public:
    static quint64 next();
};

}   // namespace vorta::soap
