// The dialog service without the window platform (a program that links only vorta_platform_ui_core,
// as the integration's core and the epta tool do): there is no Qt service to fall back on, so
// instance() gives the installed service or refuses, and a default set by a program is used.

#include "platform/ui/dialogservice.h"
#include "platform/ui/modalresult.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorta::ui;

namespace {

class AnswerYes : public DialogService {
public:
    int boxes = 0;
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void setClipboardText(const QString&) override { }
    QString clipboardText() override { return {}; }
    bool shellOpen(const QString&) override { return false; }
    QString tempPath() override { return {}; }

protected:
    int showMessage(Kind, Buttons, const QString&, const QString&) override
    {
        ++boxes;
        return mrYes;
    }
};

AnswerYes& programDefault()
{
    static AnswerYes service;
    return service;
}

TEST(DialogServiceCore, WithoutTheWindowPlatformNothingInstalledIsRefused)
{
    EXPECT_THROW(DialogService::instance(), std::logic_error);

    AnswerYes installed;
    DialogService::install(&installed);
    EXPECT_EQ(&DialogService::instance(), &installed);
    EXPECT_EQ(DialogService::instance().confirm(QStringLiteral("Continuar?")), mrYes);
    EXPECT_EQ(installed.boxes, 1);
    DialogService::install(nullptr);
    EXPECT_THROW(DialogService::instance(), std::logic_error);
}

TEST(DialogServiceCore, ADefaultServesWhenNoneIsInstalled)
{
    DialogService::setDefault([]() -> DialogService& { return programDefault(); });
    EXPECT_EQ(&DialogService::instance(), &programDefault());

    AnswerYes installed;
    DialogService::install(&installed);
    EXPECT_EQ(&DialogService::instance(), &installed);
    DialogService::install(nullptr);
    EXPECT_EQ(&DialogService::instance(), &programDefault());

    DialogService::setDefault(nullptr);
    EXPECT_THROW(DialogService::instance(), std::logic_error);
}

}   // namespace
