/*
 * Tests the lists that map dataset columns to JSON payload keys, and the shared boolean and null
 * values. Both live in globals that must be initialized before use and finalized afterwards, which
 * the JsonHelpers fixture does around each of its tests. Two tests do without the fixture: one
 * builds a list of its own, the other needs the shared values to be unloaded when it starts.
 */
#include <udedadosparajson.h>
#include <ujson.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>

using namespace vorta::services;

namespace {

class JsonHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        initializeMappingLists();
        initializeJsonValues();
    }
    // Runs after a failed assertion too, so the next test starts with nothing loaded.
    // SharedInstancesExistOnlyBetweenLoadAndUnload depends on that.
    void TearDown() override
    {
        finalizeMappingLists();
        finalizeJsonValues();
    }
};

TEST_F(JsonHelpers, BoletoListMapsColumnsToPayloadKeys)
{
    const MappingList& list = *ListaCamposTitulo;
    ASSERT_EQ(list.count(), 58);
    // Counts the entries with no dataset column. An empty key may occur many times, here 26 of 58,
    // so those entries can be told apart only by index.
    int emptyKeys = 0;
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list.key(i).toStdString());
        EXPECT_EQ(list.key(i), list.entry(i)->NomeColunaDataSet());
        EXPECT_FALSE(list.entry(i)->NomeColunaAPI().isEmpty());
        emptyKeys += list.key(i).isEmpty();
    }
    EXPECT_EQ(emptyKeys, 26);
    const TDeDadosParaJSON* valor = list.find("VALOR");
    ASSERT_NE(valor, nullptr);
    EXPECT_EQ(valor->NomeColunaAPI(), "TituloValor");
    EXPECT_EQ(valor->TipoDoCampoJSON(), tpMoney);
    // Spot checks at both ends and in the middle pin the order of the list, which matters for the
    // entries without a key.
    EXPECT_EQ(list.entry(0)->NomeColunaAPI(), "TituloLocalPagamento");
    EXPECT_EQ(list.entry(57)->NomeColunaAPI(), "TituloTipoCobranca");
    EXPECT_EQ(list.entry(25)->NomeColunaAPI(), "TituloCodDesconto");
    EXPECT_EQ(list.entry(33)->NomeColunaAPI(), "TituloValorJuros");
    for (int i = 0; i < list.count(); ++i)
        if (list.key(i) != "VALOR") {
            EXPECT_EQ(list.entry(i)->TipoDoCampoJSON(), tpString);
        }
}

TEST_F(JsonHelpers, OtherListsCarryKeysAndKinds)
{
    struct Case {
        MappingList* list;
        int count;
        const char* key;
        TJSONTipoCampo kind;
    };
    // Built inside the test because the rows copy the global list pointers, which are set only
    // once SetUp has run. A list appears in several rows to cover more than one kind.
    const Case cases[] = {
        {ListaCamposImpressao, 1, "TIPO_IMPRESSAO_PLUGBOLETO", tpInteger},
        {ListaCamposCedente, 11, "CedenteEmail", tpString},
        {ListaCamposConta, 10, "ContaImpressaoAtualizada", tpBoolean},
        {ListaCamposConta, 10, "ContaCodigoEmpresa", tpString},
        {ListaCamposConvenio, 15, "Conta", tpInteger},
        {ListaCamposConvenio, 15, "ConvenioNossoNumeroBanco", tpBoolean},
        {ListaCamposConvenio, 15, "ConvenioNumeroRemessa", tpString},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(c.list, nullptr);
        EXPECT_EQ(c.list->count(), c.count);
        const TDeDadosParaJSON* entry = c.list->find(c.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->TipoDoCampoJSON(), c.kind);
    }
    EXPECT_EQ(ListaCamposImpressao->entry(0)->NomeColunaAPI(), "TipoImpressao");
    // In these three lists the name exists only as the list key and both column names stay empty,
    // whereas in ListaCamposTitulo the key repeats the dataset column.
    for (MappingList* keyOnly : {ListaCamposCedente, ListaCamposConta, ListaCamposConvenio}) {
        for (int i = 0; i < keyOnly->count(); ++i) {
            EXPECT_TRUE(keyOnly->entry(i)->NomeColunaDataSet().isEmpty());
            EXPECT_TRUE(keyOnly->entry(i)->NomeColunaAPI().isEmpty());
        }
    }
}

TEST_F(JsonHelpers, FinalizingFreesAndClearsEveryList)
{
    finalizeMappingLists();
    for (MappingList* list :
         {ListaCamposTitulo, ListaCamposImpressao, ListaCamposCedente, ListaCamposConta, ListaCamposConvenio})
        EXPECT_EQ(list, nullptr);
    finalizeMappingLists();   // nothing left: harmless
    // Shows that the lists can be built again after finalizing; TearDown then frees this second
    // set.
    initializeMappingLists();
    EXPECT_EQ(ListaCamposTitulo->count(), 58);
}

TEST(MappingList, AFailureFreeingOneEntryDoesNotStopTheNext)
{
    MappingList list;
    for (const char* key : {"a", "b", "c"})
        list.add(key, new TDeDadosParaJSON(key, key, tpString));
    QStringList freed;
    // The callback owns the entry it receives and must delete it. An exception from it is absorbed
    // by freeEntries, so "c" is still visited after "b" throws.
    list.freeEntries([&](TDeDadosParaJSON* entry) {
        // Copied first, because the entry no longer exists when the name is recorded and compared.
        const QString name = entry->NomeColunaDataSet();
        delete entry;
        freed << name;
        if (name == "b")
            throw std::runtime_error("cannot free");
    });
    EXPECT_EQ(freed, QStringList({"a", "b", "c"}));
    // The slot is cleared even though its callback threw; "b" was already deleted, so a kept
    // pointer would dangle. Slots are emptied, not removed, hence the count of 3.
    EXPECT_EQ(list.entry(1), nullptr);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(JsonHelpers, BooleanValuesAreShared)
{
    Boolean_* t = Boolean_::valueOf(true);
    EXPECT_EQ(Boolean_::valueOf(true), t);
    EXPECT_EQ(t, Boolean_::TRUE_());
    EXPECT_EQ(Boolean_::valueOf(false), Boolean_::FALSE_());
    EXPECT_NE(Boolean_::TRUE_(), Boolean_::FALSE_());
    EXPECT_EQ(Boolean_::FALSE_()->toString(), "false");

    // A clone is a separate object with the same text, so it does not count as equal to the shared
    // value. Compare values obtained from valueOf.
    const auto clone = t->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), t);
    EXPECT_EQ(clone->toString(), "true");
    EXPECT_FALSE(t->equals(clone.get()));   // equality is identity
    EXPECT_TRUE(t->equals(t));
    EXPECT_EQ(t->hash(), Boolean_::valueOf(true)->hash());
}

TEST_F(JsonHelpers, NullEqualsAbsentAndNullOnly)
{
    NULL_* null = NULL_::instance();
    // A second instance shows that null values compare by type, unlike Boolean_, where identity
    // decides.
    NULL_ another;
    EXPECT_TRUE(null->equals(nullptr));
    EXPECT_TRUE(null->equals(&another));
    EXPECT_FALSE(null->equals(Boolean_::FALSE_()));
    EXPECT_FALSE(Boolean_::FALSE_()->equals(null));
    EXPECT_EQ(null->toString(), "null");
    EXPECT_TRUE(null->instanceOf(&another));
    // A null pointer equals the null value but is not an instance of its class.
    EXPECT_FALSE(null->instanceOf(nullptr));
}

TEST_F(JsonHelpers, AbstractValueCannotBeCloned)
{
    TZAbstractObject value;
    // Uses try and catch instead of EXPECT_THROW because the message is checked as well.
    try {
        value.Clone();
        FAIL() << "Clone of an abstract value must raise";
    } catch (const NotImplmentedFeature& e) {
        EXPECT_EQ(e.message(), "Rotina Não Implementada");
    }
    EXPECT_TRUE(QRegularExpression("^TZAbstractObject <[0-9A-F]{8,16}>$").match(value.toString()).hasMatch());
    // The hash is the address cut to its low 32 bits: 0x7FFE12345678 would give 0x12345678. It can
    // differ from run to run, and distinct objects may share one.
    EXPECT_EQ(value.hash(), qint32(quintptr(&value)));
}

TEST(JsonValues, SharedInstancesExistOnlyBetweenLoadAndUnload)
{
    // Must come before the load: without shared instances, access throws and does not create them
    // on demand.
    EXPECT_THROW(Boolean_::valueOf(true), std::logic_error);
    initializeJsonValues();
    EXPECT_NO_THROW(NULL_::instance());
    finalizeJsonValues();
    EXPECT_THROW(NULL_::instance(), std::logic_error);
    EXPECT_THROW(Boolean_::FALSE_(), std::logic_error);
}

}   // namespace
