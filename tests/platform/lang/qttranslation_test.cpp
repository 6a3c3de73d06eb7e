// Qt's own translations follow the user-interface language: the stock buttons and the file dialog
// that Qt draws itself.

#include "platform/lang/qttranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using vorta::lang::QtTranslation;

namespace {

struct Seen {
    QString yes, cancel, lookIn;
};

/// What a button box and Qt's own file dialog show when they are built.
Seen stockTexts()
{
    Seen s;
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
    s.yes = box.button(QDialogButtonBox::Yes)->text();
    s.cancel = box.button(QDialogButtonBox::Cancel)->text();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel")))
        s.lookIn = label->text();
    return s;
}

}   // namespace

TEST(QtTranslation, StockDialogsFollowTheLanguage)
{
    struct Case {
        int language;
        const char* yes;
        const char* cancel;
        const char* lookIn;
    };
    const Case cases[] = {
        {2, "&Sí", "Cancelar", "Ver en:"},
        {1, "&Sim", "Cancelar", "Procurar em:"},
        {3, "&Yes", "Cancel", "Look in:"},
        {7, "&Sim", "Cancelar", "Procurar em:"},   // an unknown language is language 1
        {3, "&Yes", "Cancel", "Look in:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_TRUE(QtTranslation::apply(c.language));
        const Seen s = stockTexts();
        EXPECT_EQ(s.yes, QString::fromUtf8(c.yes));
        EXPECT_EQ(s.cancel, QString::fromUtf8(c.cancel));
        EXPECT_EQ(s.lookIn, QString::fromUtf8(c.lookIn));
    }
}
