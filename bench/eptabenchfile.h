#pragma once
// Generated EPTA files for the benchmarks: all lines valid on the demo database.

#include <QByteArray>
#include <QString>

namespace bench {

/// Line i of a generated file: two plates and products of the demo data taking turns, each line
/// with its own identification.
QByteArray validLine(int i);
/// Writes n such lines, each ended by CR LF.
void writeValidFile(const QString& path, int n);

} // namespace bench
