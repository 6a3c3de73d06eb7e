#pragma once
// The house report frame: A4 portrait with 10 mm margins, a page header with the company logo and
// the title, a page footer with the system's name, the date and time of issue and the page number.
// Reports of the library derive from it and add their own bands.

#include "formsexport.h"

#include "platform/report/report.h"

#include <QImage>

#include <functional>
#include <memory>

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_Relatorio_Default5 {
public:
    TF_Relatorio_Default5();
    virtual ~TF_Relatorio_Default5();
    TF_Relatorio_Default5(const TF_Relatorio_Default5&) = delete;
    TF_Relatorio_Default5& operator=(const TF_Relatorio_Default5&) = delete;

    report::Report& QuickRep() { return m_report; }

    // --- page header -------------------------------------------------------------------------------
    report::Band* QRBand2 = nullptr;
    report::Picture* QRImage1 = nullptr;   ///< the company logo (a designed picture until loaded)
    report::Label* QRLabel1 = nullptr;   ///< the title
    report::Shape* QRShape2 = nullptr;
    // --- page footer -------------------------------------------------------------------------------
    report::Band* QRBand4 = nullptr;
    report::Shape* ShapeRodape = nullptr;
    report::Label* QRLabel4 = nullptr;
    report::Label* QRLabel5 = nullptr;
    report::SystemData* QRSysData1 = nullptr;   ///< date and time of printing
    report::Label* QRLabel6 = nullptr;
    report::SystemData* QRSysData2 = nullptr;   ///< page number

    /// Loads the current company's logo into QRImage1 once per report (both the report's and the page
    /// header's before-print run it); a logo that cannot be read leaves the designed picture.
    void CarregaLogo();
    /// Where the logo comes from (the current company's, by default).
    std::function<std::unique_ptr<QImage>()> logotipo;

    /// The picture the header shows when there is no logo.
    static QImage designedPicture();

protected:
    report::Report m_report;
};

}   // namespace vorta::forms
