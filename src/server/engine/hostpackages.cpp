#include "hostpackages.h"

#include <QLocale>

#include "accounting.h"
#include "platform/db/connection.h"
#include "logins.h"
#include "rights.h"
#include "server.h"
#include "values.h"

namespace vorta::server {

namespace {

const QString kEmpresa = QStringLiteral("VORTA.PKG_VORTA.EMPRESA");
const QString kNoInsert = QStringLiteral("VORTA.PKG_VORTA.NO_INSERT");
const QString kNoUpdate = QStringLiteral("VORTA.PKG_VORTA.NO_UPDATE");
const QString kNoDelete = QStringLiteral("VORTA.PKG_VORTA.NO_DELETE");
const QString kNlsSet = QStringLiteral("VORTA.SET_NLS_PARAMETERS");

// A number kept in the session as the routine should hand it back (NULL stays NULL).
QVariant sessionNumber(const QVariant& arg)
{
    const auto n = values::number(arg);
    return n ? values::numberResult(*n) : QVariant();
}

db::Routine sessionGetter(const QString& key)
{
    return [key](db::Connection& c, const db::RoutineArgs&) { return c.sessionValue(key); };
}

/// Keeps a value of the session's package state; on a server also in the session there (the setting
/// vorta.<name> that the package's functions read), so that a view or another program calling
/// VORTA.PKG_VORTA.GET_EMPRESA on the server sees the same company. The connection keeps it there: also
/// after a rollback, and in a new server session after the old one was lost.
void keepSessionValue(db::Connection& conn, const QString& key, const QVariant& value)
{
    conn.setSessionValue(key, value);
    if (conn.engineKind() != db::EngineKind::PostgreSQL)
        return;
    const QString setting = QStringLiteral("vorta.") + key.section(QLatin1Char('.'), -1).toLower();
    conn.keepServerSetting(
        setting,
        values::isNull(value) ? QString() : QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
}

}   // namespace

void setRights(db::Connection& conn, const QVariant& noInsert, const QVariant& noUpdate, const QVariant& noDelete)
{
    keepSessionValue(conn, kNoInsert, sessionNumber(noInsert));
    keepSessionValue(conn, kNoUpdate, sessionNumber(noUpdate));
    keepSessionValue(conn, kNoDelete, sessionNumber(noDelete));
}

void registerHostPackages(db::Connection& conn)
{
    // VORTA.PKG_VORTA: per-session company and rights of the current screen.
    conn.registerFunction(QStringLiteral("VORTA.PKG_VORTA.GET_EMPRESA"), 0, sessionGetter(kEmpresa));
    conn.registerProcedure(QStringLiteral("VORTA.PKG_VORTA.SET_EMPRESA"),
                           [](db::Connection& c, const db::RoutineArgs& a) {
                               const QVariant company = sessionNumber(a.value(0));
                               if (!values::isNull(company))
                                   rights::requireCompany(c, company.toDouble());   // on a server: one of the login's
                               keepSessionValue(c, kEmpresa, company);
                               return QVariant();
                           });
    conn.registerFunction(QStringLiteral("VORTA.PKG_VORTA.GET_NO_INSERT"), 0, sessionGetter(kNoInsert));
    conn.registerFunction(QStringLiteral("VORTA.PKG_VORTA.GET_NO_UPDATE"), 0, sessionGetter(kNoUpdate));
    conn.registerFunction(QStringLiteral("VORTA.PKG_VORTA.GET_NO_DELETE"), 0, sessionGetter(kNoDelete));
    // The parameters are the database's: on the single-user file whoever runs the program changes them.
    conn.registerFunction(QStringLiteral("VORTA.PKG_VORTA.GET_NO_PARAMETROS"), 0,
                          [](db::Connection&, const db::RoutineArgs&) { return QVariant(); });
    // On a server these read the session's state there (created with the schema), as Oracle's package.
    for (const char* getter : {"GET_EMPRESA", "GET_NO_INSERT", "GET_NO_UPDATE", "GET_NO_DELETE", "GET_NO_PARAMETROS"})
        conn.markServerFunction(QStringLiteral("VORTA.PKG_VORTA.") + QLatin1String(getter));
    conn.registerProcedure(QStringLiteral("VORTA.PKG_VORTA.SET_DIREITOS"),
                           [](db::Connection& c, const db::RoutineArgs& a) {
                               setRights(c, a.value(0), a.value(1), a.value(2));
                               return QVariant();
                           });

    // Language and formats are fixed by the embedded server; the call is recorded for the session.
    conn.registerProcedure(kNlsSet, [](db::Connection& c, const db::RoutineArgs&) {
        c.setSessionValue(kNlsSet, true);
        return QVariant();
    });

    conn.registerFunction(QStringLiteral("VORTA.PKG_ERRO.MENSAGEM_ERRO"), 1,
                          [](db::Connection&, const db::RoutineArgs& a) {
                              const QVariant raw = a.value(0);
                              return values::isNull(raw) ? QVariant() : QVariant(wordErrorMessage(raw.toString()));
                          });

    conn.registerFunction(QStringLiteral("VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS"), 1,
                          [](db::Connection& c, const db::RoutineArgs& a) {
                              const auto account = values::integer(a.value(0));
                              if (!account)
                                  return QVariant(0);
                              const QVariant child = c.queryValueNative(
                                  QStringLiteral("SELECT 1 FROM \"VORTA_FIS.CONTA_CONTABIL\" "
                                                 "WHERE CODIGO_CONTA_PAI = ?1 LIMIT 1"),
                                  {*account});
                              return QVariant(child.isValid() ? 1 : 0);
                          });

    conn.registerProcedure(QStringLiteral("VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
                           [](db::Connection& c, const db::RoutineArgs&) {
                               Accounting::recordInconsistencies(c);
                               return QVariant();
                           });
    conn.registerProcedure(QStringLiteral("VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"),
                           [](db::Connection& c, const db::RoutineArgs&) {
                               Accounting::resetInconsistencies(c);
                               return QVariant();
                           });

    conn.registerProcedure(QStringLiteral("SYS.SET_ROLE"), logins::setRole);
}

}   // namespace vorta::server
