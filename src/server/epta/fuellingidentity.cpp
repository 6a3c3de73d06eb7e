/*
 * Decides when two import lines hold the same fuelling, once in SQL across imports and once as an
 * in-memory key that can be compared and hashed. Both go by the trimmed identification and turn to
 * plate, date and receipt only when it is blank. The two forms share no code, so a change to the
 * rule in one has to be repeated in the other.
 */
#include "fuellingidentity.h"

#include "platform/db/connection.h"
#include "server/engine/values.h"

namespace vorta::server {

std::vector<QVariantList> sameFuellingElsewhere(db::Connection& conn, qint64 importId, const QString& otherCondition,
                                                bool byIdentification, bool byReceipt)
{
    // A branch or station left blank in both lines is the same one. The identification is found
    // through the index on (company, trimmed identification), the receipt through the one on
    // (plate, date).
    const QString sameFuelling = QStringLiteral(
        "SELECT L.ID_IMPORTACAO_DADOS_EPTA_ITEM, O.ID_IMPORTACAO_DADOS_EPTA, O.ID_IMPORTACAO_DADOS_EPTA_ITEM, H.SITUACAO "
        "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" L "
        "  CROSS JOIN \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" O "   // the import's lines lead
        "  JOIN \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" H ON H.ID_IMPORTACAO_DADOS_EPTA = O.ID_IMPORTACAO_DADOS_EPTA "
        " WHERE L.ID_IMPORTACAO_DADOS_EPTA = ?1 AND %1 "
        "   AND O.ID_IMPORTACAO_DADOS_EPTA <> L.ID_IMPORTACAO_DADOS_EPTA %2 "
        " ORDER BY L.ID_IMPORTACAO_DADOS_EPTA_ITEM, O.ID_IMPORTACAO_DADOS_EPTA_ITEM");
    // COALESCE to -1 lets two blank branches or stations match, since NULL = NULL is not true in
    // SQL. The company has no such fallback, so a line without one finds nothing here.
    const QString identified = QStringLiteral(
        "COALESCE(trim(L.IDENTIFICADOR_CUSTOMIZADO), '') <> '' "
        "AND O.CODIGO_EMPRESA = L.CODIGO_EMPRESA AND trim(O.IDENTIFICADOR_CUSTOMIZADO) = trim(L.IDENTIFICADOR_CUSTOMIZADO) "
        "AND COALESCE(O.CODIGO_FILIAL, -1) = COALESCE(L.CODIGO_FILIAL, -1) "
        "AND COALESCE(O.NUMERO_POSTO, -1) = COALESCE(L.NUMERO_POSTO, -1)");
    // Both sides must lack an identification, so an identified line never pairs with an
    // unidentified one and no line gets rows from both searches.
    const QString receipt = QStringLiteral(
        "COALESCE(trim(L.IDENTIFICADOR_CUSTOMIZADO), '') = '' AND COALESCE(trim(O.IDENTIFICADOR_CUSTOMIZADO), '') = '' "
        "AND COALESCE(trim(L.IDENTIFICACAO_VEICULO), '') <> '' "
        "AND O.IDENTIFICACAO_VEICULO = L.IDENTIFICACAO_VEICULO AND O.DATA_ABASTECIMENTO = L.DATA_ABASTECIMENTO "
        "AND COALESCE(trim(O.NUMERO_CUPOM), '') = COALESCE(trim(L.NUMERO_CUPOM), '')");
    const QString narrow = otherCondition.isEmpty() ? QString() : QStringLiteral("AND ") + otherCondition;
    std::vector<QVariantList> rows;
    for (const auto& [wanted, condition] : {std::pair{byIdentification, identified}, std::pair{byReceipt, receipt}}) {
        if (!wanted)
            continue;
        auto found = conn.queryNative(sameFuelling.arg(condition, narrow), {importId});
        // The line key order holds within each search, not over the joined result: receipt rows
        // follow all the identified ones.
        rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return rows;
}

std::optional<FuellingKey> fuellingKey(const QVariant& company, const QVariant& branch, const QVariant& station,
                                       const QVariant& identification, const QVariant& plate, const QVariant& date,
                                       const QVariant& receipt)
{
    const auto number = [](const QVariant& v) { return values::number(v).value_or(-1); };
    FuellingKey k;
    k.text = identification.toString().trimmed();
    // Date and receipt keep their defaults here, so lines with one identification but different
    // dates give equal keys.
    if (!k.text.isEmpty()) {
        k.company = number(company);
        k.branch = number(branch);
        k.station = number(station);
        return k;
    }
    k.text = plate.toString().trimmed();
    if (k.text.isEmpty())
        return std::nullopt;
    // The flag keeps a plate from equalling an identification with the same text. Company, branch
    // and station stay -1, so they do not tell receipt keys apart.
    k.byReceipt = true;
    k.date = number(date);
    k.receipt = receipt.toString().trimmed();
    return k;
}

}   // namespace vorta::server
