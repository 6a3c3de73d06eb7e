#include "decimal.h"

#include "platform/db/sqlerror.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorta::server {

namespace {

constexpr quint64 kPow10[] = {1ULL,
                              10ULL,
                              100ULL,
                              1000ULL,
                              10000ULL,
                              100000ULL,
                              1000000ULL,
                              10000000ULL,
                              100000000ULL,
                              1000000000ULL,
                              10000000000ULL,
                              100000000000ULL,
                              1000000000000ULL,
                              10000000000000ULL,
                              100000000000000ULL,
                              1000000000000000ULL,
                              10000000000000000ULL,
                              100000000000000000ULL,
                              1000000000000000000ULL};
constexpr int kMaxPow = 18;
constexpr quint64 kMaxUnits = quint64(std::numeric_limits<qint64>::max());

[[noreturn]] void tooLarge()
{
    throw db::SqlError::oracle(1438, QStringLiteral("value larger than specified precision allowed for this column"));
}

void checkScale(int scale)
{
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw db::SqlError::oracle(1727, QStringLiteral("numeric precision specifier is out of range"));
}

qint64 signedUnits(bool negative, quint64 magnitude)
{
    if (magnitude > kMaxUnits)
        tooLarge();
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

quint64 magnitudeOf(qint64 units)
{
    return units < 0 ? quint64(0) - quint64(units) : quint64(units);
}

/// A 128-bit unsigned number, as much of one as a product of two amounts and its rounding need.
struct U128 {
    quint64 hi = 0, lo = 0;

    static U128 mul(quint64 a, quint64 b)
    {
        const quint64 a0 = a & 0xffffffffULL, a1 = a >> 32, b0 = b & 0xffffffffULL, b1 = b >> 32;
        const quint64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const quint64 mid = (p00 >> 32) + (p01 & 0xffffffffULL) + (p10 & 0xffffffffULL);
        U128 r;
        r.lo = (mid << 32) | (p00 & 0xffffffffULL);
        r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
        return r;
    }

    /// The quotient by d (d > 0) and the remainder, long division a bit at a time.
    U128 divmod(quint64 d, quint64* remainder) const
    {
        U128 q;
        quint64 rem = 0;
        for (int bit = 127; bit >= 0; --bit) {
            const quint64 next = bit >= 64 ? (hi >> (bit - 64)) & 1 : (lo >> bit) & 1;
            const bool carry = rem >> 63;
            rem = (rem << 1) | next;
            if (carry || rem >= d) {
                rem -= d;
                if (bit >= 64)
                    q.hi |= 1ULL << (bit - 64);
                else
                    q.lo |= 1ULL << bit;
            }
        }
        *remainder = rem;
        return q;
    }
};

/// magnitude / 10^places, rounded half away from zero.
quint64 dividedRounded(U128 magnitude, int places)
{
    if (places == 0) {
        if (magnitude.hi)
            tooLarge();
        return magnitude.lo;
    }
    const quint64 d = kPow10[places];
    quint64 rem = 0;
    U128 q = magnitude.divmod(d, &rem);
    if (rem >= d - rem) {   // rem >= d / 2 without overflow: half rounds away from zero
        if (++q.lo == 0)
            ++q.hi;
    }
    if (q.hi)
        tooLarge();
    return q.lo;
}

}   // namespace

Decimal Decimal::fromUnits(qint64 units, int scale)
{
    checkScale(scale);
    return Decimal(units, scale);
}

std::optional<Decimal> Decimal::parse(QStringView text, int scale)
{
    checkScale(scale);
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // The digits, and how many stand before the point; leading zeros then go, moving that count.
    QByteArray digits;
    int pointAt = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits.append(char(c.unicode()));
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && pointAt < 0)
            pointAt = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty())
        return std::nullopt;
    int intDigits = pointAt < 0 ? int(digits.size()) : pointAt;
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0')
        ++zeros;
    digits.remove(0, zeros);
    intDigits -= int(zeros);
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent < -400 || exponent > 400)
            return std::nullopt;
        intDigits += exponent;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    // units = the digits up to intDigits + scale, rounded by the first digit left out.
    const int keep = intDigits + scale;
    if (keep > kMaxPow + 1)
        tooLarge();
    quint64 magnitude = 0;
    for (int k = 0; k < keep; ++k) {
        const int digit = k < digits.size() ? digits[k] - '0' : 0;
        if (magnitude > (std::numeric_limits<quint64>::max() - quint64(digit)) / 10)
            tooLarge();
        magnitude = magnitude * 10 + quint64(digit);
    }
    if (keep >= 0 && keep < digits.size() && digits[keep] >= '5')
        ++magnitude;
    return Decimal(signedUnits(negative && magnitude != 0, magnitude), scale);
}

std::optional<Decimal> Decimal::fromVariant(const QVariant& v, int scale)
{
    checkScale(scale);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return Decimal(v.toLongLong(), 0).rescaled(scale);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble(), scale);
    default: {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return std::nullopt;
        auto d = parse(s, scale);
        if (!d)
            throw db::SqlError::oracle(1722, QStringLiteral("invalid number"));
        return d;
    }
    }
}

Decimal Decimal::fromDouble(double d, int scale)
{
    checkScale(scale);
    if (!std::isfinite(d))
        throw db::SqlError::oracle(1722, QStringLiteral("invalid number"));
    // Most amounts are stored at their scale: d × 10^scale is then an integer but for a few units in
    // the last place, and rounding it is what reading the decimal gives. Only a value near a half unit
    // (1000.555 to the cent) needs its decimal read from its text.
    const double scaled = d * double(kPow10[scale]);
    if (std::fabs(scaled) < 1.0e15) {
        const double whole = std::round(scaled);
        const double offHalf = std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5);
        // The product's error is a few parts in 10^16 of its size; past that from the half, the side
        // it falls on is certain.
        if (offHalf > std::max(1.0e-6, std::fabs(scaled) * 1.0e-15))
            return Decimal(qint64(whole), scale);
    }
    // The shortest text that reads back as the same double: for an amount stored at its scale, the
    // decimal itself.
    return *parse(QString::number(d, 'g', QLocale::FloatingPointShortest), scale);
}

Decimal Decimal::rescaled(int scale) const
{
    checkScale(scale);
    if (scale == m_scale)
        return *this;
    const bool negative = m_units < 0;
    const quint64 magnitude = magnitudeOf(m_units);
    if (scale > m_scale) {
        const U128 wide = U128::mul(magnitude, kPow10[scale - m_scale]);
        if (wide.hi || wide.lo > kMaxUnits)
            tooLarge();
        return Decimal(signedUnits(negative, wide.lo), scale);
    }
    const quint64 r = dividedRounded(U128{0, magnitude}, m_scale - scale);
    return Decimal(signedUnits(negative && r != 0, r), scale);
}

Decimal Decimal::product(const Decimal& a, const Decimal& b, int scale)
{
    checkScale(scale);
    const bool negative = (a.m_units < 0) != (b.m_units < 0);
    U128 wide = U128::mul(magnitudeOf(a.m_units), magnitudeOf(b.m_units));
    const int places = a.m_scale + b.m_scale - scale;
    quint64 r;
    if (places >= 0) {
        r = dividedRounded(wide, places);
    } else {
        if (wide.hi)
            tooLarge();
        const U128 up = U128::mul(wide.lo, kPow10[-places]);
        if (up.hi)
            tooLarge();
        r = up.lo;
    }
    return Decimal(signedUnits(negative && r != 0, r), scale);
}

Decimal Decimal::quotient(const Decimal& a, const Decimal& b, int scale)
{
    checkScale(scale);
    if (b.m_units == 0)
        throw db::SqlError::oracle(1476, QStringLiteral("divisor is equal to zero"));
    const bool negative = (a.m_units < 0) != (b.m_units < 0);
    // |a| × 10^(scale - a.scale + b.scale) / |b|; the scales are at most kMaxScale, so the power is at
    // most 10^18 either way.
    const int shift = scale - a.m_scale + b.m_scale;
    const U128 numerator = U128::mul(magnitudeOf(a.m_units), kPow10[std::max(shift, 0)]);
    const U128 denominator = U128::mul(magnitudeOf(b.m_units), kPow10[std::max(-shift, 0)]);
    if (denominator.hi)
        return Decimal(0, scale);   // beyond twice any |a|: rounds to zero
    quint64 rem = 0;
    U128 q = numerator.divmod(denominator.lo, &rem);
    if (rem >= denominator.lo - rem) {   // half rounds away from zero
        if (++q.lo == 0)
            ++q.hi;
    }
    if (q.hi)
        tooLarge();
    return Decimal(signedUnits(negative && q.lo != 0, q.lo), scale);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    const qint64 a = rescaled(scale).m_units, b = other.rescaled(scale).m_units;
    if ((b > 0 && a > std::numeric_limits<qint64>::max() - b) || (b < 0 && a < -std::numeric_limits<qint64>::max() - b))
        tooLarge();
    return Decimal(a + b, scale);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return *this + (-other);
}

int Decimal::compare(const Decimal& other) const
{
    if ((m_units < 0) != (other.m_units < 0))
        return m_units < 0 ? -1 : 1;
    const Decimal difference = *this - other;
    return difference.m_units < 0 ? -1 : (difference.m_units > 0 ? 1 : 0);
}

double Decimal::toDouble() const
{
    // Both operands are exact doubles for any amount below 2^53 units, and the division is correctly
    // rounded: the result is the double nearest the decimal.
    return double(m_units) / double(kPow10[m_scale]);
}

QString Decimal::toString(QChar point) const
{
    const quint64 magnitude = magnitudeOf(m_units);
    QString s = QString::number(magnitude / kPow10[m_scale]);
    if (m_scale > 0)
        s += point + QString::number(magnitude % kPow10[m_scale]).rightJustified(m_scale, QLatin1Char('0'));
    return m_units < 0 ? QLatin1Char('-') + s : s;
}

}   // namespace vorta::server
