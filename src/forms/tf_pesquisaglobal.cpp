#include "tf_pesquisaglobal.h"

#include "platform/ui/datagrid.h"

#include <QVBoxLayout>

namespace vorta::forms {

TF_PesquisaGlobalBase::TF_PesquisaGlobalBase(const QString& name, int width, int height, QWidget* parent)
    : QDialog(parent), Query(QStringLiteral("Data_Base"))
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(width, height);
    DataSource1.setDataSet(&Query);
    auto* layout = new QVBoxLayout(this);
    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(&DataSource1);
    layout->addWidget(DBGrid1);
}

TF_PesquisaGlobalBase::~TF_PesquisaGlobalBase()
{
    DBGrid1->setDataSource(nullptr);
    DataSource1.setDataSet(nullptr);
}

} // namespace vorta::forms
