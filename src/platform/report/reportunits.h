#pragma once
// Report units: pixels of 1/96 inch, as the report designer's rulers count them.

namespace vorta::report {

constexpr double kUnitsPerInch = 96.0;

constexpr double mmToUnits(double mm) { return mm * kUnitsPerInch / 25.4; }
constexpr double pointsToUnits(double points) { return points * kUnitsPerInch / 72.0; }

} // namespace vorta::report
