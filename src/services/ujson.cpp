/*
 * Implements a small JSON value hierarchy whose true, false and null exist as shared objects. The
 * accessors return raw pointers that stay owned here: callers must not delete them or keep them
 * past finalizeJsonValues(). Equality is object identity unless a class overrides it, as the null
 * value does.
 */
#include "ujson.h"

namespace vorta::services {

namespace {
Boolean_* sharedFalse = nullptr;
Boolean_* sharedTrue = nullptr;
NULL_* sharedNull = nullptr;

template <typename T> T* require(T* instance)
{
    if (!instance)
        throw std::logic_error("the shared JSON values are not initialized");
    return instance;
}

template <typename T> void release(T*& instance)
{
    T* doomed = instance;
    instance = nullptr;
    delete doomed;
}
}   // namespace

bool TZAbstractObject::equals(const TZAbstractObject* value) const
{
    return value == this;
}

std::unique_ptr<TZAbstractObject> TZAbstractObject::Clone() const
{
    throw NotImplmentedFeature(QStringLiteral("Rotina Não Implementada"));
}

QString TZAbstractObject::toString() const
{
    // Padded to two hex digits per pointer byte: with 64-bit pointers, address 0x7F10 prints as
    // 0000000000007F10.
    const QString address =
        QString::number(quintptr(this), 16).toUpper().rightJustified(QT_POINTER_SIZE * 2, QLatin1Char('0'));
    return QStringLiteral("%1 <%2>").arg(className(), address);
}

qint32 TZAbstractObject::hash() const
{
    // Keeps the low 32 bits, so distinct objects can collide on 64-bit platforms and the result
    // can be negative.
    return qint32(quintptr(this));
}

bool TZAbstractObject::instanceOf(const TZAbstractObject* value) const
{
    return value != nullptr;
}

Boolean_* Boolean_::TRUE_()
{
    return require(sharedTrue);
}

Boolean_* Boolean_::FALSE_()
{
    return require(sharedFalse);
}

std::unique_ptr<TZAbstractObject> Boolean_::Clone() const
{
    // Boolean_ inherits identity equality, so the clone does not equal its source.
    return std::make_unique<Boolean_>(fvalue);
}

QString Boolean_::toString() const
{
    return fvalue ? QStringLiteral("true") : QStringLiteral("false");
}

NULL_* NULL_::instance()
{
    return require(sharedNull);
}

bool NULL_::equals(const TZAbstractObject* value) const
{
    return value == nullptr || dynamic_cast<const NULL_*>(value) != nullptr;
}

void initializeJsonValues()
{
    if (sharedFalse)
        return;
    sharedFalse = new Boolean_(false);
    sharedTrue = new Boolean_(true);
    sharedNull = new NULL_;
}

void finalizeJsonValues()
{
    release(sharedFalse);
    release(sharedTrue);
    release(sharedNull);
}

}   // namespace vorta::services
