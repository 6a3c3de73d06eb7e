#pragma once
// Report units: pixels of 1/96 inch, as the report designer's rulers count them; and the reports'
// typeface.

#include <QFont>

namespace vorta::report {

constexpr double kUnitsPerInch = 96.0;

constexpr double mmToUnits(double mm)
{
    return mm * kUnitsPerInch / 25.4;
}
constexpr double pointsToUnits(double points)
{
    return points * kUnitsPerInch / 72.0;
}

/// The reports' typeface (Arial; the platform substitutes the nearest face it has).
inline QFont arial(qreal points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}   // namespace vorta::report
