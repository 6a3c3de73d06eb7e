#pragma once
// VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA: processing and undo of an EPTA fuel-supply import.
//
// PROCESSAR_IMPORTACAO(id), for an import in situation 'I': every line becomes a stock requisition of
// the movement type of VORTA_FRO.PARAMETRO_EPTA (numbered per year of the fuelling; year and number are
// written back to the line) with one item: the material of the line's plate parameter, which must be
// the product mapping's material. The requisition is charged to the plate parameter's vehicle, or to
// its replacement vehicle when PLACA_PARA is set, and to its cost object. The stock balance of the
// import's company goes down by the quantity (a balance never goes negative) with a movement 'S', and
// the value of the fuelling is debited to the plate's ledger account through the online accounting.
//
// DESFAZER_IMPORTACAO(id), for an import in situation 'R': each requisition of its lines is cancelled
// (kept with SITUACAO 'C'), its quantity returns to stock with a movement 'E', its ledger entries are
// reversed by opposite entries, and the line's year and number are cleared.
//
// Processing refuses an import holding one fuelling (see fuellingidentity.h) on more than one line, or a
// fuelling another import has already charged (ORA-20012): it would be charged twice. Refusals name a
// line by its import and its number in the file ("Importação 12, linha 3 (identificação ...)").
//
// Each call is all or nothing and sets the import's SITUACAO ('R' after processing, 'C' after undo)
// in the same unit of work as its requisitions, stock and ledger. Refusals and failures are
// ORA-20001..20011 in Portuguese; an accounting refusal is the CTB_ONLINE error of Accounting.

#include <QString>
#include <QVariant>

#include <functional>
#include <set>
#include <vector>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

class Accounting;
class Decimal;

/// The savepoint of a package routine run inside its caller's transaction (the caller's block, the
/// host's explicit transaction): a routine that fails undoes only its own work there.
inline const QString kRoutineSavepoint = QStringLiteral("VORTA_SERVER_ROUTINE");

/// The caption of an import's situation: "Pendente", "Importado", "Processado", "Cancelado".
QString importSituationCaption(const QString& letter);

class EptaProcessing {
public:
    explicit EptaProcessing(db::Connection& conn);

    void process(const QVariant& importId);
    void undo(const QVariant& importId);

    static void registerPackage(db::Connection& conn);

private:
    struct Header {
        qint64 id = 0;
        qint64 company = 0;
    };
    struct Run;
    struct Stock;
    struct Charge;
    struct Reversal;

    Header header(const QVariant& importId, const QString& expected, const QString& refusal);
    qint64 movementType();
    void setSituation(qint64 importId, const QString& situation);
    /// Calls fn for each line of the import in key order, read a slice at a time; with onlyProcessed,
    /// those that carry a requisition number. beforeSlice (when given) hears the first and last key of
    /// each slice before its lines.
    void forEachLine(qint64 importId, bool onlyProcessed, const std::function<void(const QVariantList&)>& fn,
                     const std::function<void(const QVariant&, const QVariant&)>& beforeSlice = {});
    void readRequisitions(Run& run, const QVariant& firstLine, const QVariant& lastLine);
    void findChargedElsewhere(qint64 importId, Run& run);
    /// Checks a line and keeps what its requisition will hold; nothing is written yet.
    void prepareCharge(const QVariantList& line, const Header& header, Run& run);
    /// Refuses a line that may not be charged (charged already, here or elsewhere, invalid, of another
    /// company, without a quantity); gives its quantity.
    Decimal checkChargeable(const QVariantList& line, const Header& header, Run& run);
    /// Fills the material, vehicle, account and cost object the line's plate and product are charged
    /// to, refusing what is not parameterized or registered.
    void findChargedMaterial(const QVariantList& line, Run& run, Charge& charge);
    /// Writes a line's requisition, stock movement, ledger entry and number.
    void writeCharge(const Charge& charge, const Header& header, qint64 movementType, Run& run, Accounting& accounting);
    /// Reads what undoing a processed line reverses; nothing is written yet.
    void prepareReversal(const QVariantList& line, Run& run);
    void writeReversal(const Reversal& reversal, Run& run, Accounting& accounting);
    /// Writes the rows the run holds (requisitions, items, movements, ledger entries).
    void flushWrites(Run& run, Accounting& accounting);
    /// Locks the years' requisition numbers, in order, and reads each year's next one.
    void takeNumbers(Run& run, const std::set<qint64>& years);
    /// The next number of a year's requisitions.
    qint64 nextRequisition(Run& run, qint64 year);
    /// Locks a company's balances of these materials, in material order, and reads them.
    void lockStock(Run& run, qint64 company, const std::set<qint64>& materials);
    void moveStock(Run& run, qint64 company, qint64 material, char direction, const Decimal& quantity,
                   const Decimal& value, double date, qint64 movementType, qint64 year, qint64 number,
                   const QString& history);
    /// The balance the run keeps for a company's material, locked and read on first use.
    Stock& stockOf(Run& run, qint64 company, qint64 material);
    void storeStock(qint64 company, qint64 material, const Stock& stock);
    /// Writes the balances the run changed.
    void writeStock(Run& run);

    db::Connection& m_conn;
};

}   // namespace vorta::server
