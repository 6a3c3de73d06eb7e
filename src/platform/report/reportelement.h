#pragma once
// What a band prints: fixed texts (Label), a field of the current row (DataText), a value the report
// supplies (SystemData: page number, date and time of printing, the report's title), lines and
// rectangles (Shape) and pictures (Picture). Geometry is in report units (1/96 inch) relative to the
// band's top-left corner.

#include "reportexport.h"
#include "reportpage.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

namespace vorta::report {

class ReportDataSource;

/// What an element needs to know while it prints.
struct VORTA_REPORT_EXPORT PrintContext {
    const ReportDataSource* data = nullptr;
    int row = -1;   ///< the detail row being printed; -1 outside the detail
    int pageNumber = 0;
    QDateTime printedAt;
    QString reportTitle;
};

class VORTA_REPORT_EXPORT Element {
public:
    explicit Element(const QString& name);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const QString& name() const { return m_name; }

    qreal left() const { return m_geometry.left(); }
    qreal top() const { return m_geometry.top(); }
    qreal width() const { return m_geometry.width(); }
    qreal height() const { return m_geometry.height(); }
    qreal right() const { return m_geometry.left() + m_geometry.width(); }
    void setLeft(qreal v) { m_geometry.moveLeft(v); }
    void setTop(qreal v) { m_geometry.moveTop(v); }
    void setWidth(qreal v) { m_geometry.setWidth(v); }
    void setHeight(qreal v) { m_geometry.setHeight(v); }
    void setGeometry(qreal left, qreal top, qreal width, qreal height)
    {
        m_geometry = QRectF(left, top, width, height);
    }
    QRectF geometry() const { return m_geometry; }

    /// A disabled element is not printed.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    /// Horizontal alignment of the content; with alignToBand also of the element against the band.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a & Qt::AlignHorizontal_Mask; }
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on) { m_alignToBand = on; }

    /// Height the element needs for the current row (more than height() only for growing texts).
    virtual qreal requiredHeight(const PrintContext& ctx, qreal bandWidth) const;
    /// Adds what the element prints, its band's top-left corner at origin.
    virtual void print(const PrintContext& ctx, QPointF origin, qreal bandWidth, QList<PageItem>& out) const = 0;

protected:
    /// The element's rectangle in the band for a content of that width (alignment against the band).
    QRectF placedRect(qreal contentWidth, qreal bandWidth) const;

private:
    QString m_name;
    QRectF m_geometry;
    bool m_enabled = true;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_alignToBand = false;
};

/// The common part of the texts: font, colour, automatic width, background, growth downwards.
class VORTA_REPORT_EXPORT TextElement : public Element {
public:
    using Element::Element;
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    QColor color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }
    /// Automatic sizing: the width follows the text.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    /// Background; invalid (the default) is transparent, so the band shows through.
    QColor background() const { return m_background; }
    void setBackground(const QColor& c) { m_background = c; }
    /// Word wrap in the element's width, the height growing with the text (a memo).
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }

    /// The text printed for the current row.
    virtual QString text(const PrintContext& ctx) const = 0;

    qreal requiredHeight(const PrintContext& ctx, qreal bandWidth) const override;
    void print(const PrintContext& ctx, QPointF origin, qreal bandWidth, QList<PageItem>& out) const override;

private:
    QFont m_font;
    QColor m_color = Qt::black;
    QColor m_background;
    bool m_autoSize = false;
    bool m_stretch = false;
};

class VORTA_REPORT_EXPORT Label : public TextElement {
public:
    Label(const QString& name, const QString& caption = {});
    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    QString text(const PrintContext&) const override { return m_caption; }

private:
    QString m_caption;
};

/// A field of the current row of the report's data; a number through a display picture when one is
/// set (",0.00": RegionalSettings::formatPicture), as a grid column shows it.
class VORTA_REPORT_EXPORT DataText : public TextElement {
public:
    DataText(const QString& name, const QString& fieldName);
    QString fieldName() const { return m_field; }
    void setFieldName(const QString& f) { m_field = f; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& f) { m_displayFormat = f; }
    QString text(const PrintContext& ctx) const override;

private:
    QString m_field;
    QString m_displayFormat;
};

enum class SystemValue { PageNumber, Date, Time, DateTime, ReportTitle };

/// A value the report supplies while printing; an optional text goes before it.
class VORTA_REPORT_EXPORT SystemData : public TextElement {
public:
    SystemData(const QString& name, SystemValue value);
    SystemValue value() const { return m_value; }
    void setPrefix(const QString& p) { m_prefix = p; }
    QString text(const PrintContext& ctx) const override;

private:
    SystemValue m_value;
    QString m_prefix;
};

/// A line or a rectangle. A horizontal line runs through the middle of the element's height;
/// spanBand makes it as wide as the band.
class VORTA_REPORT_EXPORT Shape : public Element {
public:
    enum class Kind { HorizontalLine, VerticalLine, Rectangle };
    Shape(const QString& name, Kind kind);
    Kind kind() const { return m_kind; }
    bool spanBand() const { return m_spanBand; }
    void setSpanBand(bool on) { m_spanBand = on; }
    qreal penWidth() const { return m_penWidth; }
    void setPenWidth(qreal w) { m_penWidth = w; }
    QColor color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }
    void print(const PrintContext& ctx, QPointF origin, qreal bandWidth, QList<PageItem>& out) const override;

private:
    Kind m_kind;
    bool m_spanBand = false;
    qreal m_penWidth = 1;
    QColor m_color = Qt::black;
};

/// A picture, stretched to the element's rectangle or drawn at its own size.
class VORTA_REPORT_EXPORT Picture : public Element {
public:
    explicit Picture(const QString& name);
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    /// Free for the report's own use (e.g. "picture already loaded").
    int tag = 0;
    void print(const PrintContext& ctx, QPointF origin, qreal bandWidth, QList<PageItem>& out) const override;

private:
    QImage m_image;
    bool m_stretch = false;
};

/// Text measurement in report units (independent of the screen).
VORTA_REPORT_EXPORT qreal textWidth(const QFont& font, const QString& text);
VORTA_REPORT_EXPORT qreal wrappedTextHeight(const QFont& font, const QString& text, qreal width);

}   // namespace vorta::report
