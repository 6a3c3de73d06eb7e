#pragma once
// The online accounting of stock requisitions: each posting is checked against the ledger (account
// exists, is active, is an analytic account of the company or of its head company, has the cost object
// it demands, which must be active) and written as one leg of VORTA_FIS.LANCAMENTO_CONTABIL.
//
// An Accounting serves one run of a server routine, which holds the write lock throughout: each
// account and cost object is read once per run, and every entry is registered (DATA_CADASTRO) at the
// moment the run began.
//
// A refused posting writes nothing and is kept as an inconsistency. finish() then raises the error
// whose text contains CTB_ONLINE; the inconsistencies of that last failed run stay in the session
// until GRAVA_INCONSISTENCIA copies them into VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO and
// ZERA_INCONSISTENCIA forgets them.

#include "decimal.h"
#include "server_global.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

class VORTA_SERVER_EXPORT Accounting {
public:
    struct Posting {
        qint64 sourceKey = 0;   ///< the record the posting comes from (CHAVE of an inconsistency)
        double date = 0;   ///< day count
        qint64 account = 0;
        std::optional<qint64> costObject;
        char side = 'D';   ///< 'D' debit, 'C' credit
        Decimal value;   ///< to the cent
        QString history;
        QString kind;   ///< ESPECIE
        QString document;   ///< DOCUMENTO
        std::optional<qint64> requisitionYear;
        std::optional<qint64> requisitionNumber;
        std::optional<qint64> reverses;   ///< the entry a cancellation reverses
    };

    /// Starts a run for a company; the inconsistencies of an earlier run are forgotten.
    Accounting(db::Connection& conn, qint64 company);

    /// Checks one leg and keeps it to be written; a refused leg is recorded instead. Returns whether it
    /// was taken.
    bool post(const Posting& posting);
    /// Writes the legs taken so far (all at once; a server takes them as one COPY).
    void flush();
    /// Writes what is left, then raises the CTB_ONLINE error (ORA-20900) when some posting of the run
    /// was refused.
    void finish();

    /// GRAVA_INCONSISTENCIA: the session's recorded inconsistencies into the session's table.
    static void recordInconsistencies(db::Connection& conn);
    /// ZERA_INCONSISTENCIA: forgets the session's recorded inconsistencies.
    static void resetInconsistencies(db::Connection& conn);

private:
    QStringList check(const Posting& posting);

    db::Connection& m_conn;
    qint64 m_company;
    QVariantList m_inconsistencies;
    std::vector<QVariantList> m_rows;   ///< legs taken and not written yet
    double m_now;
    QHash<qint64, std::optional<QVariantList>> m_accounts;   ///< the columns check() reads
    QHash<qint64, std::optional<QVariantList>> m_costObjects;   ///< DESCRICAO, ATIVO
};

}   // namespace vorta::server
