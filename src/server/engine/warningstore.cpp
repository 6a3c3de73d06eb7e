#include "warningstore.h"

#include "platform/db/connection.h"
#include "platform/db/sqlerror.h"
#include "tablebuilder.h"

#include <QStringList>

namespace vorta::server {

namespace {

// Pieces of the view's text (the stored row is A). Every piece is text; a figure is formatted from
// its whole units, so that both engines give the same digits: integer division and remainder of a
// BIGINT, a decimal comma, no thousands separator.

/// The figure in whole units of 10^-places, without its sign.
QString units(const QString& column, int places)
{
    return QStringLiteral("CAST(round(abs(%1) * %2) AS BIGINT)")
        .arg(column, places == 3 ? QStringLiteral("1000") : QStringLiteral("100"));
}

QString sign(const QString& column)
{
    return QStringLiteral("CASE WHEN %1 < 0 THEN '-' ELSE '' END").arg(column);
}

/// The last `places` digits of whole units, with their leading zeros (SQL's own functions only: the
/// embedded engine's SUBSTR is Oracle's, a call into the program for every row).
QString digits(const QString& units, int places)
{
    const QString rest = QStringLiteral("%1 % %2").arg(units,
                                                       places == 3 ? QStringLiteral("1000") : QStringLiteral("100"));
    return places == 3
        ? QStringLiteral("CASE WHEN %1 < 10 THEN '00' WHEN %1 < 100 THEN '0' ELSE '' END || CAST(%1 AS TEXT)").arg(rest)
        : QStringLiteral("CASE WHEN %1 < 10 THEN '0' ELSE '' END || CAST(%1 AS TEXT)").arg(rest);
}

/// A reading or amount to the thousandth, without trailing zeros: "125478,5", "100".
QString figure(const QString& column)
{
    const QString u = units(column, 3);
    return QStringLiteral(
               "%1 || CAST(%2 / 1000 AS TEXT) || CASE WHEN %2 % 1000 = 0 THEN '' ELSE ',' || rtrim(%3, '0') END")
        .arg(sign(column), u, digits(u, 3));
}

/// Money with its cents: "2065,60".
QString money(const QString& column)
{
    const QString u = units(column, 2);
    return QStringLiteral("%1 || CAST(%2 / 100 AS TEXT) || ',' || %3").arg(sign(column), u, digits(u, 2));
}

QString whole(const QString& column)
{
    return QStringLiteral("CAST(CAST(%1 AS BIGINT) AS TEXT)").arg(column);
}

/// A span of whole seconds as people say it: "59 min 59 s", "60 min".
QString span(const QString& column)
{
    return QStringLiteral("CAST(CAST(%1 AS BIGINT) / 60 AS TEXT) || ' min' || CASE WHEN CAST(%1 AS BIGINT) % 60 = 0 "
                          "THEN '' ELSE ' ' || CAST(CAST(%1 AS BIGINT) % 60 AS TEXT) || ' s' END")
        .arg(column);
}

/// Where the reading compared with came from: "importação 12, linha 3, 06/01/2025 07:12".
QString origin()
{
    return QStringLiteral(
               "'importação ' || %1 || ', linha ' || %2 || ', ' || TO_CHAR(A.ORIGEM_DATA, 'DD/MM/YYYY HH24:MI')")
        .arg(whole(QStringLiteral("A.ORIGEM_IMPORTACAO")), whole(QStringLiteral("A.ORIGEM_LINHA")));
}

QString v(int n)
{
    return QStringLiteral("A.VALOR_%1").arg(n);
}

QString f(int n)
{
    return figure(v(n));
}

/// A reading going back, or jumping beyond the limit (name: "Hodômetro", unit "km").
QString meterBack(const char* name)
{
    return QStringLiteral("'%1 ' || %2 || ' menor que a última leitura do veículo, ' || %3 || ' (' || %4 || ').'")
        .arg(QString::fromUtf8(name), f(1), f(2), origin());
}

QString meterJump(const char* name, const char* unit)
{
    return QStringLiteral("'%1 ' || %2 || ' avançou ' || %3 || ' %6 desde a última leitura, ' || %4 || ' (' || %5 || "
                          "'); o limite é ' || %7 || ' %6.'")
        .arg(QString::fromUtf8(name), f(1), f(2), f(3), origin(), QString::fromUtf8(unit), f(4));
}

struct KindText {
    const char* kind;
    QString text;
};

std::vector<KindText> kindTexts()
{
    return {
        {"OUTRA_IMPORTACAO", QStringLiteral("substr('Abastecimento já importado: ' || A.DETALHE || '.', 1, 1000)")},
        {"REPETIDO_ARQUIVO",
         QStringLiteral(
             "substr('Abastecimento repetido nesta importação: importação ' || %1 || ', ' || CASE WHEN %2 = 1 "
             "THEN 'linha ' ELSE 'linhas ' END || A.DETALHE || '.', 1, 1000)")
             .arg(whole(QStringLiteral("A.ID_IMPORTACAO_DADOS_EPTA")), v(1))},
        {"QUANTIDADE",
         QStringLiteral(
             "CASE WHEN %1 IS NULL THEN 'Quantidade abastecida não informada.' ELSE 'Quantidade abastecida ' "
             "|| %2 || ' não é positiva.' END")
             .arg(v(1), f(1))},
        {"VALOR_UNITARIO",
         QStringLiteral("CASE WHEN %1 IS NULL THEN 'Valor unitário não informado.' ELSE 'Valor unitário ' || %2 || ' "
                        "não é positivo.' END")
             .arg(v(1), f(1))},
        {"VALOR_TOTAL",
         QStringLiteral("'Valor total ' || %1 || ' difere de quantidade × valor unitário (' || %2 || ' × ' || %3 || ' "
                        "= ' || %4 || ').'")
             .arg(money(v(1)), f(2), f(3), money(v(4)))},
        {"HODOMETRO_REGRESSIVO", meterBack("Hodômetro")},
        {"HODOMETRO_SALTO", meterJump("Hodômetro", "km")},
        {"HORIMETRO_REGRESSIVO", meterBack("Horímetro")},
        {"HORIMETRO_SALTO", meterJump("Horímetro", "h")},
        {"ENCERRANTE",
         QStringLiteral("'Encerrante da bomba ' || %1 || ' não continua do abastecimento anterior da bomba (' || %2 || "
                        "': ' || %3 || ' + ' || %4 || ' L = ' || %5 || '); diferença de ' || %6 || ' L.'")
             .arg(f(1), origin(), f(2), f(3), f(4), f(5))},
        {"CONSUMO",
         QStringLiteral("'Consumo de ' || %1 || ' ' || A.DETALHE || ' desde a leitura anterior (' || %2 || '), fora da "
                        "mediana do veículo nos seus últimos ' || %3 || ' períodos, ' || %4 || ' ' || A.DETALHE || '.'")
             .arg(f(1), origin(), whole(v(3)), f(2))},
        {"CAPACIDADE",
         QStringLiteral(
             "'Quantidade abastecida ' || %1 || ' L acima da capacidade do tanque do veículo, ' || %2 || ' L, "
             "com a tolerância de ' || %3 || ' %.'")
             .arg(f(1), f(2), f(3))},
        {"PRODUTO",
         QStringLiteral("'Produto ' || A.DETALHE || ' diferente dos últimos ' || %1 || ' abastecimentos do veículo.'")
             .arg(whole(v(1)))},
        {"PRECO",
         QStringLiteral("'Valor unitário ' || %1 || ' difere mais de ' || %2 || ' % da mediana do produto no posto nos "
                        "últimos 7 dias, ' || %3 || ' (' || %4 || ' abastecimentos).'")
             .arg(f(1), f(3), f(2), whole(v(4)))},
        {"INTERVALO",
         QStringLiteral("'Abastecimento ' || %1 || ' após o anterior do veículo (' || %2 || '); o intervalo mínimo é ' "
                        "|| %3 || ' min.'")
             .arg(span(v(1)), origin(), f(2))},
    };
}

}   // namespace

QString warningValuesTable(bool pg, bool ifNotExists)
{
    return TableBuilder("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR",
                        {{"ID_IMPORTACAO_DADOS_EPTA_ITEM", "NUMBER", "NOT NULL"},
                         {"ID_IMPORTACAO_DADOS_EPTA", "NUMBER", "NOT NULL"},
                         {"TIPO_ALERTA", "VARCHAR2(30)", "NOT NULL"},
                         {"LINHA", "NUMBER"},
                         {"VALOR_1", "NUMBER"},
                         {"VALOR_2", "NUMBER"},
                         {"VALOR_3", "NUMBER"},
                         {"VALOR_4", "NUMBER"},
                         {"VALOR_5", "NUMBER"},
                         {"ORIGEM_IMPORTACAO", "NUMBER"},
                         {"ORIGEM_LINHA", "NUMBER"},
                         {"ORIGEM_DATA", "DATE"},
                         {"DETALHE", "VARCHAR2(1000)"},
                         {"MENSAGEM", "VARCHAR2(1000)"}})
               .constraint(QStringLiteral("PRIMARY KEY (ID_IMPORTACAO_DADOS_EPTA_ITEM, TIPO_ALERTA)"))
               .constraint(QStringLiteral("FOREIGN KEY (ID_IMPORTACAO_DADOS_EPTA_ITEM) REFERENCES "
                                          "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM) "
                                          "ON DELETE CASCADE"))
               .sql(ifNotExists, pg)
        // On the embedded file the rows live in their key's tree: one tree less to write per warning.
        + (pg ? QString() : QStringLiteral(" WITHOUT ROWID"));
}

QString warningValuesIndexSql()
{
    // In the order a reader lists them (line, kind): a listing reads them in slices, never sorting them all.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_IMPORTACAO_ALERTA_VALOR_IMPORTACAO\" ON "
                          "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA, "
                          "ID_IMPORTACAO_DADOS_EPTA_ITEM, TIPO_ALERTA)");
}

QString warningsViewSql(bool pg)
{
    QString cases;
    for (const KindText& k : kindTexts())
        cases += QStringLiteral("\n         WHEN '%1' THEN %2").arg(QLatin1String(k.kind), k.text);
    // A text that has been kept whole is given as it is. A text is at most 1000 characters (only those
    // that name a list can be longer).
    return QStringLiteral(
               "CREATE VIEW \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\"%1 AS\n"
               "SELECT A.ID_IMPORTACAO_DADOS_EPTA_ITEM, A.ID_IMPORTACAO_DADOS_EPTA, A.TIPO_ALERTA, A.LINHA,\n"
               "       COALESCE(A.MENSAGEM, CASE A.TIPO_ALERTA%2\n"
               "       END) AS MENSAGEM_ALERTA,\n"
               "       A.VALOR_1, A.VALOR_2, A.VALOR_3, A.VALOR_4, A.VALOR_5, A.ORIGEM_IMPORTACAO, A.ORIGEM_LINHA,\n"
               "       A.ORIGEM_DATA, A.DETALHE\n"
               "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" A")
        .arg(pg ? QStringLiteral(" WITH (security_invoker = true)") : QString(), cases);
}

void moveWarningsToValues(db::Connection& conn)
{
    const bool pg = conn.engineKind() == db::EngineKind::PostgreSQL;
    conn.execNative(warningValuesTable(pg, true));
    conn.execScriptNative(warningValuesIndexSql());
    // Done already when the name is the view (it shows the figures; the old table had none).
    try {
        conn.queryNative(QStringLiteral("SELECT VALOR_1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" WHERE 1 = 0"));
        return;
    } catch (const db::SqlError&) {
        // the table of texts: moved below (a failed statement of a transaction is undone alone)
    }
    // Each with its line's number in the file (its order among its import's lines).
    conn.execNative(QStringLiteral(
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
        "ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, LINHA, MENSAGEM) "
        "SELECT A.ID_IMPORTACAO_DADOS_EPTA_ITEM, A.ID_IMPORTACAO_DADOS_EPTA, A.TIPO_ALERTA, N.LINHA, A.MENSAGEM_ALERTA "
        "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" A "
        "  JOIN (SELECT I.ID_IMPORTACAO_DADOS_EPTA_ITEM, ROW_NUMBER() OVER (PARTITION BY I.ID_IMPORTACAO_DADOS_EPTA "
        "ORDER BY I.ID_IMPORTACAO_DADOS_EPTA_ITEM) LINHA FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" I) N "
        "    ON N.ID_IMPORTACAO_DADOS_EPTA_ITEM = A.ID_IMPORTACAO_DADOS_EPTA_ITEM"));
    conn.execScriptNative(QStringLiteral("DROP TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""));
    conn.execScriptNative(warningsViewSql(pg));
}

}   // namespace vorta::server
