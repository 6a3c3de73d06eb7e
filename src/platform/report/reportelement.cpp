/*
 * Turns each element into page items: it works out the text or picture for the current context,
 * fits a rectangle to it and appends the result, shifted by the band's origin. Growing texts are
 * measured twice, by requiredHeight() when the band's height is wanted and again in print(), so
 * text() must give the same answer for the same context. Measuring uses a fixed 96 dpi device,
 * which makes font measures and element geometry share one unit.
 */
#include "reportelement.h"

#include "reportdatasource.h"
#include "reportunits.h"

#include "platform/db/regionalsettings.h"

#include <QFontMetricsF>

#include <cmath>

namespace vorta::report {

namespace {

/// A paint device of exactly 96 dots per inch, so that measuring does not depend on the screen.
const QPaintDevice* measureDevice()
{
    // Built on first use and then kept. 96 / 0.0254 rounds to 3780 dots per metre, which reads
    // back as 96 dpi, so 10 points measure 13.33 units.
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(kUnitsPerInch / 0.0254));
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return &device;
}

}   // namespace

qreal textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font, measureDevice()).horizontalAdvance(text);
}

qreal wrappedTextHeight(const QFont& font, const QString& text, qreal width)
{
    const QFontMetricsF fm(font, measureDevice());
    // An empty text still takes one line.
    if (text.isEmpty())
        return fm.height();
    // The width is kept at 1 or more so there is something to wrap in, and the huge height leaves
    // the result unbounded.
    return fm.boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e7), Qt::TextWordWrap, text).height();
}

// --- Element ---------------------------------------------------------------------------------------

Element::Element(const QString& name) : m_name(name) { }
Element::~Element() = default;

qreal Element::requiredHeight(const PrintContext&, qreal) const
{
    return height();
}

QRectF Element::placedRect(qreal contentWidth, qreal bandWidth) const
{
    // Only the horizontal place can change. In a band of 718, content 100 wide goes to 618 when
    // right-aligned and to 309 when centred; without alignToBand it stays at left().
    QRectF r(left(), top(), contentWidth, height());
    if (m_alignToBand) {
        if (m_alignment & Qt::AlignRight)
            r.moveLeft(bandWidth - contentWidth);
        else if (m_alignment & Qt::AlignHCenter)
            r.moveLeft((bandWidth - contentWidth) / 2);
        else
            r.moveLeft(0);
    }
    return r;
}

// --- texts -----------------------------------------------------------------------------------------

qreal TextElement::requiredHeight(const PrintContext& ctx, qreal) const
{
    if (!m_stretch)
        return height();
    // Never less than the set height: with 17 set, a wrapped text of 45.2 needs 46, while a single
    // short line keeps 17.
    return std::max(height(), std::ceil(wrappedTextHeight(m_font, text(ctx), width())));
}

void TextElement::print(const PrintContext& ctx, QPointF origin, qreal bandWidth, QList<PageItem>& out) const
{
    const QString t = text(ctx);
    // Rounded up so that the clip in paintPage() does not shave the last character.
    const qreal w = m_autoSize ? std::ceil(textWidth(m_font, t)) : width();
    QRectF r = placedRect(w, bandWidth).translated(origin);
    if (m_stretch)
        r.setHeight(requiredHeight(ctx, bandWidth));
    // Added before the text, because items are painted in list order and the fill would otherwise
    // cover it.
    if (m_background.isValid()) {
        PageItem bg;
        bg.kind = PageItem::Kind::Rect;
        bg.element = name();
        bg.rect = r;
        bg.fill = m_background;
        bg.penWidth = 0;
        out << bg;
    }
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.element = name();
    item.rect = r;
    item.text = t;
    item.font = m_font;
    item.alignment = alignment();
    item.wordWrap = m_stretch;
    item.color = m_color;
    out << item;
}

Label::Label(const QString& name, const QString& caption) : TextElement(name), m_caption(caption) { }

DataText::DataText(const QString& name, const QString& fieldName) : TextElement(name), m_field(fieldName) { }

QString DataText::text(const PrintContext& ctx) const
{
    if (!ctx.data)
        return {};
    if (!m_displayFormat.isEmpty()) {
        const QVariant v = ctx.data->value(ctx.row, m_field);
        bool numero = false;
        const double d = v.toDouble(&numero);
        // The picture applies to whatever converts to a number, digits in a string included. Null
        // is kept out so that it cannot print as a formatted zero; it and other values fall
        // through to the source's own text.
        if (!v.isNull() && numero)
            return db::RegionalSettings::instance().formatPicture(m_displayFormat, d);
    }
    return ctx.data->text(ctx.row, m_field);
}

SystemData::SystemData(const QString& name, SystemValue value) : TextElement(name), m_value(value) { }

QString SystemData::text(const PrintContext& ctx) const
{
    const auto& rs = db::RegionalSettings::instance();
    // Formatted with colons first and then swapped, so with "." as separator 14:05:09 becomes
    // 14.05.09.
    const QString time =
        ctx.printedAt.time().toString(QStringLiteral("hh:mm:ss")).replace(QLatin1Char(':'), rs.timeSeparator());
    QString v;
    switch (m_value) {
    case SystemValue::PageNumber:
        v = QString::number(ctx.pageNumber);
        break;
    case SystemValue::Date:
        v = rs.formatDate(ctx.printedAt.date());
        break;
    case SystemValue::Time:
        v = time;
        break;
    case SystemValue::DateTime:
        v = rs.formatDate(ctx.printedAt.date()) + QLatin1Char(' ') + time;
        break;
    case SystemValue::ReportTitle:
        v = ctx.reportTitle;
        break;
    }
    return m_prefix + v;
}

// --- shapes and pictures ---------------------------------------------------------------------------

Shape::Shape(const QString& name, Kind kind) : Element(name), m_kind(kind) { }

void Shape::print(const PrintContext&, QPointF origin, qreal bandWidth, QList<PageItem>& out) const
{
    // Spanning ignores the element's left and width but keeps its top and height.
    QRectF r = m_spanBand ? QRectF(0, top(), bandWidth, height()) : geometry();
    r.translate(origin);
    PageItem item;
    item.element = name();
    item.color = m_color;
    item.penWidth = m_penWidth;
    switch (m_kind) {
    case Kind::HorizontalLine:
        item.kind = PageItem::Kind::Line;
        // A line is a rectangle without height, drawn from corner to corner: top 10 and height 8
        // put it at 14.
        item.rect = QRectF(r.left(), r.center().y(), r.width(), 0);
        break;
    case Kind::VerticalLine:
        item.kind = PageItem::Kind::Line;
        item.rect = QRectF(r.center().x(), r.top(), 0, r.height());
        break;
    case Kind::Rectangle:
        item.kind = PageItem::Kind::Rect;
        item.rect = r;
        break;
    }
    out << item;
}

Picture::Picture(const QString& name) : Element(name) { }

void Picture::print(const PrintContext&, QPointF origin, qreal bandWidth, QList<PageItem>& out) const
{
    if (m_image.isNull())
        return;
    // Unstretched, one image pixel counts as one unit, up to the element's size: a 60 by 40 image
    // in a 100 by 100 element takes 60 by 40. The width is settled before placing, so alignment to
    // the band uses what is really drawn.
    QRectF r = placedRect(m_stretch ? width() : std::min<qreal>(width(), m_image.width()), bandWidth);
    if (!m_stretch)
        r.setHeight(std::min<qreal>(height(), m_image.height()));
    PageItem item;
    item.kind = PageItem::Kind::Image;
    item.element = name();
    item.rect = r.translated(origin);
    item.image = m_image;
    out << item;
}

}   // namespace vorta::report
