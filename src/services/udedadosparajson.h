#pragma once

// Mapping of dataset columns to the keys of the boleto service's JSON payloads: the mapping entry
// and the five module-wide mapping lists, built at load and freed at unload. No routine here builds
// JSON text; the lists are data for such a routine.

#include <QList>
#include <QString>

#include <functional>

namespace vorta::services {

// The JSON kind of a mapped value.
enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon);
    virtual ~TDeDadosParaJSON() = default;

    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetNomeColunaDataSet(const QString& value) { FNomeColunaDataSet = value; }
    void SetNomeColunaAPI(const QString& value) { FNomeColunaAPI = value; }
    void SetTipoDoCampoJSON(TJSONTipoCampo value) { FTipoDoCampoJSON = value; }

private:
    QString FNomeColunaDataSet;   // empty when no column is mapped
    QString FNomeColunaAPI;   // empty in the key-only lists
    TJSONTipoCampo FTipoDoCampoJSON;
};

// A string list whose items carry an owned mapping entry.
class MappingList {
public:
    using EntryDeleter = std::function<void(TDeDadosParaJSON*)>;

    MappingList() = default;
    MappingList(const MappingList&) = delete;
    MappingList& operator=(const MappingList&) = delete;
    ~MappingList();

    void add(const QString& key, TDeDadosParaJSON* entry);   // takes ownership
    int count() const { return int(m_items.size()); }
    const QString& key(int index) const { return m_items.at(index).key; }
    TDeDadosParaJSON* entry(int index) const { return m_items.at(index).entry; }
    int indexOf(const QString& key) const;   // -1 when absent
    TDeDadosParaJSON* find(const QString& key) const;

    // Frees every entry in index order; a failure while freeing one entry is ignored so that the
    // next is still freed. The list keeps its keys, without entries.
    void freeEntries(const EntryDeleter& deleter = {});

private:
    struct Item {
        QString key;
        TDeDadosParaJSON* entry;
    };
    QList<Item> m_items;
};

// The five mapping lists; null before initialization and after finalization.
extern MappingList* ListaCamposTitulo;   // the boleto payload
extern MappingList* ListaCamposImpressao;   // the print-type payload
extern MappingList* ListaCamposCedente;   // the beneficiary payload (keys only)
extern MappingList* ListaCamposConta;   // the account payload (keys only)
extern MappingList* ListaCamposConvenio;   // the agreement payload (keys only)

// Creates the five lists in the order above, each filled before the next; no effect when they exist.
void initializeMappingLists();
// Frees the five lists in the same order (entries first, failures swallowed one entry at a time).
void finalizeMappingLists();

}   // namespace vorta::services
