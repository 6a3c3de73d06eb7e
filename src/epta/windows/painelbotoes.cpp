/*
 * Turns a table of button descriptions into toolbar buttons and, in a second pass, into popup menu
 * items. Both use the row's caption and handler, so a button and its menu item run the same
 * action.
 */
#include "painelbotoes.h"

#include "forms/tf_detailgrid5.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QBoxLayout>

namespace vorta::epta {

QList<ui::ToolbarButton*> montarPainel(QWidget& janela, QWidget* parent, QBoxLayout* layout, int position,
                                       const QList<BotaoPainel>& botoes, ui::PopupMenu* menu)
{
    QList<ui::ToolbarButton*> feitos;
    for (const BotaoPainel& b : botoes) {
        auto* botao = new ui::ToolbarButton(QString::fromLatin1(b.nome), b.legenda, b.dica,
                                            janela.style()->standardIcon(b.icone), parent);
        // Optional: a row without a variable still gets its button, reachable through the returned
        // list.
        if (b.botao)
            *b.botao = botao;
        // The position advances with each button to keep the table's order: from 2, three buttons
        // land at 2, 3 and 4.
        if (layout && position < 0)
            layout->addWidget(botao);
        else if (layout)
            layout->insertWidget(position++, botao);
        if (b.clique)
            ui::EventGuard::connect(botao, &QAbstractButton::clicked, &janela, b.clique);
        if (b.somenteLeitura)
            forms::TF_DetailGrid5::marcarSomenteLeitura(*botao);
        feitos << botao;
    }
    if (menu)
        for (const BotaoPainel& b : botoes)
            if (b.itemMenu && b.clique) {
                QAction* item = menu->addItem(QString::fromLatin1(b.itemMenu), b.legenda, b.atalho, b.clique);
                if (b.somenteLeitura)
                    forms::TF_DetailGrid5::marcarSomenteLeitura(*item);
            }
    return feitos;
}

}   // namespace vorta::epta
