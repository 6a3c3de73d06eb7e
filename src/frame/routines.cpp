/*
 * Runs the lookups and sequence draws that the windows share, plus a few helpers on texts and
 * values. A lookup opens a local Query and reads its field before the query is destroyed, while
 * sequence values come from a statement prepared on the Data_Base connection. BuscaCampo takes its
 * SQL from BuscaCampoSql, and ProximaSequencia is a SequenciaPreparada used once. Failures are
 * treated differently: LogotipoEmpresa absorbs them, BuscaCampo turns one case into an empty
 * result, and the sequence code renames certain errors and passes the others on.
 */
#include "routines.h"

#include "platform/db/database.h"
#include "platform/db/databaseerror.h"
#include "platform/db/field.h"
#include "platform/db/sqlerror.h"
#include "platform/db/query.h"

#include <QBuffer>

#include <cmath>

namespace vorta::frame {

using db::Query;

// toStdString gives UTF-8, so what() has to be read back as UTF-8 to keep the accented letter.
SequenceError::SequenceError(const QString& name)
    : std::runtime_error(QStringLiteral("Sequence %1 não existe!").arg(name).toStdString())
{
}

QString NomeEmpresa(double codigoEmpresa)
{
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    Query q;
    q.setSqlText(QStringLiteral("select RAZAO_SOCIAL NOME from VORTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q.open();
    QString name = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NOME")).asString();
    // Only a to z change case, as the host's ASCII upper-casing does.
    for (QChar& c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return name;
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    // No row, a null column, unreadable image data and a database error all end in the same null
    // pointer, so a caller cannot tell them apart.
    try {
        Query q;
        q.setSql({QStringLiteral("SELECT LOGOTIPO FROM VORTA_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = VORTA.PKG_VORTA.GET_EMPRESA")});
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull())
            return nullptr;
        auto image = std::make_unique<QImage>();
        if (!image->loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes()))
            return nullptr;
        return image;
    } catch (...) {
        return nullptr;   // no logo is shown; nothing is reported
    }
}

QString UsuarioAtual()
{
    Query q;
    q.setSqlText(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QStringList BuscaCampoSql(const QString& tabela, const QString& campo, const QString& campoChave,
                          const QString& condicao)
{
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ")
                    + campoChave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from bypassing the key test: "A = 1 OR B =
    // 2" becomes "AND (A = 1 OR B = 2)", and the row must still match the key.
    if (!condicao.isEmpty())
        sql << QStringLiteral("AND (") + condicao + QLatin1Char(')');
    return sql;
}

QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave, const QString& condicao,
                    const QVariant& valorChave)
{
    Query q;
    q.setSql(BuscaCampoSql(tabela, campo, campoChave, condicao));
    QString key = valorChave.toString();
    if (valorChave.typeId() == QMetaType::Double) {
        // 12.0 becomes "12" and 0.5 stays "0.5". Whole numbers below 9.0e15 are exact in a double
        // and fit qint64; larger ones take the 'f' format, so 1e18 is written out in digits,
        // without an exponent. Infinity and NaN fall to the 'g' branch, which keeps them away from
        // the integer cast.
        const double d = valorChave.toDouble();
        // A whole number as its digits (beyond 64 bits too, as a 19-digit code read from a file may be).
        if (std::isfinite(d) && d == std::trunc(d))
            key = std::fabs(d) < 9.0e15 ? QString::number(qint64(d)) : QString::number(d, 'f', 0);
        else
            key = QString::number(d, 'g', 15);
    }
    q.paramByName(QStringLiteral("1")).setAsString(key);
    try {
        q.open();
    } catch (const db::SqlError& e) {
        // A key that is no number finds no row of a numeric key column (a database server refuses to
        // compare them instead).
        bool isNumber = false;
        // Only a key such as "abc" gives the empty result. With "12" the same error must come from
        // something else, such as the extra condition, and is rethrown.
        key.trimmed().toDouble(&isNumber);
        if (e.oraCode() == 1722 && !isNumber)
            return {};
        throw;
    }
    if (q.isEmpty())
        return {};
    return q.field(0).value();
}

QVariant EmpresaAtual()
{
    Query q;
    q.setSqlText(QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual"));
    q.open();
    return QVariant(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

namespace {

/// Only a sequence that is not there is named as such; a busy or read-only database, a lost session
/// and the like pass their own error on, as it was raised (called inside the handler that caught it).
[[noreturn]] void falhaDaSequencia(const db::SqlError& e, const QString& name)
{
    if (e.oraCode() == 2289 || e.oraCode() == 942 || e.oraCode() == 900 || e.oraCode() == 904 || e.oraCode() == 3001)
        throw SequenceError(name);
    // A bare throw passes on the exception being handled with its own type and message; with none
    // in flight it would end the program.
    throw;
}

}   // namespace

SequenciaPreparada::SequenciaPreparada(const QString& nomeSequencia) : m_nome(nomeSequencia.trimmed())
{
    db::Database* database = db::Database::find(QStringLiteral("Data_Base"));
    if (!database)
        throw db::DatabaseError(QStringLiteral("Banco de dados 'Data_Base' não encontrado"));
    try {
        // An identifier cannot be a bind variable, so the name becomes part of the statement text.
        // A bad name may show up here or only on execution, which is why proxima() translates
        // errors too.
        m_instrucao = database->connection().prepare(QStringLiteral("SELECT ") + m_nome
                                                     + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
    } catch (const db::SqlError& e) {
        falhaDaSequencia(e, m_nome);
    }
}

SequenciaPreparada::~SequenciaPreparada() = default;

// Each call draws a new value. Oracle does not give drawn values back on rollback, so gaps in the
// numbering are normal.
double SequenciaPreparada::proxima()
{
    try {
        m_instrucao->execute();
        if (!m_instrucao->next())
            throw SequenceError(m_nome);
        const double value = m_instrucao->value(0).toDouble();
        m_instrucao->reset();
        return value;
    } catch (const db::SqlError& e) {
        // Reset on failure as well, so the same prepared statement can be executed again by a
        // later call.
        m_instrucao->reset();
        falhaDaSequencia(e, m_nome);
    }
}

double ProximaSequencia(const QString& nomeSequencia)
{
    // One compiled statement per sequence, kept by the connection: no data set is built per key.
    return SequenciaPreparada(nomeSequencia).proxima();
}

QDateTime DataHoraServidor()
{
    Query q;
    q.setSqlText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

bool RegistroAlterado(Query* query)
{
    // An empty data set still goes on in Insert state, since the record being entered may be its
    // first.
    if (!query || !query->active() || (query->isEmpty() && query->state() != db::DataSetState::Insert))
        return false;
    const db::DataSetState state = query->state();
    for (int i = 0; i < query->fieldCount(); ++i) {
        db::Field& f = query->field(i);
        if (f.isBlob()) {
            // Blobs go by their modified flag in any state; their contents are not compared.
            if (f.modified())
                return true;
        } else if (state == db::DataSetState::Edit) {
            const QVariant nv = f.newValue();
            const QVariant ov = f.oldValue();
            // Both values pass through the field's own conversion, so the same value held in two
            // types compares equal. Null and an empty text also count as equal, and a value
            // changed and then restored is no change.
            auto text = [&f](const QVariant& v) {
                return v.isValid() && !v.isNull() ? f.convert(v).toString() : QString();
            };
            if (text(nv) != text(ov))
                return true;
        } else if (state == db::DataSetState::Insert) {
            // There is no old record to compare with, so one non-null field is enough, even if a
            // default filled it in.
            if (!f.isNull())
                return true;
        }
    }
    return false;
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo)
{
    // An empty search text would match without moving forward, and the loop below would never end.
    if (antigo.isEmpty())
        return texto;
    qsizetype at = texto.indexOf(antigo, 0, Qt::CaseSensitive);
    if (at < 0)
        return texto;   // nothing to replace: the text itself, not a copy
    QString result;
    qsizetype from = 0;
    while (at >= 0) {
        result += QStringView(texto).mid(from, at - from);
        result += novo;
        // The search goes on in the source text, behind the match: replacing "aa" by "b" in "aaa"
        // gives "ba", and replacing "a" by "aa" still ends.
        from = at + antigo.size();
        at = texto.indexOf(antigo, from, Qt::CaseSensitive);
    }
    result += QStringView(texto).mid(from);
    return result;
}

// Both values are evaluated before the call, so the condition cannot shield an expression that
// fails, such as a division by zero.
QVariant IIf(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso)
{
    return condicao.toBool() ? seVerdadeiro : seFalso;
}

}   // namespace vorta::frame
