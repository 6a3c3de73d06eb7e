#include "painelperiodo.h"

#include "platform/ui/dbdateedit.h"

#include <QBoxLayout>
#include <QLabel>

namespace vorta::epta {

CaixasPeriodo montarPeriodo(QWidget* parent, QBoxLayout* layout)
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
    return caixas;
}

}   // namespace vorta::epta
