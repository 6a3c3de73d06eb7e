/*
 * Holds the tables that tie dataset columns to payload keys and turns them into five
 * heap-allocated lists behind global pointers. Each build() overload walks one kind of table and
 * makes a fresh entry per row, which the list then owns. The pointers are set by
 * initializeMappingLists() and cleared by finalizeMappingLists(), so no list or entry pointer may
 * be kept past the latter. Nothing here locks, so neither call may overlap with use of the lists
 * on another thread.
 */
#include "udedadosparajson.h"

namespace vorta::services {

MappingList* ListaCamposTitulo = nullptr;
MappingList* ListaCamposImpressao = nullptr;
MappingList* ListaCamposCedente = nullptr;
MappingList* ListaCamposConta = nullptr;
MappingList* ListaCamposConvenio = nullptr;

TDeDadosParaJSON::TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet),
      FNomeColunaAPI(ANomeColunaAPI),
      FTipoDoCampoJSON(ATipoDoCampoJSon)
{
}

MappingList::~MappingList()
{
    // After an earlier freeEntries() the entries are already null, and this pass deletes nothing.
    freeEntries();
}

void MappingList::add(const QString& key, TDeDadosParaJSON* entry)
{
    // Keys are not checked for duplicates; a repeated key becomes a further item.
    m_items.append(Item{key, entry});
}

int MappingList::indexOf(const QString& key) const
{
    // Exact, case-sensitive scan from the front. When a key repeats, the first item answers for it
    // and later ones are reached only by index.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return i;
    return -1;
}

TDeDadosParaJSON* MappingList::find(const QString& key) const
{
    // A null result has two meanings: the key is absent, or its entry has been freed while the key
    // stayed in the list.
    const int i = indexOf(key);
    return i < 0 ? nullptr : m_items[i].entry;
}

void MappingList::freeEntries(const EntryDeleter& deleter)
{
    for (auto& item : m_items) {
        TDeDadosParaJSON* doomed = item.entry;
        // Cleared before the deletion is tried, so an entry whose deletion throws is not freed
        // again by a later pass or by the destructor. On such a later pass a custom deleter is
        // called with null.
        item.entry = nullptr;
        try {
            if (deleter)
                deleter(doomed);
            else
                delete doomed;
        } catch (...) {
            // One entry that fails to go must not keep the others.
        }
    }
}

namespace {

// A row that leaves out the kind gets tpString: the VALOR row names tpMoney and is money, while
// the DATA_VENCIMENTO row gives two values and is a string.
struct Mapping {
    const char* column;   // dataset column, also the item key
    const char* apiKey;
    TJSONTipoCampo kind = tpString;
};

// The boleto payload: items with an empty column name payload keys that no column feeds.
constexpr Mapping kTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento"},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero"},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV"},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero"},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco"},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ"},
    {"EMAIL_FINANCEIRO", "SacadoEmail"},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero"},
    {"BAIRRO", "SacadoEnderecoBairro"},
    {"CEP", "SacadoEnderecoCep"},
    {"CIDADE", "SacadoEnderecoCidade"},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento"},
    {"ENDERECO", "SacadoEnderecoLogradouro"},
    {"SacadoEnderecoPais", "SacadoEnderecoPais"},
    {"UF", "SacadoEnderecoUf"},
    {"NOME_CLIENTE", "SacadoNome"},
    {"SacadoTelefone", "SacadoTelefone"},
    {"SacadoCelular", "SacadoCelular"},
    {"DATA_EMISSAO", "TituloDataEmissao"},
    {"DATA_VENCIMENTO", "TituloDataVencimento"},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero"},
    {"NUMERO_TITULO", "TituloNumeroDocumento"},
    {"VALOR", "TituloValor", tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite"},
    {"TituloDocEspecie", "TituloDocEspecie"},
    {"", "TituloCodDesconto"},
    {"DATA_DESCONTO", "TituloDataDesconto"},
    {"DESCONTO", "TituloValorDescontoTaxa"},
    {"", "TituloCodDesconto2"},
    {"", "TituloDataDesconto2"},
    {"", "TituloValorDescontoTaxa2"},
    {"", "TituloCodigoJuros"},
    {"", "TituloDataJuros"},
    {"", "TituloValorJuros"},
    {"TituloCodigoMulta", "TituloCodigoMulta"},
    {"TituloDataMulta", "TituloDataMulta"},
    {"MULTA", "TituloValorMultaTaxa"},
    {"TituloCodProtesto", "TituloCodProtesto"},
    {"DIAS_PROTESTO", "TituloPrazoProtesto"},
    {"", "TituloCodBaixaDevolucao"},
    {"", "TituloPrazoBaixa"},
    {"", "TituloSacadorAvalista"},
    {"", "TituloSacadorAvalistaEndereco"},
    {"", "TituloSacadorAvalistaCidade"},
    {"", "TituloSacadorAvalistaCEP"},
    {"", "TituloSacadorAvalistaUF"},
    {"", "TituloInscricaoSacadorAvalista"},
    {"", "TituloEmissaoBoleto"},
    {"", "TituloCategoria"},
    {"", "TituloPostagemBoleto"},
    {"", "TituloCodEmissaoBloqueto"},
    {"", "TituloOutrosAcrescimos"},
    {"", "TituloInformacoesAdicionais"},
    {"", "TituloInstrucoes"},
    {"", "TituloParcela"},
    {"", "TituloVariacaoCarteira"},
    {"", "TituloCodigoReferencia"},
    {"", "TituloTipoCobranca"},
};

constexpr Mapping kImpressao[] = {
    {"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger},
};

// Key-only lists: the item key is the payload key; the entry carries only the kind.
struct Key {
    // Entries built from these rows have empty column and API names, so code walking such a list
    // must take the payload name from key(index), not from NomeColunaAPI().
    const char* key;
    TJSONTipoCampo kind = tpString;
};

constexpr Key kCedente[] = {
    {"CedenteRazaoSocial"},        {"CedenteNomeFantasia"},   {"CedenteCPFCNPJ"},
    {"CedenteEnderecoLogradouro"}, {"CedenteEnderecoNumero"}, {"CedenteEnderecoComplemento"},
    {"CedenteEnderecoBairro"},     {"CedenteEnderecoCEP"},    {"CedenteEnderecoCidadeIBGE"},
    {"CedenteTelefone"},           {"CedenteEmail"},
};

constexpr Key kConta[] = {
    {"ContaCodigoBanco"},
    {"ContaAgencia"},
    {"ContaAgenciaDV"},
    {"ContaNumero"},
    {"ContaNumeroDV"},
    {"ContaTipo"},
    {"ContaCodigoBeneficiario"},
    {"ContaCodigoEmpresa"},
    {"ContaValidacaoAtiva", tpBoolean},
    {"ContaImpressaoAtualizada", tpBoolean},
};

constexpr Key kConvenio[] = {
    {"ConvenioNumero"},
    {"ConvenioDescricao"},
    {"ConvenioCarteira"},
    {"ConvenioEspecie"},
    {"ConvenioPadraoCNAB"},
    {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa"},
    {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},
    {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId"},
    {"ConvenioApiKey"},
    {"ConvenioApiSecret"},
    {"ConvenioEstacao"},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// N is deduced from the table, so a new row needs no count changed, and the row type picks the
// overload. Text is read as Latin-1, so a UTF-8 accented letter in a table would come out as two
// characters.
template <std::size_t N> MappingList* build(const Mapping (&rows)[N])
{
    auto* list = new MappingList;
    for (const auto& r : rows) {
        const QString column = QString::fromLatin1(r.column);
        // The column is stored twice, as item key and inside the entry. Calling
        // SetNomeColunaDataSet() later changes only the entry; find() still goes by the old key.
        list->add(column, new TDeDadosParaJSON(column, QString::fromLatin1(r.apiKey), r.kind));
    }
    return list;
}

template <std::size_t N> MappingList* build(const Key (&rows)[N])
{
    auto* list = new MappingList;
    for (const auto& r : rows)
        list->add(QString::fromLatin1(r.key), new TDeDadosParaJSON(QString(), QString(), r.kind));
    return list;
}

// Takes the pointer by reference so that the global itself is cleared. It is nulled before the
// list is deleted, so it does not point at a destroyed list, and a second call stops at the null
// check.
void release(MappingList*& list)
{
    if (!list)
        return;
    list->freeEntries();
    MappingList* doomed = list;
    list = nullptr;
    delete doomed;
}

}   // namespace

void initializeMappingLists()
{
    // The first list stands for all five. If a later build throws, registerServices() finalizes
    // the set, which resets this pointer too and lets a retry start from the beginning.
    if (ListaCamposTitulo)
        return;
    ListaCamposTitulo = build(kTitulo);
    ListaCamposImpressao = build(kImpressao);
    ListaCamposCedente = build(kCedente);
    ListaCamposConta = build(kConta);
    ListaCamposConvenio = build(kConvenio);
}

void finalizeMappingLists()
{
    release(ListaCamposTitulo);
    release(ListaCamposImpressao);
    release(ListaCamposCedente);
    release(ListaCamposConta);
    release(ListaCamposConvenio);
}

}   // namespace vorta::services
