/*
 * Builds the fixed page frame that derived reports extend with their own bands. The constructor
 * sets up the paper, the header and the footer once, then hooks CarregaLogo into the before-print
 * events of both the report and the header band. Whichever event comes first fetches the logo
 * through logotipo, and the picture's tag makes later calls return at once. The picture drawn by
 * designedPicture is in place from the start and stays when no logo arrives.
 */
#include "tf_relatorio_default5.h"

#include "platform/report/reportunits.h"
#include "frame/routines.h"

#include <QPainter>

namespace vorta::forms {

using namespace report;

namespace {
// Ownership moves into the band; the raw pointer handed back is for further adjustments only. The
// width starts at 0 because auto-size is switched on right after.
template <typename T> T* text(Band* band, std::unique_ptr<T> element, qreal left, qreal top, qreal points = 10)
{
    T* e = band->add(std::move(element));
    e->setGeometry(left, top, 0, 17);
    e->setAutoSize(true);
    e->setFont(arial(points));
    return e;
}
}   // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5() : logotipo([] { return frame::LogotipoEmpresa(); })
{
    m_report.setPaper(QPageSize::A4);
    m_report.setOrientation(QPageLayout::Portrait);
    m_report.setMarginsMm({10, 10, 10, 10});
    m_report.setFont(arial(10));
    m_report.setTitle(QStringLiteral("Visualização"));
    m_report.headerOnFirstPage = true;
    m_report.footerOnLastPage = true;
    m_report.printIfEmpty = true;

    QRBand2 = m_report.addBand(BandType::PageHeader, QStringLiteral("QRBand2"), 56);
    QRImage1 = QRBand2->add(std::make_unique<Picture>(QStringLiteral("QRImage1")));
    QRImage1->setGeometry(4, 2, 145, 47);
    QRImage1->setStretch(true);
    QRImage1->setImage(designedPicture());
    QRLabel1 = text(QRBand2, std::make_unique<Label>(QStringLiteral("QRLabel1"), QStringLiteral("Título do Relatório")),
                    0, 26, 14);
    QRLabel1->setHeight(24);
    QRLabel1->setAlignment(Qt::AlignRight);
    QRLabel1->setAlignToBand(true);
    QRShape2 = QRBand2->add(std::make_unique<Shape>(QStringLiteral("QRShape2"), Shape::Kind::HorizontalLine));
    QRShape2->setGeometry(0, 49, 718, 5);
    QRShape2->setSpanBand(true);

    QRBand4 = m_report.addBand(BandType::PageFooter, QStringLiteral("QRBand4"), 33);
    ShapeRodape = QRBand4->add(std::make_unique<Shape>(QStringLiteral("ShapeRodape"), Shape::Kind::HorizontalLine));
    ShapeRodape->setGeometry(0, 4, 718, 3);
    ShapeRodape->setSpanBand(true);
    QRLabel4 = text(
        QRBand4, std::make_unique<Label>(QStringLiteral("QRLabel4"), QStringLiteral(" VORTA - Sistemas Corporativos")),
        0, 8);
    QRLabel5 = text(QRBand4, std::make_unique<Label>(QStringLiteral("QRLabel5"), QStringLiteral("Emissão:")), 388, 8);
    QRSysData1 = text(QRBand4, std::make_unique<SystemData>(QStringLiteral("QRSysData1"), SystemValue::DateTime), 446,
                      8);
    QRLabel6 = text(QRBand4, std::make_unique<Label>(QStringLiteral("QRLabel6"), QStringLiteral("Página:")), 624, 8);
    // The page number ends at the band's right edge.
    QRSysData2 = text(QRBand4, std::make_unique<SystemData>(QStringLiteral("QRSysData2"), SystemValue::PageNumber), 672,
                      8);
    QRSysData2->setAutoSize(false);
    // 46 units, from the left edge at 672 to 718, the width the rules are drawn with. Auto-size,
    // switched on by text(), is turned off first so that this width holds.
    QRSysData2->setWidth(718 - 672);
    QRSysData2->setAlignment(Qt::AlignRight);

    m_report.beforePrint = [this](Report&) { CarregaLogo(); };
    QRBand2->beforePrint = [this](Band&) { CarregaLogo(); };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::CarregaLogo()
{
    // A disabled picture returns without touching the tag, so it can still load its logo if it is
    // enabled later.
    if (!QRImage1->enabled() || QRImage1->tag != 0)
        return;
    // Set before the fetch, so that a missing or failing logo is not asked for again at every page
    // header.
    QRImage1->tag = 1;
    try {
        // Calling an empty std::function would throw, so an unset source simply counts as no logo.
        std::unique_ptr<QImage> logo = logotipo ? logotipo() : nullptr;
        if (logo && !logo->isNull())
            QRImage1->setImage(*logo);
    } catch (...) {
        // The designed picture stays.
    }
}

QImage TF_Relatorio_Default5::designedPicture()
{
    // Twice the 145 x 47 frame of QRImage1, so stretching keeps the proportions.
    QImage img(290, 94, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawRoundedRect(QRectF(4, 10, 74, 74), 12, 12);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(52);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 10, 74, 74), Qt::AlignCenter, QStringLiteral("V"));
    p.setPen(QColor(0, 0, 128));
    f.setPixelSize(44);
    // The painter holds its own copy of the font, so the smaller pixel size counts only after this
    // second setFont.
    p.setFont(f);
    p.drawText(QRectF(90, 10, 200, 74), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VORTA"));
    return img;
}

}   // namespace vorta::forms
