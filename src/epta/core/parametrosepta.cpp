/*
 * Drives editing of three cached-update data sets: a parameter row, a product mapping and plate
 * rows. The constructor hooks their events, so a post first runs the checks made here and is then
 * applied, while opening, scrolling and editing refresh a shared state struct whose changes are
 * told through a callback. Button handlers pass a lookup's choice on to the fields, in some cases
 * through the same check that typed text goes through. Starting to edit a plate also puts the
 * parameter row into editing, so one save click stores the plate first and the parameters after
 * it. The data sets need their statements before they are opened.
 */
#include "parametrosepta.h"

#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/databaseerror.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/abort.h"
#include "platform/ui/cellvalidation.h"
#include "platform/ui/dialogservice.h"

#include <QRegularExpression>

namespace vorta::epta {

using db::Query;

const QString ParametrosEPTA::legendaGravar = QStringLiteral("&Gravar");
const QString ParametrosEPTA::legendaEditar = QStringLiteral("&Editar");
const QString ParametrosEPTA::mascaraPlaca = QStringLiteral(">NNN 9N99; ");
const QString ParametrosEPTA::placaIncompleta = QStringLiteral(
    "Operação não permitida! A placa '%1' está incompleta: informe os 7 caracteres da placa (como ABC 1D23). Por favor verifique.");

namespace {

// Every lookup of the tab: result column 1, preselected column 2, operator 3 ("Contendo").
constexpr int kResultField = 1;
constexpr int kDefaultField = 2;
constexpr int kDefaultOperator = 3;

const QString kMaterial = QStringLiteral("VORTA_MAT.MATERIAL");

// Gives the field of the current row by reference, so a write through it changes the row at once;
// callers bring the row into editing first. The name is read as Latin-1, which suits the plain
// ASCII column names used here.
db::Field& campo(Query& q, const char* nome)
{
    return q.fieldByName(QString::fromLatin1(nome));
}

// Clears several fields of the current row in one go. The row must already be in editing, which
// the callers see to with editIfNeeded().
void limpar(Query& q, std::initializer_list<const char*> nomes)
{
    for (const char* nome : nomes)
        campo(q, nome).clear();
}

/// A typed code read as a number by the regional settings; false when it is not one.
bool numero(const QString& texto, double* valor)
{
    return db::RegionalSettings::instance().parseNumber(texto.trimmed(), valor);
}

}   // namespace

// Sets up the data sets without opening them; abrir() does that later. The update objects are
// handed over by address, so they have to live as long as the data sets use them.
void ParametrosEPTA::prepararDataSets(DadosParametros dados)
{
    auto preparar = [](Query& q, db::UpdateSql& upd, const QStringList& sql, void (*update)(db::UpdateSql&)) {
        // Closed first, because the statement is about to be replaced.
        q.close();
        q.setSql(sql);
        update(upd);
        q.setUpdateObject(&upd);
        // With cached updates a post stays in the data set's cache; aplicar(), called after each
        // post, is what sends it on.
        q.setCachedUpdates(true);
    };
    preparar(dados.parametros, dados.updParametros, sql::parametros(), sql::parametrosUpdate);
    preparar(dados.deParaProdutos, dados.updDeParaProdutos, sql::deParaProdutos(), sql::deParaProdutosUpdate);
    preparar(dados.parametroPlaca, dados.updParametroPlaca, sql::parametroPlaca(), sql::parametroPlacaUpdate);
}

// Hooks the events with lambdas that hold this object's address, which is why the class cannot be
// copied and the destructor takes them off again. aoMudarEstado is not set yet at this point, so
// the owner reads the first state from estado() instead of being told of it.
ParametrosEPTA::ParametrosEPTA(DadosParametros dados) : m_dados(dados)
{
    m_estado.legendaGravar = legendaEditar;

    Query& parametros = m_dados.parametros;
    parametros.afterOpen = [this](Query& q) { habilitarEdicaoParametros(q.isEditing()); };
    // Scrolling corrects the button's caption only; whether the edits are open and their colour
    // are left to habilitarEdicaoParametros().
    parametros.afterScroll = [this](Query& q) {
        m_estado.legendaGravar = q.isEditing() ? legendaGravar : legendaEditar;
        avisar();
    };
    parametros.afterInsert = [this](Query&) { parametroInserido(); };
    parametros.beforePost = [this](Query&) { qryParametrosBeforePost(); };
    parametros.afterPost = [this](Query& q) { aplicar(q); };

    m_dados.deParaProdutos.afterPost = [this](Query& q) { aplicar(q); };

    Query& placas = m_dados.parametroPlaca;
    // The new row gets its key first, then the parameter row is brought into editing with it, and
    // last the plate buttons are brought up to date.
    placas.afterInsert = [this](Query&) {
        placaInserida();
        placaEmEdicao();
        atualizarPlacas();
    };
    placas.afterEdit = [this](Query&) { placaEmEdicao(); };
    placas.beforePost = [this](Query&) { qryParametroPlacaBeforePost(); };
    placas.afterPost = [this](Query& q) { aplicar(q); };
    placas.afterScroll = [this](Query&) { atualizarPlacas(); };
    placas.afterCancel = [this](Query&) { atualizarPlacas(); };
    // No close events: a data set destroyed after this object closes without calling back.
}

ParametrosEPTA::~ParametrosEPTA()
{
    // m_dados holds references, so once the owner has destroyed the data sets they must not even
    // be reached to take the handlers off.
    if (!m_dataSetsVivos)
        return;
    // The data sets may outlive this object, and a handler left behind would call into a destroyed
    // one. The same list of events is reset on all three, whether or not this class set each of
    // them, so a new hook in the constructor needs its line here if its event is not listed.
    for (Query* q : {&m_dados.parametros, &m_dados.deParaProdutos, &m_dados.parametroPlaca}) {
        q->afterOpen = nullptr;
        q->afterScroll = nullptr;
        q->afterInsert = nullptr;
        q->afterEdit = nullptr;
        q->beforePost = nullptr;
        q->afterPost = nullptr;
        q->afterCancel = nullptr;
    }
}

void ParametrosEPTA::avisar()
{
    if (aoMudarEstado)
        aoMudarEstado();
}

// Brings the cases without a choice (no lookup connected, cancelled, a null result) down to one
// null value, so callers need a single isNull() test.
QVariant ParametrosEPTA::pesquisa(const QString& sql)
{
    if (!pesquisar)
        return {};
    const QVariant v = pesquisar(sql, kResultField, kDefaultField, kDefaultOperator);
    return v.isValid() && !v.isNull() ? v : QVariant();
}

// Sends the posted or deleted rows held in the cache, then commits the cache. The order matters:
// if applying throws, the commit is not reached.
void ParametrosEPTA::aplicar(Query& q)
{
    q.applyUpdates();
    q.commitUpdates();
}

void ParametrosEPTA::abrir()
{
    for (Query* q : {&m_dados.parametros, &m_dados.deParaProdutos, &m_dados.parametroPlaca}) {
        q->close();
        q->open();
    }
    // Asked on the same database as the parameter data set. A result of 1 takes the right to
    // change away; NVL turns a null into 0, which leaves it. So null gives 0 and alteravel true,
    // while 1 gives alteravel false.
    Query direito(m_dados.parametros.databaseName());
    direito.setSqlText(QStringLiteral("SELECT NVL(VORTA.PKG_VORTA.GET_NO_PARAMETROS, 0) NO_PARAMETROS FROM DUAL"));
    direito.open();
    const bool alteravel = direito.fieldByName(QStringLiteral("NO_PARAMETROS")).asInteger() != 1;
    // The owner is told only when the right differs from the one known before, as opening again
    // usually changes nothing here.
    if (alteravel != m_estado.alteravel) {
        m_estado.alteravel = alteravel;
        avisar();
    }
}

// --- the parameter area ------------------------------------------------------------------------------

void ParametrosEPTA::habilitarEdicaoParametros(bool edicao)
{
    // Changes only what is shown, not the state of the data set: callers put the row into editing
    // or post it themselves, and the two must be kept in step.
    m_estado.edicao = edicao;
    m_estado.corEdicao = edicao ? QPalette::Base : QPalette::Button;
    m_estado.legendaGravar = edicao ? legendaGravar : legendaEditar;
    avisar();
}

namespace {

// One table for three uses: the starting values of a new row, the check for negative values and
// the list given out by limitesAlerta(). A limit added here takes part in all three, but its
// column must also exist in the parameter statement, since the fields are looked up by name. The
// captions are decoded as UTF-8.
const ParametrosEPTA::LimiteAlerta kLimites[] = {
    {"LIMITE_HODOMETRO_KM", "Salto Hodômetro (km)", 2000},
    {"LIMITE_HORIMETRO_HORAS", "Salto Horímetro (h)", 100},
    {"TOLERANCIA_ENCERRANTE_LITROS", "Tolerância Encerrante (L)", 1},
    {"INTERVALO_MINIMO_MINUTOS", "Intervalo Mínimo (min)", 60},
    {"CONSUMO_PERIODOS", "Consumo: Períodos", 10},
    {"CONSUMO_FATOR_MINIMO", "Consumo: Mínimo (× mediana)", 0.6},
    {"CONSUMO_FATOR_MAXIMO", "Consumo: Máximo (× mediana)", 1.6},
    {"TOLERANCIA_CAPACIDADE_PERCENTUAL", "Tolerância Capacidade (%)", 5},
    {"PRODUTO_ABASTECIMENTOS", "Produto: Abastecimentos", 10},
    {"TOLERANCIA_PRECO_PERCENTUAL", "Tolerância Preço (%)", 10},
};

}   // namespace

std::span<const ParametrosEPTA::LimiteAlerta> ParametrosEPTA::limitesAlerta()
{
    // The span points at a static table, so it stays valid for as long as the program runs.
    return kLimites;
}

// The key is drawn when the row is inserted, not when it is stored, so an insert that is cancelled
// leaves a gap in the sequence.
void ParametrosEPTA::parametroInserido()
{
    campo(m_dados.parametros, "ID_PARAMETRO_EPTA")
        .setAsFloat(frame::ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_PARAMETRO_EPTA")));
    for (const ParametrosEPTA::LimiteAlerta& l : kLimites)
        campo(m_dados.parametros, l.campo).setAsFloat(l.padrao);
}

void ParametrosEPTA::qryParametrosBeforePost()
{
    // Stops at the first limit refused, so one error box appears per attempt. Null and 0 pass, -1
    // does not; null has to be told apart from 0 because it switches the warning off.
    for (const ParametrosEPTA::LimiteAlerta& l : kLimites) {
        const db::Field& f = campo(m_dados.parametros, l.campo);
        if (!f.isNull() && f.asFloat() < 0) {
            ui::DialogService::instance().error(
                QStringLiteral(
                    "Operação não permitida! O limite de alerta \"%1\" não pode ser negativo; deixe-o vazio para "
                    "desligar esse alerta. Por favor verifique.")
                    .arg(QString::fromUtf8(l.nome)));
            // Leaves the post before anything is stored; the reason has been shown already, so the
            // exception carries no text.
            throw ui::Abort();
        }
    }
}

void ParametrosEPTA::btnGravarConfiguracaoClick()
{
    if (!m_estado.alteravel)
        return;
    // The plate goes first: if its checks refuse it, the abort skips the lines below and the
    // parameter row stays in editing for another try. Since a plate edit also opens the parameter
    // row, the click then normally ends in the storing branch.
    Query& placas = m_dados.parametroPlaca;
    if (placas.active() && placas.isEditing())
        placas.post();   // its checks refuse with a silent abort, which ends the click
    Query& parametros = m_dados.parametros;
    if (!parametros.isEditing()) {
        parametros.edit();   // an empty data set inserts its first row
        habilitarEdicaoParametros(true);
    } else {
        // Posted before the area is locked, so that a refused limit leaves the edits open for
        // correction.
        parametros.post();
        habilitarEdicaoParametros(false);
    }
}

bool ParametrosEPTA::btnTipoMovimentacaoREQClick()
{
    if (!m_estado.edicao)
        return false;
    const QVariant codigo = pesquisa(sql::pesquisaTipoMovimentacao());
    if (codigo.isNull())
        return false;
    Query& parametros = m_dados.parametros;
    parametros.editIfNeeded();
    campo(parametros, "CODIGO_TIPO_MOVIMENTACAO_REQ").setAsFloat(codigo.toDouble());
    // Setting the field does not raise the edit's exit event by itself, so the check is called
    // here to fill in the description. Its answer is not used: true means that a code was chosen.
    edtTipoMovimentacaoREQExit();
    return true;
}

bool ParametrosEPTA::edtTipoMovimentacaoREQExit()
{
    Query& parametros = m_dados.parametros;
    // Outside editing there is nothing typed to check, and true lets the focus move on.
    if (!parametros.active() || !parametros.isEditing())
        return true;
    const double codigo = campo(parametros, "CODIGO_TIPO_MOVIMENTACAO_REQ").asFloat();
    db::Field& descricao = campo(parametros, "DESCRICAO_TIPO_MOVIMENTACAO");
    // 0 counts as no code given: the description is emptied and no lookup is made.
    if (codigo == 0) {
        descricao.clear();
        return true;
    }
    const QVariant encontrada = frame::BuscaCampo(QStringLiteral("VORTA_MAT.TIPO_MOVIMENTACAO"),
                                                  QStringLiteral("DESCRICAO"),
                                                  QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), QString(), codigo);
    if (encontrada.isNull()) {
        ui::DialogService::instance().warning(
            QStringLiteral("Tipo de Movimentação inválida ou não cadastrada, por favor verifique"));
        return false;
    }
    descricao.setValue(encontrada);
    return true;
}

// --- the product mapping -----------------------------------------------------------------------------

void ParametrosEPTA::deParaMaterialParaButtonClick()
{
    // Posting raises afterPost, which applies the row at once, so a mapping does not wait for the
    // save button. A cancelled lookup posts nothing.
    if (!m_estado.alteravel)
        return;
    if (escolherMaterial(m_dados.deParaProdutos, "CODIGO_MATERIAL_PARA", "DESCRICAO_MATERIAL_PARA",
                         sql::pesquisaMaterial(), QStringLiteral("SITUACAO = 'D'")))
        m_dados.deParaProdutos.post();
}

void ParametrosEPTA::deParaMaterialParaValidate(ui::CellValidation& v)
{
    Query& dePara = m_dados.deParaProdutos;
    dePara.editIfNeeded();
    // An emptied cell clears the description and is accepted without a post; the code column is
    // not written here.
    if (v.text.trimmed().isEmpty()) {
        campo(dePara, "DESCRICAO_MATERIAL_PARA").clear();
        v.text.clear();
        return;
    }
    // Text that is not a number and a code without a usable material both end as a null name and
    // get the same refusal. For "abc" the database is not asked at all.
    double codigo = 0;
    const QVariant nome = numero(v.text, &codigo)
        ? frame::BuscaCampo(kMaterial, QStringLiteral("NOME"), QStringLiteral("CODIGO_MATERIAL"),
                            QStringLiteral("SITUACAO = 'D'"), codigo)
        : QVariant();
    if (nome.isNull()) {
        v.reject(QStringLiteral("Operação não permitida! Material não localizado. Por favor verifique"));
        return;
    }
    campo(dePara, "CODIGO_MATERIAL_PARA").setAsFloat(codigo);
    campo(dePara, "DESCRICAO_MATERIAL_PARA").setValue(nome);
    dePara.post();   // stored with the value: the grid has nothing more to write
}

// --- the plates --------------------------------------------------------------------------------------

void ParametrosEPTA::validarPlaca(ui::CellValidation& v, bool para)
{
    // What the plate mask lets through when every position is typed; a part of a plate is not
    // stored (the plate would never match a line's).
    static const QRegularExpression placaCompleta(QStringLiteral("^[A-Z0-9]{3} [0-9][A-Z0-9][0-9]{2}$"));
    // Blank input becomes an empty plate, which is accepted and skips the pattern. Otherwise "abc
    // 1d23" becomes "ABC 1D23" and matches, while "ABC 12" is refused before the row is touched.
    // The text is not trimmed for the match, so a leading blank is refused too.
    const QString placa = v.text.trimmed().isEmpty() ? QString() : v.text.toUpper();
    if (!placa.isEmpty() && !placaCompleta.match(placa).hasMatch()) {
        v.reject(placaIncompleta.arg(placa.trimmed()));
        return;
    }
    Query& placas = m_dados.parametroPlaca;
    placas.editIfNeeded();
    v.text = placa;
    // The equipment found under the plate: into the plate's own columns and into the charged cost
    // object, which a "para" plate replaces.
    db::Field& equipamento = campo(placas, para ? "CODIGO_EQUIPAMENTO_PARA" : "CODIGO_EQUIPAMENTO");
    // The plate's own check writes the cost object twice, as the charged one and as the vehicle's;
    // the "para" check writes the charged one only. The charged object therefore follows whichever
    // of the two plates was checked last.
    QList<db::Field*> objeto{&campo(placas, "CODIGO_OBJETO_CUSTO")};
    QList<db::Field*> descricao{&campo(placas, "DESC_OBJETO_CUSTO")};
    if (!para) {
        objeto << &campo(placas, "CODIGO_OBJETO_CUSTO_VEICULO");
        descricao << &campo(placas, "DESC_OBJETO_CUSTO_VEICULO");
    }
    // These stay invalid when the plate is empty or no equipment is found, and are written below
    // all the same, so that nothing of the previous plate's equipment remains in the row. An
    // unknown but complete plate is accepted.
    QVariant codigoEquipamento, codigoObjeto, descricaoObjeto;
    if (!placa.isEmpty()) {
        Query busca;
        // The row's own plate must belong to a vehicle not written off; a "para" plate may belong
        // to any registered equipment.
        busca.setSql(sql::equipamentoPlaca(!para));
        busca.paramByName(QStringLiteral("NUMERO_PLACA")).setAsString(placa);
        busca.open();
        if (!busca.isEmpty()) {
            codigoEquipamento = busca.fieldByName(QStringLiteral("CODIGO_EQUIPAMENTO")).value();
            codigoObjeto = busca.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).value();
            descricaoObjeto = busca.fieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).value();
        }
    }
    campo(placas, para ? "PLACA_PARA" : "PLACA").setAsString(placa);
    equipamento.setValue(codigoEquipamento);
    for (db::Field* f : objeto)
        f->setValue(codigoObjeto);
    for (db::Field* f : descricao)
        f->setValue(descricaoObjeto);
}

void ParametrosEPTA::placaValidate(ui::CellValidation& v)
{
    validarPlaca(v, false);
}

void ParametrosEPTA::placaParaValidate(ui::CellValidation& v)
{
    validarPlaca(v, true);
}

// Unlike the product mapping, the row is not posted here: it stays in editing until it is saved
// with the parameters.
void ParametrosEPTA::materialButtonClick()
{
    if (!m_estado.alteravel)
        return;
    escolherMaterial(m_dados.parametroPlaca, "CODIGO_MATERIAL", "NOME", sql::pesquisaMaterialPlaca(), QString());
}

// The row goes into editing only after something was chosen, so cancelling the lookup leaves it as
// it was. The name is read again by the code, under the caller's condition, because the lookup
// returns the code alone.
bool ParametrosEPTA::escolherMaterial(Query& q, const char* codigo, const char* nome, const QString& pesquisaSql,
                                      const QString& condicao)
{
    const QVariant escolhido = pesquisa(pesquisaSql);
    if (escolhido.isNull())
        return false;
    q.editIfNeeded();
    campo(q, codigo).setAsFloat(escolhido.toDouble());
    campo(q, nome).setValue(frame::BuscaCampo(kMaterial, QStringLiteral("NOME"), QStringLiteral("CODIGO_MATERIAL"),
                                              condicao, escolhido.toDouble()));
    return true;
}

void ParametrosEPTA::materialValidate(ui::CellValidation& v)
{
    Query& placas = m_dados.parametroPlaca;
    placas.editIfNeeded();
    double codigo = 0;
    if (!numero(v.text, &codigo)) {
        v.reject(QStringLiteral("'%1' não é um valor numérico válido").arg(v.text));
        return;
    }
    Query busca;
    busca.setSql(sql::materialPlaca());
    busca.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(codigo);
    busca.open();
    if (busca.isEmpty()) {
        ui::DialogService::instance().warning(QStringLiteral("Material não Informado no De Para!"));
        // Code and name are cleared together, so the row cannot keep a name without its code, and
        // the check before posting then refuses it for lack of a material. The rejection has no
        // text because the warning has just been shown.
        limpar(placas, {"CODIGO_MATERIAL", "NOME"});
        v.reject();
        return;
    }
    // Read by position, so the order of the columns in sql::materialPlaca() decides what ends up
    // in NOME.
    campo(placas, "NOME").setValue(busca.field(1).value());
    campo(placas, "CODIGO_MATERIAL").setAsFloat(codigo);
}

void ParametrosEPTA::contaContabilButtonClick()
{
    if (!m_estado.alteravel)
        return;
    escolherEValidar(sql::pesquisaContaContabil(frame::EmpresaAtual().toLongLong()), "CONTA_CONTABIL",
                     &ParametrosEPTA::contaContabilValidate);
}

// The choice is turned into the text the field would show and handed to the check for typed
// values, so both ways fill the dependent columns alike. The validar argument picks the check that
// belongs to the column.
void ParametrosEPTA::escolherEValidar(const QString& pesquisaSql, const char* nomeCampo,
                                      void (ParametrosEPTA::*validar)(ui::CellValidation&))
{
    const QVariant escolhido = pesquisa(pesquisaSql);
    if (escolhido.isNull())
        return;
    m_dados.parametroPlaca.editIfNeeded();
    ui::CellValidation v;
    v.fieldName = QString::fromLatin1(nomeCampo);
    v.text = campo(m_dados.parametroPlaca, nomeCampo).textOf(escolhido);
    (this->*validar)(v);   // a chosen code exists: there is no refusal to tell
}

void ParametrosEPTA::contaContabilValidate(ui::CellValidation& v)
{
    Query& placas = m_dados.parametroPlaca;
    placas.editIfNeeded();
    if (v.text.trimmed().isEmpty()) {
        // The four columns describe one account and are emptied together; a leftover
        // POSSUI_CENTRO_CUSTO of 1 would go on demanding a cost object.
        limpar(placas, {"DESCRICAO_CONTA_CONTABIL", "CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL", "POSSUI_CENTRO_CUSTO"});
        v.text.clear();
        return;
    }
    Query busca;
    busca.setSql(sql::contaContabil());
    busca.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(frame::EmpresaAtual().toDouble());
    busca.paramByName(QStringLiteral("CONTA")).setAsString(v.text.trimmed());
    busca.open();
    if (busca.isEmpty()) {
        // Without CODIGO_CONTA_CONTABIL the check before posting refuses the plate, so an account
        // that was not found cannot be stored. CONTA_CONTABIL itself is not written on this path.
        limpar(placas, {"DESCRICAO_CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL", "POSSUI_CENTRO_CUSTO"});
        v.reject(QStringLiteral("Operação não permitida! Conta Contábil não localizada. Por favor verifique."));
        return;
    }
    campo(placas, "CONTA_CONTABIL").setAsString(v.text);
    campo(placas, "DESCRICAO_CONTA_CONTABIL").setValue(busca.fieldByName(QStringLiteral("DESCRICAO")).value());
    campo(placas, "CODIGO_CONTA_CONTABIL").setValue(busca.fieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL")).value());
    // Kept in the row because the check before posting reads it: 1 makes the cost object
    // mandatory.
    campo(placas, "POSSUI_CENTRO_CUSTO").setValue(busca.fieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).value());
}

void ParametrosEPTA::objetoCustoButtonClick()
{
    if (!m_estado.alteravel)
        return;
    escolherEValidar(sql::pesquisaObjetoCusto(), "CODIGO_OBJETO_CUSTO", &ParametrosEPTA::objetoCustoValidate);
}

void ParametrosEPTA::objetoCustoValidate(ui::CellValidation& v)
{
    Query& placas = m_dados.parametroPlaca;
    placas.editIfNeeded();
    if (v.text.trimmed().isEmpty()) {
        limpar(placas, {"CODIGO_OBJETO_CUSTO", "DESC_OBJETO_CUSTO"});
        v.text.clear();
        return;
    }
    double codigo = 0;
    Query busca;
    if (numero(v.text, &codigo)) {
        busca.setSql(sql::objetoCusto());
        busca.paramByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).setAsFloat(codigo);
        busca.open();
    }
    // The query was opened only if the text is a number, so active() has to be tested before
    // isEmpty(). "12x" leaves it closed and is refused like a code that does not exist.
    if (!busca.active() || busca.isEmpty()) {
        campo(placas, "DESC_OBJETO_CUSTO").clear();
        v.reject(QStringLiteral("Operação não permitida! Objeto Custo não localizada. Por favor verifique."));
        return;
    }
    campo(placas, "CODIGO_OBJETO_CUSTO").setValue(busca.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).value());
    campo(placas, "DESC_OBJETO_CUSTO").setValue(busca.fieldByName(QStringLiteral("DESCRICAO")).value());
}

// The rest happens in the data set's afterInsert: the key, the parameter row's editing and the
// plate buttons.
void ParametrosEPTA::btnIncluirPlacaClick()
{
    if (!m_estado.alteravel)
        return;
    m_dados.parametroPlaca.insert();
}

void ParametrosEPTA::btnAlterarPlacaClick()
{
    // Needs a plate to change as well as the right to do so; the data set's afterEdit then opens
    // the parameter area.
    if (m_estado.placas && m_estado.alteravel)
        m_dados.parametroPlaca.edit();
}

void ParametrosEPTA::btnExcluirPlacaClick()
{
    if (!m_estado.placas || !m_estado.alteravel)
        return;
    if (ui::DialogService::instance().confirm(QStringLiteral("Confirma exclusão da placa?")) != ui::mrYes)
        return;
    Query& placas = m_dados.parametroPlaca;
    // A plate still being included is given up, unchecked; one being changed is stored first.
    if (placas.state() != db::DataSetState::Insert)
        placas.checkBrowseMode();
    placas.deleteRecord();
    // A deletion raises no afterPost, so the cached change has to be applied here.
    aplicar(placas);
}

// Runs from beforePost, so it covers each way a plate gets stored: the save button as well as the
// post ahead of a deletion. recusar throws, hence the first missing value ends the checks and the
// later ones may rely on the earlier.
void ParametrosEPTA::qryParametroPlacaBeforePost()
{
    Query& placas = m_dados.parametroPlaca;
    auto recusar = [](const QString& mensagem) {
        ui::DialogService::instance().error(mensagem);
        throw ui::Abort();
    };
    if (campo(placas, "PLACA").isNull())
        recusar(
            QStringLiteral("Operação não permitida! É obrigatório informar a Placa do Veículo. Por favor verifique."));
    if (campo(placas, "CODIGO_MATERIAL").isNull())
        recusar(QStringLiteral("Operação não permitida! É obrigatório informar o Material. Por favor verifique."));
    // Tests the code found by the account check, not the number typed, so a number that was never
    // resolved does not pass.
    if (campo(placas, "CODIGO_CONTA_CONTABIL").isNull())
        recusar(
            QStringLiteral("Operação não permitida! É obrigatório informar a Conta Contábil. Por favor verifique."));
    if (campo(placas, "POSSUI_CENTRO_CUSTO").asFloat() == 1 && campo(placas, "CODIGO_OBJETO_CUSTO").isNull())
        recusar(QStringLiteral(
            "Operação não permitida! A Conta Contábil informada exige um Objeto de Custo. Por favor verifique."));
    // Null and 0 are accepted; only a value below zero is refused.
    if (const db::Field& capacidade = campo(placas, "CAPACIDADE_TANQUE_LITROS");
        !capacidade.isNull() && capacidade.asFloat() < 0)
        recusar(QStringLiteral("Operação não permitida! A capacidade do tanque não pode ser negativa; deixe-a vazia "
                               "para não verificar a capacidade. Por favor verifique."));
}

void ParametrosEPTA::placaInserida()
{
    campo(m_dados.parametroPlaca, "ID_PARAMETRO_PLACA_EPTA")
        .setAsFloat(frame::ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_PARAMETRO_PLACA_EPTA")));
}

// Runs after both insert and edit of a plate. With the parameter row in editing too, the next
// click on the save button stores instead of starting an edit.
void ParametrosEPTA::placaEmEdicao()
{
    // A plate being changed is stored with the parameter row by "&Gravar".
    habilitarEdicaoParametros(true);
    Query& parametros = m_dados.parametros;
    if (parametros.active())
        parametros.editIfNeeded();   // an empty data set inserts its first row
}

void ParametrosEPTA::atualizarPlacas()
{
    const Query& placas = m_dados.parametroPlaca;
    const bool habilitadas = placas.active() && !placas.isEmpty();
    // This runs on each scroll through the plates, so the owner is told only when the list changes
    // between empty and filled.
    if (habilitadas == m_estado.placas)
        return;
    m_estado.placas = habilitadas;
    avisar();
}

}   // namespace vorta::epta
