/*
 * Owns the elements of one report band, measures the height they need and turns them into page
 * items. The height to print is passed to print() rather than measured there; it sizes the
 * background, while the elements get only the band's origin and width.
 */
#include "band.h"

#include "report.h"

#include <algorithm>

namespace vorta::report {

Band::Band(Report& report, BandType type, const QString& name, qreal height)
    : m_report(report),
      m_type(type),
      m_name(name),
      m_height(height)
{
}

Band::~Band() = default;

qreal Band::width() const
{
    return m_report.bandWidth();
}

void Band::remove(Element* element)
{
    // Erasing the entry destroys the element, so the caller's pointer is dead afterwards; an
    // element of another band changes nothing.
    m_elements.erase(std::remove_if(m_elements.begin(), m_elements.end(),
                                    [element](const std::unique_ptr<Element>& e) { return e.get() == element; }),
                     m_elements.end());
}

QList<Element*> Band::elements() const
{
    QList<Element*> list;
    for (const auto& e : m_elements)
        list << e.get();
    return list;
}

Element* Band::element(const QString& name) const
{
    for (const auto& e : m_elements)
        if (e->name() == name)
            return e.get();
    return nullptr;
}

qreal Band::nextPlacement() const
{
    if (m_elements.empty())
        return 0;
    qreal right = 0;
    // Measures from the rightmost edge, whichever element was added last.
    for (const auto& e : m_elements)
        right = std::max(right, e->right());
    return right + kPlacementGap;
}

qreal Band::heightFor(const PrintContext& ctx) const
{
    qreal h = m_height;
    const qreal bottomGap = 0;
    for (const auto& e : m_elements) {
        if (!e->enabled())
            continue;
        const qreal need = e->requiredHeight(ctx, width());
        // A grown element keeps its layout distance to the bottom. In a band 20 high, an element
        // at 5 with height 10 leaves 5 below; needing 30, it makes the band 5 + 30 + 5 = 40. An
        // element reaching past the band's bottom counts a distance of 0.
        if (need > e->height())
            h = std::max(h, e->top() + need + std::max(bottomGap, m_height - e->top() - e->height()));
    }
    return h;
}

void Band::print(const PrintContext& ctx, qreal left, qreal y, qreal height, QList<PageItem>& out) const
{
    const qreal w = width();
    // The list may already hold other items; only those appended from here on get this band's
    // name.
    const int first = int(out.size());
    if (m_background.isValid()) {
        PageItem bg;
        bg.kind = PageItem::Kind::Rect;
        bg.rect = QRectF(left, y, w, height);
        bg.fill = m_background;
        bg.penWidth = 0;
        out << bg;
    }
    if (m_topLine) {
        PageItem line;
        line.kind = PageItem::Kind::Line;
        line.rect = QRectF(left, y, w, 0);
        out << line;
    }
    for (const auto& e : m_elements)
        if (e->enabled())
            e->print(ctx, QPointF(left, y), w, out);
    for (int i = first; i < out.size(); ++i)
        out[i].band = m_name;
}

}   // namespace vorta::report
