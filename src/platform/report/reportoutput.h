#pragma once
// Where a report goes when it is previewed or printed. The application uses the installed output
// (instance()); by default the Qt one (print preview window, printer with the print dialog). Tests
// install their own, so that nothing waits for a person or needs a printer.

#include "reportexport.h"

namespace vorta::report {

class Report;

class VORTA_REPORT_EXPORT ReportOutput {
public:
    virtual ~ReportOutput();
    virtual void preview(Report& report) = 0;
    virtual void print(Report& report) = 0;

    static ReportOutput& instance();
    /// Installs an output (not owned; nullptr goes back to the Qt one); gives the one installed before.
    static ReportOutput* install(ReportOutput* output);
};

/// The preview window (maximised, the whole page in view, printing and saving as PDF) and the printer.
class VORTA_REPORT_EXPORT QtReportOutput : public ReportOutput {
public:
    void preview(Report& report) override;
    void print(Report& report) override;
};

}   // namespace vorta::report
