/*
 * Each leg goes through check() in post(), which queues a sound one in m_rows or adds its faults
 * to m_inconsistencies. flush() sends the queue only while no fault is known, and finish() ends
 * the run by leaving the faults in the session and throwing. Legs sent by an earlier flush() are
 * not deleted here when a later one is refused: undoing them is left to the caller's rollback.
 */
#include "accounting.h"

#include "platform/db/connection.h"
#include "platform/db/oradate.h"
#include "platform/db/sqlerror.h"
#include "runcache.h"
#include "stockwrites.h"
#include "values.h"

#include <cmath>

namespace vorta::server {

namespace {

// Session key that links a failed finish() to a later recordInconsistencies().
const QString kPending = QStringLiteral("VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.PENDENTES");
constexpr int kCtbOnlineError = 20900;

// Two decimals with a comma, rounded half away from zero: -0.005 gives "-0,01".
QString amount(const Decimal& v)
{
    return v.rescaled(2).toString(QLatin1Char(','));
}

}   // namespace

Accounting::Accounting(db::Connection& conn, qint64 company)
    : m_conn(conn),
      m_company(company),
      m_now(db::toDays(db::nowToSecond()))
{
    // This drops the list of the previous failed run, so recordInconsistencies() has to run before
    // another Accounting is built on the same connection.
    resetInconsistencies(conn);
}

// Gathers every fault instead of stopping at the first; an empty list means the leg may be posted.
QStringList Accounting::check(const Posting& p)
{
    QStringList problems;
    const auto account = cached(m_accounts, p.account, [&] {
        return firstRow(m_conn.queryNative(
            QStringLiteral(
                "SELECT C.CODIGO_EMPRESA, C.CONTA, C.DESCRICAO, C.POSSUI_CENTRO_CUSTO, C.ATIVA, "
                "       EXISTS (SELECT 1 FROM \"VORTA_FIS.CONTA_CONTABIL\" F "
                "                WHERE F.CODIGO_CONTA_PAI = C.CODIGO_CONTA_CONTABIL), "
                "       C.CODIGO_EMPRESA = ?2 OR EXISTS (SELECT 1 FROM \"VORTA_FIS.FILIAL\" B "
                "                WHERE B.CODIGO_EMPRESA_FILIAL = ?2 AND B.CODIGO_EMPRESA = C.CODIGO_EMPRESA) "
                "  FROM \"VORTA_FIS.CONTA_CONTABIL\" C WHERE C.CODIGO_CONTA_CONTABIL = ?1"),
            {p.account, m_company}));
    });
    if (!account) {
        problems << QStringLiteral("Conta contábil de código %1 não cadastrada.").arg(p.account);
    } else {
        const QVariantList& a = *account;
        const QString name = QStringLiteral("%1 - %2").arg(values::text(a[1]), a[2].toString());
        // Only 1 passes; a null flag reads as 0 and counts as inactive.
        if (a[4].toInt() != 1)
            problems << QStringLiteral("Conta contábil %1 está inativa.").arg(name);
        if (a[5].toInt() != 0)
            problems << QStringLiteral("Conta contábil %1 é sintética (possui contas filhas) e não recebe "
                                       "lançamentos.")
                            .arg(name);
        // a[6] holds for the company's own accounts and those of a company it is a branch of. If 3
        // is a branch of 1, a run for 3 may use accounts of 1, but that link does not let 1 use
        // those of 3.
        if (a[6].toInt() == 0)
            problems << QStringLiteral("Conta contábil %1 pertence à empresa %2 e não pode ser usada pela "
                                       "empresa %3.")
                            .arg(name, values::text(a[0]))
                            .arg(m_company);
        if (a[3].toInt() == 1 && !p.costObject)
            problems << QStringLiteral("Conta contábil %1 exige objeto de custo e nenhum foi informado.").arg(name);
    }
    // A cost object that is given is checked even if the account does not demand one or does not
    // exist.
    if (p.costObject) {
        const auto oc = cached(m_costObjects, *p.costObject, [&] {
            return firstRow(m_conn.queryNative(
                QStringLiteral(
                    "SELECT DESCRICAO, ATIVO FROM \"VORTA_GER.OBJETO_CUSTO\" WHERE CODIGO_OBJETO_CUSTO = ?1"),
                {*p.costObject}));
        });
        if (!oc)
            problems << QStringLiteral("Objeto de custo %1 não cadastrado.").arg(*p.costObject);
        else if (oc->at(1).toInt() != 1)
            problems
                << QStringLiteral("Objeto de custo %1 - %2 está inativo.").arg(*p.costObject).arg(oc->at(0).toString());
    }
    if (p.value <= Decimal())
        problems << QStringLiteral("Valor do lançamento deve ser maior que zero (valor: %1).").arg(amount(p.value));
    return problems;
}

bool Accounting::post(const Posting& p)
{
    const QStringList problems = check(p);
    if (!problems.isEmpty()) {
        // One row per fault, in the column order of the INSERT in recordInconsistencies();
        // finish() reads the text at index 5. floor() drops the time of day: 45000.75 becomes
        // 45000.
        for (const QString& problem : problems)
            m_inconsistencies.append(
                QVariant(QVariantList{m_company, std::floor(p.date), p.sourceKey, p.kind, p.document, problem}));
        return false;
    }
    const auto opt = [](const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); };
    // The values follow the order of the columns in flush(), so change both together. A sequence
    // number is drawn only for an accepted leg, and the history is cut to 250 characters.
    m_rows.push_back({m_conn.nextVal(QStringLiteral("VORTA_FIS.SQ_LANCAMENTO_CONTABIL")), m_company, std::floor(p.date),
                      p.account, opt(p.costObject), QString(QLatin1Char(p.side)), p.value.toVariant(),
                      p.history.left(250), p.kind, p.document, opt(p.requisitionYear), opt(p.requisitionNumber),
                      opt(p.reverses), m_conn.userName(), m_now});
    return true;
}

void Accounting::flush()
{
    static const QStringList columns = {QStringLiteral("ID_LANCAMENTO_CONTABIL"),
                                        QStringLiteral("CODIGO_EMPRESA"),
                                        QStringLiteral("DATA_LANCAMENTO"),
                                        QStringLiteral("CODIGO_CONTA_CONTABIL"),
                                        QStringLiteral("CODIGO_OBJETO_CUSTO"),
                                        QStringLiteral("DEBITO_CREDITO"),
                                        QStringLiteral("VALOR"),
                                        QStringLiteral("HISTORICO"),
                                        QStringLiteral("ESPECIE"),
                                        QStringLiteral("DOCUMENTO"),
                                        QStringLiteral("ANO_REQUISICAO"),
                                        QStringLiteral("NUMERO_REQUISICAO"),
                                        QStringLiteral("ID_LANCAMENTO_ESTORNADO"),
                                        QStringLiteral("USUARIO"),
                                        QStringLiteral("DATA_CADASTRO")};
    // A run that has a refused posting is undone whole: what it would write is not worth sending.
    if (m_inconsistencies.isEmpty())
        m_conn.insertRowsNative(stockwrites::target(m_conn, QStringLiteral("VORTA_FIS.LANCAMENTO_CONTABIL")), columns,
                                m_rows);
    // Emptied in both cases, so a second flush() cannot send the same legs again.
    m_rows.clear();
}

void Accounting::finish()
{
    flush();
    if (m_inconsistencies.isEmpty())
        return;
    // Stored before the throw, because m_inconsistencies goes away with this object.
    m_conn.setSessionValue(kPending, m_inconsistencies);
    const QString first = m_inconsistencies.front().toList().value(5).toString();
    // The count is of faults, not legs: one leg with an inactive account and a zero value counts
    // 2.
    throw db::SqlError::oracle(
        kCtbOnlineError,
        QStringLiteral("CTB_ONLINE - Contabilização on-line não realizada: %1 inconsistência(s) encontrada(s). %2")
            .arg(m_inconsistencies.size())
            .arg(first));
}

void Accounting::recordInconsistencies(db::Connection& conn)
{
    // Clearing first makes a repeated call replace the rows instead of doubling them; the
    // session's list itself is kept.
    conn.execNative(QStringLiteral("DELETE FROM temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\""));
    for (const QVariant& row : conn.sessionValue(kPending).toList())
        conn.execNative(QStringLiteral("INSERT INTO temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                                       "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                        row.toList());
}

void Accounting::resetInconsistencies(db::Connection& conn)
{
    // An invalid QVariant converts to an empty list, so recordInconsistencies() then just leaves
    // the table empty.
    conn.setSessionValue(kPending, QVariant());
}

}   // namespace vorta::server
