#include "painelperiodo.h"

#include "platform/ui/dbdateedit.h"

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
    if (de.isValid())
        caixas.de->setValue(de);
    if (ate.isValid())
        caixas.ate->setValue(ate);
    return caixas;
}

}   // namespace vorta::epta
