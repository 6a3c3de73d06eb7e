#pragma once

#include "soapexport.h"

#include <QString>

#include <functional>

namespace vorta::soap {

// Root of every object the SOAP layer owns: contract instances, the XML-schema value objects and
// XML document references. Objects are not copyable; ownership is by pointer, as the contracts
// describe it. An optional observer is told about every object as it is freed, so that the order
// in which an owner releases what it holds can be watched (diagnostics and tests).
class VORTA_SOAP_EXPORT SoapObject {
public:
    using FreeObserver = std::function<void(const SoapObject*)>;

    SoapObject() = default;
    SoapObject(const SoapObject&) = delete;
    SoapObject& operator=(const SoapObject&) = delete;
    virtual ~SoapObject();

    virtual QString className() const = 0;

    // Installs (or, with an empty function, removes) the observer; returns the previous one.
    static FreeObserver setFreeObserver(FreeObserver observer);
};

}   // namespace vorta::soap
