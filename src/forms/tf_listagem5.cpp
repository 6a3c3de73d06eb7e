/*
 * Lays out a grid as a printed table on top of the inherited report. The constructor adjusts the
 * inherited header and footer and adds one band for captions and one for data; CriaRelatorio then
 * ties the report to the grid's dataset and has AdicionaColuna place a caption and a data text for
 * each column it takes. The two bands are kept in step: a pair shares left edge, width and
 * alignment, and is removed together when it does not fit.
 */
#include "tf_listagem5.h"

#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"

#include <QHeaderView>

namespace vorta::forms {

using namespace report;

namespace {

// Numbers go right in each kind of grid. A date goes right in a table view but left in a plain
// grid, and a column without a field goes left.
bool rightJustified(const db::Field* field, GridKind kind)
{
    if (!field)
        return false;
    switch (field->dataType()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        return true;
    case db::FieldType::String:
    case db::FieldType::DateTime:
        // The table views right-justify texts and dates too.
        return kind != GridKind::DBGrid;
    default:
        return false;
    }
}

}   // namespace

TF_Listagem5::TF_Listagem5()
{
    QRBand2->setHeight(66);
    QRImage1->setHeight(61);
    QRLabel1->setTop(40);
    QRShape2->setEnabled(false);

    QRBand4->setTopLine(true);
    ShapeRodape->setEnabled(false);
    for (TextElement* e : std::initializer_list<TextElement*>{QRLabel4, QRLabel5, QRSysData1, QRLabel6, QRSysData2})
        e->setTop(4);
    // Positions for a portrait page; AdicionaColuna shifts them when it turns the page.
    QRLabel5->setLeft(393);
    QRSysData1->setLeft(451);

    ColumnHeaderBand1 = m_report.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    ColumnHeaderBand1->setBackground(QColor(192, 192, 192));
    DetailBand1 = m_report.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 17);
    DetailBand1->setBackground(Qt::white);
}

// Without a grid, a data source or a dataset the report gets no query and no columns.
void TF_Listagem5::CriaRelatorio(ui::DataGrid* grid, GridKind kind)
{
    db::Query* dataSet = grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    m_report.setQuery(dataSet);
    if (!dataSet)
        return;
    const QList<ui::GridColumn>& columns = grid->columns();
    // Hidden columns are left out only for a banded view; the other kinds print them too.
    for (int c = 0; c < columns.size(); ++c)
        if (kind != GridKind::BandedTableView || columns.at(c).visible)
            AdicionaColuna(grid, c, kind);
}

void TF_Listagem5::AdicionaColuna(ui::DataGrid* grid, int column, GridKind kind)
{
    const ui::GridColumn& gc = grid->columns().at(column);
    const db::Field* field = grid->gridModel()->fieldOf(column);
    const Qt::Alignment alignment = rightJustified(field, kind) ? Qt::AlignRight : Qt::AlignLeft;
    // A column prints as wide as it is on screen (the user may have resized it, or the grid sized it to
    // the view); a hidden one has no width there and prints with the width it was given, else the default.
    int width = grid->isColumnHidden(column) ? gc.width : grid->columnWidth(column);
    if (width <= 0)
        width = grid->horizontalHeader()->defaultSectionSize();
    // The grid's caption comes first, then the field's label, and the bare field name when there
    // is no field.
    const QString caption = !gc.caption.isEmpty() ? gc.caption : (field ? field->displayLabel() : gc.fieldName);
    // Numbers follow the captions already placed: QRLabel_0 and QRDBText_0, then 1. A column that
    // is removed again frees its number for the next.
    const QString suffix = QString::number(ColumnHeaderBand1->elements().size());

    auto* label = ColumnHeaderBand1->addPlaced(std::make_unique<Label>(QStringLiteral("QRLabel_") + suffix, caption));
    label->setAutoSize(false);
    label->setTop(3);
    label->setHeight(15);
    label->setWidth(width);
    QFont bold = m_report.font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(alignment);

    auto* data = DetailBand1->add(std::make_unique<DataText>(QStringLiteral("QRDBText_") + suffix, gc.fieldName));
    data->setAutoSize(false);
    data->setFont(m_report.font());
    // The left edge is taken from the caption, which addPlaced has positioned, so data and caption
    // line up.
    data->setGeometry(label->left(), 1, width, 15);
    data->setAlignment(alignment);
    data->setDisplayFormat(gc.displayFormat);   // amounts as the grid shows them

    // Happens once at most, as the page is no longer portrait afterwards. The footer texts move by
    // the width gained: with 328 extra, QRLabel5 goes from 393 to 721 and QRSysData1 from 451 to
    // 779.
    if (data->right() > DetailBand1->width() && m_report.orientation() == QPageLayout::Portrait) {
        const int portrait = m_report.bandWidth();
        m_report.setOrientation(QPageLayout::Landscape);
        const int extra = m_report.bandWidth() - portrait;   // 328 on A4 with 10 mm margins
        for (TextElement* e : std::initializer_list<TextElement*>{QRLabel5, QRSysData1, QRLabel6, QRSysData2})
            e->setLeft(e->left() + extra);
    }
    // Tested again against the width the page has now. Both halves go, and neither pointer may be
    // used after this; the columns that follow are still tried.
    if (data->right() > DetailBand1->width()) {
        ColumnHeaderBand1->remove(label);
        DetailBand1->remove(data);
    }
}

void TF_Listagem5::setTitle(const QString& title)
{
    QRLabel1->setCaption(title);
}

void TF_Listagem5::preview()
{
    m_report.preview();
}

// The band keeps ownership of the labels, so callers must not delete them.
QList<Label*> TF_Listagem5::captions() const
{
    QList<Label*> list;
    for (Element* e : ColumnHeaderBand1->elements())
        if (auto* l = dynamic_cast<Label*>(e))
            list << l;
    return list;
}

// Entry i belongs to entry i of captions(), because AdicionaColuna adds and removes the two
// together.
QList<DataText*> TF_Listagem5::dataTexts() const
{
    QList<DataText*> list;
    for (Element* e : DetailBand1->elements())
        if (auto* d = dynamic_cast<DataText*>(e))
            list << d;
    return list;
}

}   // namespace vorta::forms
