/*
 * Lists a company's fuelling warnings over a period and summarises them in memory. An object holds
 * the company, the dates and at most one filter per dimension; abrir() and exportar() both go
 * through preparar(), so a grid and a sheet get the same statement and values. ler() then copies
 * the rows into plain structures, which agrupar() and porSemana() count without touching the
 * database. chave() ties the two halves together: the key of a group can go back into filtrar() to
 * narrow the list to that group.
 */
#include "alertasperiodo.h"

#include "exportacaoimportacao.h"
#include "integracaosql.h"
#include "periodo.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QHash>

#include <algorithm>

namespace vorta::epta {

namespace {

/// Each dimension's column in the list, its name for people, and whether it is a code or number
/// (numeric) or a text.
struct Dimensao {
    DimensaoAlerta dimensao;
    // Goes into the statement's text as it stands, and into the parameter's name, so it must be a
    // plain column name and never come from input.
    const char* coluna;
    const char* nome;
    // Decides whether a filter is bound as a number or as a string, and how its value is written
    // for the user.
    bool numerica;
};
constexpr Dimensao kDimensoes[] = {
    {DimensaoAlerta::Tipo, "TIPO_ALERTA", "Tipo", false},
    {DimensaoAlerta::Placa, "PLACA", "Placa", false},
    {DimensaoAlerta::Frentista, "CODIGO_FRENTISTA", "Frentista", true},
    {DimensaoAlerta::Motorista, "CPF_CNPJ_MOTORISTA", "Motorista", false},
    {DimensaoAlerta::Posto, "NUMERO_POSTO", "Posto", true},
};

const Dimensao& dimensaoDe(DimensaoAlerta d)
{
    for (const Dimensao& x : kDimensoes)
        if (x.dimensao == d)
            return x;
    return kDimensoes[0];   // every value of the enumeration is in the table
}

QString coluna(DimensaoAlerta d)
{
    return QLatin1String(dimensaoDe(d).coluna);
}

bool numerica(DimensaoAlerta d)
{
    return dimensaoDe(d).numerica;
}

/// The label of the warnings without a value in a dimension: "(sem frentista)".
QString semValor(DimensaoAlerta d)
{
    return QStringLiteral("(sem %1)").arg(AlertasPeriodo::nomeDimensao(d).toLower());
}

// Fixed notation without decimals keeps a long code readable: 1234567 gives "1234567", never an
// exponent.
QString numeroInteiro(const QVariant& v)
{
    return QString::number(v.toDouble(), 'f', 0);
}

}   // namespace

QString AlertasPorSemana::rotuloSemana(const QDate& segunda)
{
    return segunda.toString(QStringLiteral("dd/MM"));
}

AlertasPeriodo::AlertasPeriodo(double codigoEmpresa, const QDate& de, const QDate& ate)
    : m_codigoEmpresa(codigoEmpresa),
      m_de(de),
      m_ate(ate)
{
}

// Neither abrir() nor exportar() calls this, so a caller that wants the message must ask before
// listing.
QString AlertasPeriodo::conferir() const
{
    return conferirPeriodo(m_codigoEmpresa, m_de, m_ate);
}

void AlertasPeriodo::filtrar(DimensaoAlerta dimensao, const QVariant& chave)
{
    m_filtros.insert(dimensao, chave);
}

void AlertasPeriodo::removerFiltro(DimensaoAlerta dimensao)
{
    m_filtros.remove(dimensao);
}

void AlertasPeriodo::removerFiltros()
{
    m_filtros.clear();
}

std::optional<QVariant> AlertasPeriodo::filtro(DimensaoAlerta dimensao) const
{
    // Absent and null differ here: nullopt means the dimension is not filtered, while a null
    // QVariant means it is narrowed to the warnings without a value.
    const auto it = m_filtros.constFind(dimensao);
    if (it == m_filtros.cend())
        return std::nullopt;
    return *it;
}

QString AlertasPeriodo::descricaoFiltros() const
{
    QStringList partes;
    // The map is walked in the order of the enumeration, whatever the order of the filtrar()
    // calls, so Tipo is named before Placa.
    for (auto it = m_filtros.cbegin(); it != m_filtros.cend(); ++it) {
        QString valor;
        if (it.value().isNull())
            valor = semValor(it.key());
        else if (numerica(it.key()))
            valor = numeroInteiro(it.value());
        else
            valor = it.value().toString();
        partes << QStringLiteral("%1: %2").arg(nomeDimensao(it.key()), valor);
    }
    return partes.join(QStringLiteral("; "));
}

void AlertasPeriodo::preparar(db::Query& lista) const
{
    // Each filter is a condition on its column with the value bound; "without a value" is IS NULL.
    const auto parametro = [](DimensaoAlerta d) { return QStringLiteral("FILTRO_") + coluna(d); };
    // A plate filter gives "PLACA = :FILTRO_PLACA", while a null one gives "PLACA IS NULL" and has
    // no parameter at all.
    QStringList condicoes;
    for (auto it = m_filtros.cbegin(); it != m_filtros.cend(); ++it)
        condicoes << (it.value().isNull() ? coluna(it.key()) + QStringLiteral(" IS NULL")
                                          : QStringLiteral("%1 = :%2").arg(coluna(it.key()), parametro(it.key())));
    lista.close();
    // The text depends on the filters, so it is set anew each time and the values are bound only
    // afterwards, to the parameters this text names.
    lista.setSql(sql::alertasAbastecimentos(condicoes));
    lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(m_codigoEmpresa);
    lista.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(QDateTime(m_de, QTime(0, 0)));
    lista.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(QDateTime(m_ate, QTime(0, 0)));
    for (auto it = m_filtros.cbegin(); it != m_filtros.cend(); ++it) {
        // A null filter put no parameter into the statement, so there is nothing to bind.
        if (it.value().isNull())
            continue;
        if (numerica(it.key()))
            lista.paramByName(parametro(it.key())).setAsFloat(it.value().toDouble());
        else
            lista.paramByName(parametro(it.key())).setAsString(it.value().toString());
    }
}

void AlertasPeriodo::abrir(db::Query& lista) const
{
    preparar(lista);
    lista.open();
}

int AlertasPeriodo::exportar(ExportacaoPlanilha& planilha) const
{
    // A data set of its own, so an export leaves the one a grid shows, and its current row, alone.
    db::Query lista;
    preparar(lista);
    // The sheet may already hold rows, so the result is a difference: 3 before and 10 after gives
    // 7.
    const int antes = planilha.linhas();
    lista.stream([&] { planilha.escreverLinha(lista); });
    return planilha.linhas() - antes;
}

QList<AlertaPeriodo> AlertasPeriodo::ler(db::Query& lista)
{
    QList<AlertaPeriodo> alertas;
    if (!lista.active())
        return alertas;
    const auto campo = [&lista](const char* nome) -> db::Field& {
        return lista.fieldByName(QString::fromLatin1(nome));
    };
    // Keeps a missing code as a null QVariant; read as a plain number it could not be told from a
    // real code 0.
    const auto numero = [](db::Field& f) { return f.isNull() ? QVariant() : QVariant(f.asFloat()); };
    // Read through the fields, which type each value.
    percorrerLista(lista, [&] {
        AlertaPeriodo a;
        a.idImportacao = campo("ID_IMPORTACAO_DADOS_EPTA").asFloat();
        a.idItem = campo("ID_IMPORTACAO_DADOS_EPTA_ITEM").asFloat();
        a.data = campo("DATA_ABASTECIMENTO").asDateTime();
        a.tipo = campo("TIPO_ALERTA").asString();
        a.mensagem = campo("MENSAGEM_ALERTA").asString();
        a.placa = campo("PLACA").asString();
        a.frentista = numero(campo("CODIGO_FRENTISTA"));
        a.nomeFrentista = campo("NOME_FRENTISTA").asString();
        a.motorista = campo("CPF_CNPJ_MOTORISTA").asString();
        a.nomeMotorista = campo("NOME_MOTORISTA").asString();
        a.posto = numero(campo("NUMERO_POSTO"));
        alertas << a;
    });
    return alertas;
}

QString AlertasPeriodo::nomeDimensao(DimensaoAlerta dimensao)
{
    return QString::fromUtf8(dimensaoDe(dimensao).nome);
}

QVariant AlertasPeriodo::chave(const AlertaPeriodo& a, DimensaoAlerta dimensao)
{
    // An empty text becomes null, so a warning without a plate lands in the "(sem placa)" group
    // and its key filters by IS NULL, not by an empty string.
    const auto texto = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    switch (dimensao) {
    case DimensaoAlerta::Tipo:
        return texto(a.tipo);
    case DimensaoAlerta::Placa:
        return texto(a.placa);
    case DimensaoAlerta::Frentista:
        return a.frentista;
    case DimensaoAlerta::Motorista:
        return texto(a.motorista);
    case DimensaoAlerta::Posto:
        return a.posto;
    }
    // Each enumerator returns above; only a value outside the enumeration gets here, and it counts
    // as having no value.
    return {};
}

QString AlertasPeriodo::rotulo(const AlertaPeriodo& a, DimensaoAlerta dimensao)
{
    const QVariant k = chave(a, dimensao);
    if (k.isNull())
        return semValor(dimensao);
    // Without a name the code stands alone: "12" rather than "12 - ".
    const auto comNome = [](const QString& codigo, const QString& nome) {
        return nome.isEmpty() ? codigo : QStringLiteral("%1 - %2").arg(codigo, nome);
    };
    switch (dimensao) {
    case DimensaoAlerta::Frentista:
        return comNome(numeroInteiro(k), a.nomeFrentista);
    case DimensaoAlerta::Motorista:
        return comNome(a.motorista, a.nomeMotorista);
    case DimensaoAlerta::Posto:
        return numeroInteiro(k);
    default:
        return k.toString();
    }
}

QList<GrupoAlertas> AlertasPeriodo::agrupar(const QList<AlertaPeriodo>& alertas, DimensaoAlerta dimensao)
{
    QList<GrupoAlertas> grupos;
    QHash<QString, qsizetype> posicao;   // by the key's text; a null key has its own
    for (const AlertaPeriodo& a : alertas) {
        const QVariant k = chave(a, dimensao);
        // The "=" prefix keeps a null key, stored as an empty string, apart from any real key:
        // even an empty text would give "=".
        const QString id = k.isNull() ? QString() : QStringLiteral("=") + k.toString();
        auto it = posicao.constFind(id);
        if (it == posicao.cend()) {
            // The size before the append is the index the new group is about to take. The label
            // comes from the first warning met with that key.
            it = posicao.insert(id, grupos.size());
            grupos << GrupoAlertas{k, rotulo(a, dimensao), 0};
        }
        ++grupos[*it].quantidade;
    }
    // Sorting has to wait until the counting ends, because it moves the groups and the indexes in
    // posicao no longer fit.
    std::stable_sort(grupos.begin(), grupos.end(), [](const GrupoAlertas& a, const GrupoAlertas& b) {
        // When just one of the two keys is null, the other goes first, however large the null
        // group is.
        if (a.chave.isNull() != b.chave.isNull())
            return b.chave.isNull();
        if (a.quantidade != b.quantidade)
            return a.quantidade > b.quantidade;
        return a.rotulo < b.rotulo;
    });
    return grupos;
}

AlertasPorSemana AlertasPeriodo::porSemana(const QList<AlertaPeriodo>& alertas, const QDate& de, const QDate& ate)
{
    AlertasPorSemana s;
    // An invalid or reversed period gives an empty result, without weeks or kinds.
    if (!de.isValid() || !ate.isValid() || de > ate)
        return s;
    // Qt numbers Monday 1 and Sunday 7, so a Wednesday goes back 2 days and a Sunday 6.
    const auto segunda = [](const QDate& d) { return d.addDays(1 - d.dayOfWeek()); };
    // Starts at the Monday on or before the first day: from Wednesday the 10th to Tuesday the 16th
    // the weeks are those of the 8th and the 15th.
    for (QDate d = segunda(de); d <= ate; d = d.addDays(7))
        s.semanas << d;
    for (const AlertaPeriodo& a : alertas)
        if (!s.tipos.contains(a.tipo))
            s.tipos << a.tipo;
    // The kinds must be in their final order before the counting below, since a kind's position is
    // its row in quantidades.
    std::sort(s.tipos.begin(), s.tipos.end());
    // Every cell starts at 0, so a kind with no warnings in a week still has an entry there.
    s.quantidades = QList<QList<int>>(s.tipos.size(), QList<int>(s.semanas.size(), 0));
    const QDate primeira = s.semanas.value(0);
    for (const AlertaPeriodo& a : alertas) {
        // Both dates are Mondays, so the difference is a multiple of 7 and divides exactly: from
        // the 8th to the 22nd is 14 days, index 2.
        const qint64 semana = primeira.daysTo(segunda(a.data.date())) / 7;
        if (semana < 0 || semana >= s.semanas.size())
            continue;   // outside the period: not the list's
        // indexOf always finds the kind, because tipos was collected from this same list.
        ++s.quantidades[s.tipos.indexOf(a.tipo)][semana];
    }
    return s;
}

QString AlertasPeriodo::nomeAba()
{
    return QStringLiteral("Alertas");
}

}   // namespace vorta::epta
