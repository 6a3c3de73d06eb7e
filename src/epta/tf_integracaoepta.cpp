/*
 * Lists the imports of the current company in a read-only grid with two bands, built on the list
 * base. The constructor gives MainTable its statement and binds the grid to DS_MainTable, but sets
 * no parameters. FormShow fills them when the window is shown and only then hands over to the
 * base.
 */
#include "tf_integracaoepta.h"

#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/toolbarbutton.h"

#include <QVBoxLayout>

namespace vorta::epta {

// Static, so the statement can be obtained without creating a window.
QStringList TF_IntegracaoEPTA::listStatement()
{
    return sql::importacoes();
}

TF_IntegracaoEPTA::TF_IntegracaoEPTA(QWidget* parent) : forms::TF_EntryGrid5(parent)
{
    setObjectName(QStringLiteral("F_IntegracaoEPTA"));
    setWindowTitle(QStringLiteral("Integração EPTA-ZNT"));
    // The console offers its own add, alter and delete buttons; the base's stay for their shortcuts.
    B_Novo->setVisible(false);
    B_Altera->setVisible(false);
    B_Exclui->setVisible(false);
    Template_Separator2->setVisible(false);
    B_Filtro->setVisible(false);
    B_Print->setVisible(false);
    // Must come before FormShow, which looks up parameters by the names this statement declares.
    MainTable.setSql(listStatement());

    auto* layout = new QVBoxLayout(m_client);
    layout->setContentsMargins(4, 4, 4, 4);
    cxGridImportacoes = new ui::DataGrid(m_client);
    cxGridImportacoes->setObjectName(QStringLiteral("cxGridImportacoes"));
    cxGridImportacoes->setBands({QStringLiteral("Arquivo"), QStringLiteral("Registros")});
    // Each band number is an index into the list given to setBands: 0 is Arquivo, 1 is Registros.
    // Reordering the bands means renumbering the columns.
    cxGridImportacoes->setColumns({
        {.fieldName = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), .caption = QStringLiteral("Id Importação"), .band = 0, .readOnly = true, .alignment = Qt::AlignCenter},
        {.fieldName = QStringLiteral("USUARIO_IMPORTACAO"), .caption = QStringLiteral("Usuário"), .band = 0, .readOnly = true},
        {.fieldName = QStringLiteral("DATA_IMPORTACAO"), .caption = QStringLiteral("Data"), .band = 0, .readOnly = true},
        {.fieldName = QStringLiteral("NOME_ARQUIVO"), .caption = QStringLiteral("Nome do Arquivo"), .band = 0, .readOnly = true, .button = true},
        {.fieldName = QStringLiteral("DESCRICAO_SITUACAO"), .caption = QStringLiteral("Situação"), .band = 0, .readOnly = true},
        {.fieldName = QStringLiteral("QTDE_IMPORTADOS"), .caption = QStringLiteral("Importados"), .band = 1, .readOnly = true},
        {.fieldName = QStringLiteral("QTDE_PROCESSADOS"), .caption = QStringLiteral("Processados"), .band = 1, .readOnly = true},
    });
    cxGridImportacoes->setGridStyle(QStringLiteral("Default2"));
    cxGridImportacoes->setReadOnly(true);
    cxGridImportacoes->setDataSource(&DS_MainTable);
    layout->addWidget(cxGridImportacoes);
    resize(1000, 600);
}

TF_IntegracaoEPTA::~TF_IntegracaoEPTA()
{
    // The grid is a child widget, deleted only in the QWidget destructor, when DS_MainTable, a
    // member of the base, is already gone. Detaching it here keeps the grid from holding a
    // dangling pointer.
    cxGridImportacoes->setDataSource(nullptr);
}

void TF_IntegracaoEPTA::FormShow()
{
    // Today's imports of the current company in the open situations, until the console's own
    // search panel takes over these parameters.
    const QDateTime now = frame::DataHoraServidor();
    // The day comes from the server's clock, not the workstation's, and loses its time: 16:42 on 7
    // May becomes 00:00 on 7 May. Both ends of the period get this same value.
    const QDateTime today(now.date(), QTime(0, 0));
    MainTable.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(frame::EmpresaAtual().toInt());
    MainTable.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(today);
    MainTable.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(today);
    // One number per situation: 1 includes it, 0 leaves it out, so cancelled imports aren't listed
    // at first.
    MainTable.paramByName(QStringLiteral("PENDENTE")).setAsFloat(1);
    MainTable.paramByName(QStringLiteral("IMPORTADO")).setAsFloat(1);
    MainTable.paramByName(QStringLiteral("PROCESSADO")).setAsFloat(1);
    MainTable.paramByName(QStringLiteral("CANCELADO")).setAsFloat(0);
    // Runs after the parameters are set, so whatever the base does with MainTable already finds
    // them filled.
    forms::TF_EntryGrid5::FormShow();
    // The flag is added to the current state, so other window state flags survive.
    setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace vorta::epta
