/*
 * Builds the period row, two date boxes with their labels, and the top of a list window that
 * carries it. montarTopoPeriodo hides the base's editing buttons, lays out the client area and
 * calls montarPeriodo for the row.
 */
#include "painelperiodo.h"

#include "forms/tf_entrygrid5.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/toolbarbutton.h"

#include <QBoxLayout>
#include <QLabel>

namespace vorta::epta {

CaixasPeriodo montarPeriodo(QWidget* parent, QBoxLayout* layout, const QDate& de, const QDate& ate)
{
    CaixasPeriodo caixas;
    layout->addWidget(new QLabel(QStringLiteral("Período"), parent));
    caixas.de = new ui::DbDateEdit(parent);
    caixas.de->setObjectName(QStringLiteral("edtDataInicial"));
    caixas.ate = new ui::DbDateEdit(parent);
    caixas.ate->setObjectName(QStringLiteral("edtDataFinal"));
    layout->addWidget(caixas.de);
    layout->addWidget(new QLabel(QStringLiteral("a"), parent));
    layout->addWidget(caixas.ate);
    // An invalid date, such as a default QDate, leaves its box as it was created.
    if (de.isValid())
        caixas.de->setValue(de);
    if (ate.isValid())
        caixas.ate->setValue(ate);
    return caixas;
}

TopoPeriodo montarTopoPeriodo(forms::TF_EntryGrid5& janela, QWidget* client, const QDate& de, const QDate& ate)
{
    // Figures to read, sort and print: nothing to add, alter, delete or filter.
    janela.B_Novo->setVisible(false);
    janela.B_Altera->setVisible(false);
    janela.B_Exclui->setVisible(false);
    janela.Template_Separator2->setVisible(false);
    janela.B_Filtro->setVisible(false);
    TopoPeriodo topo;
    // Installs itself on client, which must not have a layout yet.
    topo.layout = new QVBoxLayout(client);
    topo.layout->setContentsMargins(4, 4, 4, 4);
    // Has no parent until addLayout hands it to the outer layout. The labels and boxes therefore
    // get client as their parent explicitly.
    topo.linha = new QHBoxLayout;
    topo.caixas = montarPeriodo(client, topo.linha, de, ate);
    topo.linha->addSpacing(12);
    topo.layout->addLayout(topo.linha);
    return topo;
}

}   // namespace vorta::epta
