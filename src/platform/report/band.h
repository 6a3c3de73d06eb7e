#pragma once
// One band of a report: a strip as wide as the printable page that prints its elements at a place the
// band's kind decides (title on the first page, page header and column header at the top of every
// page, the detail once per row, the summary after the last row, the page footer at the bottom).

#include "reportelement.h"
#include "reportexport.h"

#include <QColor>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace vorta::report {

class Report;

enum class BandType { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };

class VORTA_REPORT_EXPORT Band {
public:
    /// Gap the placement of an added element leaves after the rightmost element already there.
    static constexpr qreal kPlacementGap = 10;

    Band(Report& report, BandType type, const QString& name, qreal height);
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandType type() const { return m_type; }
    const QString& name() const { return m_name; }
    qreal height() const { return m_height; }
    void setHeight(qreal h) { m_height = h; }
    /// The printable width of the report's page.
    qreal width() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    /// Background; invalid (the default) is none.
    QColor background() const { return m_background; }
    void setBackground(const QColor& c) { m_background = c; }
    /// A line along the band's top edge.
    bool topLine() const { return m_topLine; }
    void setTopLine(bool on) { m_topLine = on; }

    /// Adds an element at the geometry it has.
    template <typename T> T* add(std::unique_ptr<T> element)
    {
        T* raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }
    /// Adds an element placed kPlacementGap to the right of the rightmost element already on the
    /// band (at the band's left edge when it is empty), at the band's top.
    template <typename T> T* addPlaced(std::unique_ptr<T> element)
    {
        element->setLeft(nextPlacement());
        element->setTop(0);
        return add(std::move(element));
    }
    /// Deletes an element of this band.
    void remove(Element* element);

    QList<Element*> elements() const;
    /// The element of that name, or nullptr.
    Element* element(const QString& name) const;
    template <typename T> T* element(const QString& name) const { return dynamic_cast<T*>(element(name)); }

    /// The left an added element takes (see addPlaced).
    qreal nextPlacement() const;

    /// The height the band takes for the current row (grows with growing texts).
    qreal heightFor(const PrintContext& ctx) const;
    /// Adds what the band prints at y on a page whose printable area starts at left.
    void print(const PrintContext& ctx, qreal left, qreal y, qreal height, QList<PageItem>& out) const;

    /// Runs each time before the band prints.
    std::function<void(Band&)> beforePrint;

private:
    Report& m_report;
    BandType m_type;
    QString m_name;
    qreal m_height;
    bool m_enabled = true;
    QColor m_background;
    bool m_topLine = false;
    std::vector<std::unique_ptr<Element>> m_elements;
};

}   // namespace vorta::report
