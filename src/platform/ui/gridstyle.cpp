/*
 * Builds two sheets that differ only in name and hands out pointers to them through an exact,
 * case-sensitive lookup.
 */
#include "gridstyle.h"

namespace vorta::ui {

namespace {

GridStyle windowsStandard(const QString& name)
{
    const QColor selection(10, 36, 106);
    const QColor bands(212, 208, 200);
    // The values are positional and follow the field order of GridStyle: a field added or moved
    // there shifts each colour after it.
    return {name,      QStringLiteral("Windows Standard"),
            Qt::white, QColor(241, 240, 237),
            Qt::black, QStringLiteral("Tahoma"),
            13,        Qt::white,
            selection, Qt::white,
            selection, QColor(222, 222, 188),
            bands,     bands,
            bands};
}

}   // namespace

const GridStyle* GridStyle::find(const QString& name)
{
    // Static, so a returned pointer stays valid after the call.
    static const GridStyle sheets[] = {windowsStandard(QStringLiteral("Default")),
                                       windowsStandard(QStringLiteral("Default2"))};
    for (const GridStyle& s : sheets) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

}   // namespace vorta::ui
