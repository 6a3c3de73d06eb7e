/*
 * Draws a horizontal header with a second row above the titles, where neighbouring sections of the
 * same band appear under one caption. sizeHint reserves the extra row, and paintSection draws the
 * title below and a slice of the band cell above, using the extent found by bandRect. Mouse
 * presses in the band row are swallowed before the base class sees them. Without bands the extra
 * row has height 0 and the header keeps its normal size.
 */
#include "bandedheaderview.h"

#include <QMouseEvent>
#include <QPainter>

namespace vorta::ui {

BandedHeaderView::BandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
}

void BandedHeaderView::setBands(const QStringList& captions, const QVector<int>& bandOfSection)
{
    m_bands = captions;
    m_bandOf = bandOfSection;
    // Switching bands on or off changes the height, so the layout has to ask for the size hint
    // again.
    updateGeometry();
    viewport()->update();
}

void BandedHeaderView::setColors(const QColor& titles, const QColor& bands)
{
    m_titleColor = titles;
    m_bandColor = bands;
    viewport()->update();
}

int BandedHeaderView::bandRowHeight() const
{
    // The base version is named explicitly because the override calls this method, and a virtual
    // call would recurse without end.
    return hasBands() ? QHeaderView::sizeHint().height() : 0;
}

QSize BandedHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + bandRowHeight());
    return s;
}

QRect BandedHeaderView::bandRect(int section) const
{
    const int band = bandOf(section);
    int first = visualIndex(section);
    int last = first;
    // Walks visual positions, so moved columns group as they appear on screen. With bands 0, 1, 1,
    // 0 from left to right, either middle section yields the span of both, while the outer two
    // stay separate. A section without a band keeps its own width.
    if (band >= 0) {
        // Widen over the neighbours of the same band, stepping over hidden sections.
        for (int v = first - 1; v >= 0; --v) {
            const int l = logicalIndex(v);
            if (isSectionHidden(l))
                continue;
            if (bandOf(l) != band)
                break;
            first = v;
        }
        for (int v = last + 1; v < count(); ++v) {
            const int l = logicalIndex(v);
            if (isSectionHidden(l))
                continue;
            if (bandOf(l) != band)
                break;
            last = v;
        }
    }
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    return QRect(left, 0, right - left, bandRowHeight());
}

void BandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const int bandHeight = bandRowHeight();
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                  : QString();
    paintCell(painter, rect.adjusted(0, bandHeight, 0, 0), title, m_titleColor);
    if (bandHeight == 0)
        return;
    // Each section paints its share of the band cell, so the band reads as one cell.
    const int band = bandOf(logicalIndex);
    painter->save();
    // The band cell can be wider than this section; the clip keeps it off the neighbours, and
    // restore() lifts it again.
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), bandHeight));
    // value() returns an empty caption for a section without a band, which leaves a blank cell.
    paintCell(painter, bandRect(logicalIndex), m_bands.value(band), m_bandColor);
    painter->restore();
}

void BandedHeaderView::paintCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& fill) const
{
    painter->fillRect(rect, fill);
    // Light top and left edges with dark right and bottom ones make the cell look raised.
    painter->setPen(fill.lighter(130));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(fill.darker(160));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    const QRect textRect = rect.adjusted(3, 0, -3, 0);
    painter->drawText(textRect, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
}

bool BandedHeaderView::inBandRow(const QMouseEvent* event) const
{
    return hasBands() && event->position().y() < bandRowHeight();
}

bool BandedHeaderView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Returning true here keeps the base class from treating the click as a press on the
        // section below. Other events, such as mouse moves, still reach it.
        if (inBandRow(static_cast<QMouseEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QHeaderView::viewportEvent(event);
}

}   // namespace vorta::ui
