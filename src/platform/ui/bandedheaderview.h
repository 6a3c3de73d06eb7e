#pragma once
// A horizontal grid header with an optional row of bands above the column titles; a band spans the
// adjacent shown columns that belong to it. Titles are centred; a click on a band is not a title click.

#include "uiexport.h"

#include <QColor>
#include <QHeaderView>
#include <QStringList>
#include <QVector>

namespace vorta::ui {

class VORTA_UI_EXPORT BandedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeaderView(QWidget* parent = nullptr);

    /// Band captions and, per section (logical index), the band it belongs to (-1: none). Without
    /// bands the header has one row.
    void setBands(const QStringList& captions, const QVector<int>& bandOfSection);
    const QStringList& bands() const { return m_bands; }
    bool hasBands() const { return !m_bands.isEmpty(); }
    int bandOf(int logicalIndex) const { return m_bandOf.value(logicalIndex, -1); }
    /// Height of the band row; 0 without bands.
    int bandRowHeight() const;
    /// The band cell above a section, spanning its band's adjacent shown sections (viewport coordinates).
    QRect bandRect(int section) const;

    void setColors(const QColor& titles, const QColor& bands);
    QColor titleColor() const { return m_titleColor; }
    QColor bandColor() const { return m_bandColor; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;

private:
    bool inBandRow(const QMouseEvent* event) const;
    void paintCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& fill) const;

    QStringList m_bands;
    QVector<int> m_bandOf;
    QColor m_titleColor = QColor(222, 222, 188);
    QColor m_bandColor = QColor(212, 208, 200);
};

}   // namespace vorta::ui
