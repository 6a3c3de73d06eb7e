#pragma once
// The forms fixture with a report output that records what is previewed or printed (laid out as it
// would be shown), so that nothing waits for a person or a printer.

#include "formsfixture.h"

#include "platform/report/report.h"
#include "platform/report/reportoutput.h"

struct RecordingOutput : vorta::report::ReportOutput {
    QList<vorta::report::ReportPage> pages;
    int previews = 0;
    int prints = 0;
    void preview(vorta::report::Report& r) override
    {
        ++previews;
        pages = r.layout();
    }
    void print(vorta::report::Report& r) override
    {
        ++prints;
        pages = r.layout();
    }
};

/// The texts an element printed, page after page.
inline QStringList texts(const QList<vorta::report::ReportPage>& pages, const QString& element)
{
    QStringList list;
    for (const vorta::report::ReportPage& p : pages)
        for (const vorta::report::PageItem* i : p.itemsOf(element))
            list << i->text;
    return list;
}

class ReportFixture : public FormsFixture {
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        previous = vorta::report::ReportOutput::install(&output);
    }
    void TearDown() override
    {
        vorta::report::ReportOutput::install(previous);
        FormsFixture::TearDown();
    }
    RecordingOutput output;
    vorta::report::ReportOutput* previous = nullptr;
};
