#pragma once
// The laid-out pages of a report: what each page shows, in report units (pixels of 1/96 inch from the
// paper's top-left corner). Painting, the PDF and the preview draw exactly these items, and tests read
// them to check what a report prints.

#include "reportexport.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace vorta::report {

struct VORTA_REPORT_EXPORT PageItem {
    enum class Kind { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    QString band;   ///< name of the band that printed it
    QString element;   ///< name of the element; empty for a band's own background or line
    QRectF rect;   ///< on the page; a line runs from the top-left to the bottom-right corner
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    QColor color = Qt::black;   ///< text or line colour
    QColor fill;   ///< rectangle fill; invalid for none
    qreal penWidth = 1;
    QImage image;
};

struct VORTA_REPORT_EXPORT ReportPage {
    int number = 0;   ///< 1-based
    QSizeF size;   ///< the paper, in report units
    QList<PageItem> items;

    /// The texts of the page in the order they were printed.
    QStringList texts() const;
    /// The items an element printed on this page, in order.
    QList<const PageItem*> itemsOf(const QString& element) const;
    /// The first item of an element, or nullptr.
    const PageItem* item(const QString& element) const;
    /// The items a band printed on this page, in order.
    QList<const PageItem*> itemsOfBand(const QString& band) const;
};

}   // namespace vorta::report
