/*
 * Reads loosely typed variants under one NULL rule: isNull() decides first, and the other readers
 * build on it, with integer() narrowing what number() accepts.
 */
#include "values.h"

#include "platform/db/sqlerror.h"

#include <cmath>

namespace vorta::server::values {

bool isNull(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // Only a zero-length text counts: a single blank is not NULL, so number() refuses it.
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

std::optional<double> number(const QVariant& v)
{
    if (isNull(v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return v.toDouble();
    default:
        break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw db::SqlError::oracle(1722, QStringLiteral("invalid number"));
    return d;
}

std::optional<qint64> integer(const QVariant& v)
{
    const auto d = number(v);
    if (!d)
        return std::nullopt;
    // Below 2^53 (about 9.007e15) a double holds every whole number exactly, so the cast loses
    // nothing.
    if (std::trunc(*d) != *d || std::fabs(*d) > 9.0e15)
        throw db::SqlError::oracle(1722, QStringLiteral("invalid number"));
    return qint64(*d);
}

QVariant numberResult(double d)
{
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
        return QVariant(qlonglong(d));
    return QVariant(d);
}

QString text(const QVariant& v)
{
    if (isNull(v))
        return {};
    // A double 100.0 gives "100", while 2.5 stays "2.5".
    if (v.typeId() == QMetaType::Double) {
        const QVariant n = numberResult(v.toDouble());
        return n.toString();
    }
    return v.toString();
}

}   // namespace vorta::server::values
