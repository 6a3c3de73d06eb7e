/*
 * Turns a failed libpq result into the Oracle error that callers expect, choosing the ORA code
 * from the SQLSTATE. The tests run in order: the state of the engine and its connection first,
 * then a message that already carries an ORA code, then the individual SQLSTATEs, with ORA-00600
 * for the rest. PgEngine::attempt depends on the codes chosen here, since ORA-03113 and ORA-01013
 * decide whether a session is reopened or a unit of work is given up. A too-long value takes a
 * second step, which parses the text of the first error and asks the catalog which column it was.
 */
#include "pgerrors.h"

#include "oracletokenizer.h"
#include "pgengine.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace vorta::db {

namespace pg {

// Leading spaces are skipped, so "  delete from t" gives "DELETE"; blank text gives an empty
// string.
QString headOf(const QString& sql)
{
    return sql.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

// A null result, or a field the server did not send, reads as an empty string, so callers can
// compare without checking first.
QString resultField(const PGresult* res, int field)
{
    const char* v = res ? PQresultErrorField(res, field) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// Names the column in a "value too large" error by looking for one whose declared length equals
// the reported maximum. Whenever the column cannot be settled, the error passed in is returned
// unchanged.
SqlError withTooLongColumn(PgEngine& engine, const QByteArray& sql, const SqlError& error)
{
    // Matches the wording errorOf gives ORA-12899; its "(maximum: ?)" has no digits and so ends
    // the search.
    static const QRegularExpression limit(QStringLiteral("\\(maximum: (\\d+)\\)"));
    // Captures the target table, quoted or bare, with an optional schema. Statements that start
    // otherwise do not match and keep their error.
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE)\\s+((?:\"[^\"]+\"|[\\w$#]+)(?:\\.(?:\"[^\"]+\"|[\\w$#]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto max = limit.match(error.message());
    const QString text = QString::fromUtf8(sql);
    const auto table = target.match(text);
    pg_conn* pg = engine.handle();
    // The catalog query needs a session that accepts commands: in an aborted transaction the
    // server would refuse it, and during a running command it could not be sent.
    if (!max.hasMatch() || !table.hasMatch()
        || (PQtransactionStatus(pg) != PQTRANS_IDLE && PQtransactionStatus(pg) != PQTRANS_INTRANS))
        return error;
    // The catalog stores the declared length plus 4, so a reported maximum of 30 is looked up as
    // 34.
    const QByteArray name = table.captured(1).toUtf8(), typmod = QByteArray::number(max.captured(1).toInt() + 4);
    const char* values[2] = {name.constData(), typmod.constData()};
    PGresult* res = engine.execParams(
        "SELECT n.nspname, c.relname, a.attname FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE a.attrelid = pg_catalog.to_regclass($1::pg_catalog.text) AND a.atttypid = 1043 "
        "AND a.atttypmod = $2::pg_catalog.int4 AND a.attnum > 0 AND NOT a.attisdropped",
        2, values);
    // Candidates by length alone, and those among them whose name also appears as a whole word in
    // the statement.
    QStringList columns, named;
    QString schema, relation;
    if (PQresultStatus(res) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(res); ++r) {
            schema = QString::fromUtf8(PQgetvalue(res, r, 0)).toUpper();
            relation = QString::fromUtf8(PQgetvalue(res, r, 1));
            const QString column = QString::fromUtf8(PQgetvalue(res, r, 2)).toUpper();
            columns << column;
            if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column)),
                                                 QRegularExpression::CaseInsensitiveOption)))
                named << column;
        }
    }
    PQclear(res);
    // A single candidate wins outright. If A and B both have length 30 and the statement mentions
    // only B, B is taken; if it mentions both, the column stays unknown.
    const QString column = columns.size() == 1 ? columns.front() : named.size() == 1 ? named.front() : QString();
    if (column.isEmpty())
        return error;
    // A session table keeps its Oracle name whole ("S.T" in pg_temp).
    if (relation.contains(QLatin1Char('.')))
        schema = relation.section(QLatin1Char('.'), 0, 0);
    // The schema must be read before this cut removes it: "S.T" becomes schema S and table T,
    // while a name without a dot stays whole.
    relation = relation.section(QLatin1Char('.'), -1).toUpper();
    return SqlError::oracle(12899,
                            QStringLiteral("value too large for column \"%1\".\"%2\".\"%3\" (maximum: %4)")
                                .arg(schema, relation, column, max.captured(1)));
}

}   // namespace pg

using pg::resultField;

// The result may be null; the message then comes from the connection. The head, the statement's
// first word in upper case, matters only for foreign keys.
SqlError PgEngine::errorOf(const pg_result* res, const QString& head) const
{
    if (m_closed)
        return SqlError::oracle(3114, QStringLiteral("not connected to ORACLE"));
    if (!m_pg)
        return lostError(QStringLiteral("sem conexão"));
    const QString state = resultField(res, PG_DIAG_SQLSTATE);
    QString message = resultField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    if (message.startsWith(QLatin1String("ORA-")))
        return SqlError(message);   // raised by the server's own routines
    // Tested before the other states because a lost session must surface as such for attempt to
    // reopen it or end the unit of work.
    if (PQstatus(m_pg) != CONNECTION_OK || state.startsWith(QLatin1String("08"))
        || state.startsWith(QLatin1String("57P")))
        return lostError(message);
    if (state == QLatin1String("57014"))
        return timeoutError();   // statement_timeout (nobody else cancels a statement of ours)
    const QString constraint = resultField(res, PG_DIAG_CONSTRAINT_NAME);
    if (state == QLatin1String("23505"))
        return SqlError::oracle(1, QStringLiteral("unique constraint (%1) violated").arg(constraint));
    // One SQLSTATE covers both sides of a foreign key, so the verb or the message text picks the
    // child-record error; otherwise the parent key is reported missing.
    if (state == QLatin1String("23503")) {
        if (head == QLatin1String("DELETE") || message.contains(QLatin1String("still referenced")))
            return SqlError::oracle(2292, QStringLiteral("integrity constraint violated - child record found"));
        return SqlError::oracle(2291, QStringLiteral("integrity constraint violated - parent key not found"));
    }
    if (state == QLatin1String("23502"))
        return SqlError::oracle(
            1400,
            QStringLiteral("cannot insert NULL into (%1.%2)")
                .arg(resultField(res, PG_DIAG_TABLE_NAME).toUpper(), resultField(res, PG_DIAG_COLUMN_NAME).toUpper()));
    // The length is taken from the server's message: "character varying(30)" gives 30.
    if (state == QLatin1String("22001")) {
        static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
        const auto m = size.match(message);
        return SqlError::oracle(12899,
                                QStringLiteral("value too large for column (maximum: %1)")
                                    .arg(m.hasMatch() ? m.captured(1) : QStringLiteral("?")));
    }
    if (state == QLatin1String("23514"))
        return SqlError::oracle(2290, QStringLiteral("check constraint (%1) violated").arg(constraint));
    if (state == QLatin1String("55P03"))
        return busyError(m_busyTimeoutMs);
    if (state == QLatin1String("40P01"))
        return SqlError::oracle(60, QStringLiteral("deadlock detected while waiting for resource"));
    if (state == QLatin1String("40001"))
        return SqlError::oracle(8177, QStringLiteral("can't serialize access for this transaction"));
    if (state == QLatin1String("53100"))
        return SqlError::oracle(1653, QStringLiteral("unable to extend table: the disk is full"));
    if (state == QLatin1String("25006"))
        return SqlError::oracle(
            16000,
            QStringLiteral("banco de dados aberto somente para leitura: o servidor %1 não aceita gravações")
                .arg(m_display));
    if (state == QLatin1String("42501"))
        return SqlError::oracle(1031, QStringLiteral("insufficient privileges (%1)").arg(message));
    if (state == QLatin1String("42P01"))
        return SqlError::oracle(942, QStringLiteral("table or view does not exist (%1)").arg(message));
    // Unknown columns and unknown functions share one Oracle code; the server's message in
    // parentheses tells them apart.
    if (state == QLatin1String("42703") || state == QLatin1String("42883"))
        return SqlError::oracle(904, QStringLiteral("invalid identifier (%1)").arg(message));
    if (state == QLatin1String("42601"))
        return SqlError::oracle(900, QStringLiteral("invalid SQL statement (%1)").arg(message));
    if (state == QLatin1String("22P02"))
        return SqlError::oracle(1722, QStringLiteral("invalid number (%1)").arg(message));
    // The server's stack bound met while it reads a deeply nested statement (not inside a routine, whose
    // error has a context): refused by name, as the translator refuses one nested deeper than its bound.
    if (state == QLatin1String("54001") && resultField(res, PG_DIAG_CONTEXT).isEmpty())
        return dialect::expressionTooDeep();
    if (state == QLatin1String("22012"))
        return SqlError::oracle(1476, QStringLiteral("divisor is equal to zero"));
    if (state == QLatin1String("25P02"))
        return SqlError::oracle(2091, QStringLiteral("transaction rolled back (%1)").arg(message));
    // Keeps the SQLSTATE in the text, so that an unmapped failure can still be identified.
    return SqlError::oracle(600, QStringLiteral("internal error: %1 [%2]").arg(message, state));
}

}   // namespace vorta::db
