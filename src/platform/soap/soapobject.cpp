/*
 * Keeps one free observer for the whole library and calls it from the base destructor, when the
 * derived parts are already gone.
 */
#include "soapobject.h"

#include <utility>

namespace vorta::soap {

namespace {
SoapObject::FreeObserver& observerSlot()
{
    static SoapObject::FreeObserver observer;
    return observer;
}
}   // namespace

SoapObject::~SoapObject()
{
    if (const auto& observer = observerSlot())
        observer(this);
}

SoapObject::FreeObserver SoapObject::setFreeObserver(FreeObserver observer)
{
    return std::exchange(observerSlot(), std::move(observer));
}

}   // namespace vorta::soap
