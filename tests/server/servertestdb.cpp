/*
 * Builds a throwaway server database for a test and drives it through connections. The constructor
 * hands the credentials to the creation through environment variables, clears them, and then logs
 * in with the same credentials. An import test typically inserts a header with its lines, runs a
 * package procedure on the returned id and compares the state text from before and after. Helpers
 * that touch tables directly use native SQL with quoted dotted names and ?1 parameters, while
 * scalar and runImportBlock send Oracle text with colon parameters.
 */
#include "servertestdb.h"

#include "platform/db/oradate.h"
#include "server/engine/server.h"

#include <gtest/gtest.h>

namespace servertest {

namespace {

// Sets the deployment settings for the duration of a database creation and clears them afterwards,
// so that no test depends on the environment it runs in.
class SettingsScope {
public:
    // The environment belongs to the whole process, so two of these scopes must not overlap.
    // VORTA_CONFIG is removed here and stays removed after the scope ends.
    explicit SettingsScope(const Credentials& c)
    {
        qunsetenv("VORTA_CONFIG");
        set("VORTA_DB_USER", c.user);
        set("VORTA_DB_PASSWORD", c.password);
        set("VORTA_ROLE_PASSWORD", c.rolePassword);
    }
    // Unsets the variables instead of restoring earlier values; whatever the process was started
    // with is gone after the first database.
    ~SettingsScope()
    {
        for (const char* name : {"VORTA_DB_USER", "VORTA_DB_PASSWORD", "VORTA_ROLE_PASSWORD"})
            qunsetenv(name);
    }

private:
    static void set(const char* name, const QString& value)
    {
        // An empty setting removes the variable, so the creation finds it absent and not present
        // with an empty value.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
};

}   // namespace

// The members are declared in the order they are needed: the folder comes first and the connection
// last. Destruction runs the other way, so the connection is released before the scratch database,
// and the folder is removed at the end.
TestDatabase::TestDatabase(bool demo, const Credentials& credentials) : m_credentials(credentials)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    m_database = std::make_unique<testdb::ScratchDatabase>(m_dir.path(), QStringLiteral("server.vdb"));
    m_path = m_database->name();
    {
        // The inner block ends the scope before the login below, so that login has to work from
        // what the creation stored and can't lean on these variables.
        SettingsScope settings(credentials);
        vorta::server::createDatabase(m_path, demo, m_dir.path());
    }
    m_conn = open(credentials.user, credentials.password);
}

// Each call opens a separate session. An empty user or password is passed on as it is, and the
// connection decides what it means. A refused login surfaces as an SqlError.
std::shared_ptr<vorta::db::Connection> TestDatabase::open(const QString& user, const QString& password) const
{
    vorta::db::ConnectOptions options;
    options.path = m_path;
    options.user = user;
    options.password = password;
    return vorta::db::Connection::open(options);
}

qint64 insertImport(vorta::db::Connection& conn, int company, const QString& situation,
                    const std::vector<Fuelling>& lines)
{
    // Drawn before the insert because the header, its item rows and the caller all need the same
    // id.
    const qint64 id = conn.nextVal(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA"));
    conn.execNative(QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, "
                                   "CODIGO_EMPRESA, USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, "
                                   "EXTENSAO_ARQUIVO, SITUACAO) VALUES (?1, ?2, 'VORTA', ?3, 'ABAST', 'txt', ?4)"),
                    {id, company, vorta::db::toDays(vorta::db::nowToSecond()), situation});
    insertLines(conn, id, lines);
    return id;
}

// Numbering goes on from the rows already there, so a second call doesn't repeat an identification
// as long as none were deleted. If import 7 has two rows, the next line gets EPTA-T7-000003 and
// coupon 1003.
void insertLines(vorta::db::Connection& conn, qint64 id, const std::vector<Fuelling>& lines)
{
    // The customised identification names the import and counts on within it: each line is a
    // fuelling of its own.
    int n = int(conn.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                                     "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                                      {id})
                    .toLongLong());
    for (const Fuelling& f : lines) {
        ++n;
        // A quantity of zero or less gives a unit price of 0 and avoids the division; otherwise
        // 100 units for 550 give 5.5, unrounded.
        const double unit = f.quantity > 0 ? f.total / f.quantity : 0;
        // The values stand in the order of ?1 to ?12. The company is the line's own and may differ
        // from the header's. A line without a date gets a fixed one, so results don't depend on
        // the day of the run.
        conn.execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                "ID_IMPORTACAO_DADOS_EPTA, IDENTIFICACAO_VEICULO, IDENTIFICADOR_CUSTOMIZADO, CODIGO_EMPRESA, "
                "IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, QUANTIDADE, VALOR_UNITARIO, "
                "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
            {conn.nextVal(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM")), id, f.plate,
             QStringLiteral("EPTA-T%1-%2").arg(id).arg(n, 6, 10, QLatin1Char('0')), f.company, f.product,
             vorta::db::toDays(f.when.isValid() ? f.when : QDateTime(QDate(2025, 1, 6), QTime(8, 0))), f.attendant,
             f.quantity, unit, f.total, QString::number(1000 + n)});
    }
}

// A procedure name can't be a bind variable, so it is pasted into the block and must be a plain
// identifier. The block commits, so the caller can't roll its work back.
void runImportBlock(vorta::db::Connection& conn, const char* procedure, qint64 importId)
{
    const QString block = QStringLiteral("begin                                                              \n"
                                         "  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.%1(:ID_IMPORTACAO_DADOS_EPTA);\n"
                                         "  commit ;                                                         \n"
                                         "end ;                                                              ")
                              .arg(QLatin1String(procedure));
    // The id is bound as a double, which is exact for whole numbers up to 2 to the power of 53.
    conn.execute(block, {{QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), double(importId)}});
}

QVariant scalar(vorta::db::Connection& conn, const QString& oracleSql, const QVariantList& args)
{
    auto st = conn.prepare(oracleSql);
    // Bind names count from 1 while the list counts from 0, so args[0] becomes :1.
    for (int i = 0; i < args.size(); ++i)
        st->bind(QString::number(i + 1), args[i]);
    st->execute();
    QVariant v;
    // Only a SELECT is fetched from. Another kind of statement, or a query without rows, leaves v
    // invalid, and its toInt() then reads 0. The value is taken before the reset ends the
    // statement.
    if (st->kind() == vorta::db::StatementKind::Select && st->next())
        v = st->value(0);
    st->reset();
    return v;
}

QString processingState(vorta::db::Connection& conn)
{
    QStringList out;
    // Each query sorts by its leading columns, so equal contents give equal text whatever order
    // the rows are stored in. The two import tables list only the columns of interest, and changes
    // to their other columns don't show.
    for (const char* sql :
         {"SELECT * FROM \"VORTA_MAT.REQUISICAO\" ORDER BY 1, 2",
          "SELECT * FROM \"VORTA_MAT.ITEM_REQUISICAO\" ORDER BY 1, 2, 3",
          "SELECT * FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" ORDER BY 1, 2",
          "SELECT * FROM \"VORTA_MAT.MOVIMENTO_ESTOQUE\" ORDER BY 1",
          "SELECT * FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" ORDER BY 1",
          "SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM, ANO_REQUISICAO, NUMERO_REQUISICAO "
          "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" ORDER BY 1",
          "SELECT ID_IMPORTACAO_DADOS_EPTA, SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ORDER BY 1"}) {
        for (const QVariantList& row : conn.queryNative(QString::fromLatin1(sql))) {
            QStringList cells;
            // A null gets its own mark; otherwise it would look the same as an empty string.
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        // Written even after an empty table, so a row can't seem to belong to the neighbouring
        // table.
        out << QStringLiteral("--");
    }
    return out.join(QLatin1Char('\n'));
}

}   // namespace servertest
