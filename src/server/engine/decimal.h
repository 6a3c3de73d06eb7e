#pragma once
// Exact decimal amounts for the server's arithmetic: quantities, prices, totals, balances and ledger
// values are counted in whole units of 10^-scale (a litre to the thousandth is scale 3, money scale 2),
// so sums never drift and a product is rounded once, half away from zero as Oracle's ROUND does.
//
// Values reach the routines as the engines give them (a double from the embedded file, a double read
// from the server's numeric text, or a text); a double is read by its shortest round-trip text, which
// for a value stored at its column's scale is that decimal exactly. Going out, toVariant() gives the
// double nearest the decimal, which both engines store and show as that decimal.

#include "server_global.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace vorta::server {

class VORTA_SERVER_EXPORT Decimal {
public:
    /// The largest scale kept (a product of two amounts may carry up to twice this before rounding).
    static constexpr int kMaxScale = 9;

    constexpr Decimal() = default;
    /// units × 10^-scale.
    static Decimal fromUnits(qint64 units, int scale);
    /// A value as the engines give it, rounded to scale; nullopt for NULL (or an empty text);
    /// ORA-01722 for a text that is not a number, ORA-01438 for one too large to keep.
    static std::optional<Decimal> fromVariant(const QVariant& v, int scale);
    /// A double as the decimal its shortest round-trip text says, rounded to scale; ORA-01722 when it
    /// is not finite.
    static Decimal fromDouble(double d, int scale);
    /// A decimal text with '.' (or ',') as its point, rounded to scale; nullopt when it is not one.
    static std::optional<Decimal> parse(QStringView text, int scale);

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    /// The same value at another scale, rounded half away from zero when the scale shrinks.
    Decimal rescaled(int scale) const;
    /// a × b rounded once to scale.
    static Decimal product(const Decimal& a, const Decimal& b, int scale);
    /// a / b rounded once to scale (half away from zero); ORA-01476 when b is zero.
    static Decimal quotient(const Decimal& a, const Decimal& b, int scale);

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator-() const { return fromUnits(-m_units, m_scale); }
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& o) const { return compare(o) == 0; }
    bool operator!=(const Decimal& o) const { return compare(o) != 0; }
    bool operator<(const Decimal& o) const { return compare(o) < 0; }
    bool operator<=(const Decimal& o) const { return compare(o) <= 0; }
    bool operator>(const Decimal& o) const { return compare(o) > 0; }
    bool operator>=(const Decimal& o) const { return compare(o) >= 0; }

    /// The double nearest the decimal (what the engines store as it).
    double toDouble() const;
    QVariant toVariant() const { return toDouble(); }
    /// All scale places, '.' or the point given ("1000.560", "1000,56").
    QString toString(QChar point = QLatin1Char('.')) const;
    Decimal abs() const { return m_units < 0 ? -*this : *this; }

private:
    constexpr Decimal(qint64 units, int scale) : m_units(units), m_scale(scale) { }
    qint64 m_units = 0;
    int m_scale = 0;
};

}   // namespace vorta::server
