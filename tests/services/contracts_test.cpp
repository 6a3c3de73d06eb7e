/*
 * Compares the types held by the process-wide RemotableTypeRegistry with tables of expected
 * values: counts, XML names, registration order, members, item names and enumeration values. Tests
 * look types up by module and name and then often compare them by address, since parents and
 * element types point back at registered types. A second fixture builds object trees from these
 * types and records each free through an observer, which pins the order of destruction. That
 * observer is global, so it has to be cleared after each test.
 */
#include "registeredservices.h"

#include <remotable.h>
#include <remotabletyperegistry.h>
#include <xsdatetime.h>

#include <QSet>

#include <map>
#include <memory>

using namespace vorta::soap;

namespace {

// Shared look-ups that throw when a name is missing. A misspelt or unregistered type therefore
// fails its test with a readable message instead of dereferencing null.
class Contracts : public RegisteredServices {
protected:
    static RemotableTypeRegistry& registry() { return RemotableTypeRegistry::instance(); }
    // Returns the registered object itself and no copy, which is what allows the address
    // comparisons of parents and element types below.
    static const TypeInfo& type(const char* module, const char* name)
    {
        const auto* reg = registry().find(QString::fromLatin1(module), QString::fromLatin1(name));
        if (!reg)
            throw std::runtime_error(std::string("not registered: ") + module + "." + name);
        return *reg->type;
    }
    // Names are matched exactly, including case, and a miss throws with the member name.
    static const MemberInfo& member(const TypeInfo& owner, const char* name)
    {
        for (const auto& m : owner.members())
            if (m.name == QLatin1String(name))
                return m;
        throw std::runtime_error(std::string("no member ") + name);
    }
};

TEST_F(Contracts, RegistrationCountsPerModule)
{
    struct Case {
        const char* module;
        int classes, complexTypes, arrays, enumerations, texts;
    };
    // The rows with only zeros matter as well: they hold that those modules register no types.
    const Case cases[] = {
        {"WS_CEP", 1, 1, 1, 0, 0},
        {"WSIntegracaoRavex", 35, 30, 16, 0, 0},
        {"ApisulLog", 88, 44, 19, 0, 0},
        {"WSCargas", 468, 234, 89, 91, 0},
        {"WSNFe", 174, 87, 30, 50, 0},
        {"WSCTe", 238, 119, 49, 62, 0},
        {"WSMDFe", 94, 47, 17, 32, 0},
        {"WS_MDE", 1, 1, 1, 0, 0},
        {"WS_PamCard", 2, 2, 1, 0, 0},
        {"InvoiceCareServices1", 0, 0, 0, 0, 2},
        {"U_AverbacaoSeguroATM", 0, 0, 0, 0, 0},
        {"WSIntegracaoSafeTrace", 0, 0, 0, 0, 0},
        {"U_RoterizacaoVisilogWS", 0, 0, 0, 0, 0},
    };
    int total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        int classes = 0, arrays = 0, enumerations = 0, texts = 0;
        // Several classes may share one XML type, so pairs of namespace and name are collected in
        // a set. WSCargas has 468 classes but only 234 distinct pairs.
        QSet<QPair<QString, QString>> complexTypes;
        for (const auto* reg : registry().registrations(c.module)) {
            const auto xml = registry().xmlTypeName(reg->type);
            // There is no default branch. A type of another kind would go uncounted here and show
            // up as a difference in the registry size below.
            switch (reg->type->kind()) {
            case TypeKind::Class:
                ++classes;
                complexTypes.insert({xml.ns, xml.name});
                break;
            case TypeKind::Array:
                ++arrays;
                break;
            case TypeKind::Enumeration:
                ++enumerations;
                break;
            case TypeKind::Text:
                ++texts;
                break;
            }
        }
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(complexTypes.size(), c.complexTypes);
        EXPECT_EQ(arrays, c.arrays);
        EXPECT_EQ(enumerations, c.enumerations);
        EXPECT_EQ(texts, c.texts);
        total += classes + arrays + enumerations + texts;
    }
    // The sum is classes, arrays, enumerations and texts over the whole table, 1561 in all. It
    // guards the table itself against a mistyped row.
    EXPECT_EQ(total, 1101 + 223 + 235 + 2);
    // Asks for the registrations of all modules at once, so a module that is registered but absent
    // from the table fails here.
    EXPECT_EQ(registry().registrations().size(), total);
    // Modules whose members are all declared: every array member has its item-name entry.
    EXPECT_EQ(registry().externalMemberNames("WS_CEP").size(), 0);
    EXPECT_EQ(registry().externalMemberNames("WS_MDE").size(), 0);
    // The one entry belongs to requestTO.fields, whose item name is checked in
    // ArrayMembersCarryTheirItemNames.
    EXPECT_EQ(registry().externalMemberNames("WS_PamCard").size(), 1);
}

TEST_F(Contracts, XmlTypeNamesOfNumberedClassesAndArrays)
{
    struct Case {
        const char* module;
        const char* name;
        const char* xmlName;
        QString ns;
    };
    // The number at the end of a registered name is local and doesn't reach the XML, nor does it
    // tell the namespace. Pedido7 and Pedido3 are the same XML type, while Pedido5 has the same
    // XML name in another namespace, so both parts are compared.
    const Case cases[] = {
        {"WSCargas", "Pedido7", "Pedido", d("Dominio.ObjetosDeValor.WebService.Carga")},
        {"WSCargas", "Pedido3", "Pedido", d("Dominio.ObjetosDeValor.WebService.Carga")},
        {"WSCargas", "Pedido5", "Pedido", d("Dominio.ObjetosDeValor.WebService.Rest.Unilever")},
        {"WSCargas", "ArrayOfProtocolos2", "ArrayOfProtocolos", d("Dominio.ObjetosDeValor.WebService.Carga")},
        {"WSCargas", "ArrayOfProtocolos", "ArrayOfProtocolos", d("Dominio.ObjetosDeValor.Embarcador.Documentos")},
        {"WSCargas", "ArrayOfPedido", "ArrayOfPedido", d("Dominio.ObjetosDeValor.WebService.Rest.Unilever")},
        {"WSCargas", "ArrayOfPedido2", "ArrayOfPedido", d("Dominio.ObjetosDeValor.WebService.Carga.Resumo")},
        {"WSCargas", "ArrayOfPedido3", "ArrayOfPedido", d("Dominio.ObjetosDeValor.WebService.Carga")},
        {"WSCargas", "ArrayOfPedido4", "ArrayOfPedido",
         d("Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira")},
        {"WSCargas", "UnidadeMedida2", "UnidadeMedida", d("Dominio.Enumeradores")},
        {"WSCargas", "UnidadeMedida3", "UnidadeMedida", d("Dominio.ObjetosDeValor.Embarcador.CTe")},
        {"WSNFe", "UnidadeMedida", "UnidadeMedida", d("Dominio.Enumeradores")},
        {"WSCTe", "CTe2", "CTe", d("Dominio.ObjetosDeValor.WebService.CTe")},
        {"WSCTe", "ArrayOfCTe2", "ArrayOfCTe", d("Dominio.ObjetosDeValor.WebService.CTe")},
        {"WSCargas", "ArrayOfint", "ArrayOfint", A},
        {"WSNFe", "StreamBody", "StreamBody", M},
        {"ApisulLog", "SMPModeloIntegracao2", "SMPModeloIntegracao", d("ApisulLog.Integracao.Modelo")},
        {"ApisulLog", "SMPModeloIntegracao", "SMPModeloIntegracao", d("ApisulLog.Integracao.Modelo")},
        {"WSIntegracaoRavex", "ReturnDataset2", "ReturnDataset", R},
        {"WSIntegracaoRavex", "Retorno", "Retorno", R},
        {"WSIntegracaoRavex", "ArrayOfAnomalia2", "ArrayOfAnomalia", R},
        {"WS_CEP", "CepStructArray", "CepStructArray", "urn:ActionWebService"},
        {"WS_MDE", "NFeStruct", "NFeStruct", "urn:U_SDM"},
        {"WS_PamCard", "responseTO", "responseTO", P},
        {"InvoiceCareServices1", "ObterDadosNFeResult", "ObterDadosNFeResult", T},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + "." + c.name);
        EXPECT_EQ(registry().xmlTypeName(&type(c.module, c.name)), (XmlTypeName{c.xmlName, c.ns}));
    }
}

// Pedido7 and Pedido3 stand for the usual pair: a type class with the members and the external
// name, and an element class that derives from it and adds nothing.
TEST_F(Contracts, TypeClassesCarryTheXmlNameAndComeBeforeTheirElementClasses)
{
    const auto* typeClass = registry().find("WSCargas", "Pedido7");
    const auto* elementClass = registry().find("WSCargas", "Pedido3");
    EXPECT_EQ(typeClass->externalName, "Pedido");
    // The element class has no external name of its own, yet its XML name is still Pedido
    // according to the test above, so that name can't come from this entry.
    EXPECT_TRUE(elementClass->externalName.isEmpty());
    EXPECT_EQ(elementClass->type->parent(), typeClass->type);
    EXPECT_TRUE(elementClass->type->members().isEmpty());
    // The base has to be registered before the class that derives from it.
    EXPECT_LT(typeClass->sequence, elementClass->sequence);
    EXPECT_FALSE(typeClass->scalar);
    EXPECT_EQ(registry().find("WSIntegracaoRavex", "ReturnDataset2")->externalName, "ReturnDataset");
    EXPECT_TRUE(registry().find("WSIntegracaoRavex", "ReturnDataset")->externalName.isEmpty());
    // Here the numbered class carries the external name too, but it has no parent.
    EXPECT_EQ(registry().find("WSIntegracaoRavex", "ReturnDataset2")->type->parent(), nullptr);

    // Per module: arrays, then enumerations, then classes; item names right after their class.
    for (const char* module : {"WSCargas", "ApisulLog", "WSIntegracaoRavex", "WS_PamCard"}) {
        SCOPED_TRACE(module);
        const auto regs = registry().registrations(module);
        // Gives classes rank 4 so that they sort behind the other kinds whatever their
        // enumerator's value. The remaining kinds keep their own value, so the check relies on
        // TypeKind ordering arrays, enumerations and texts upwards and below 4.
        const auto rank = [](const TypeRegistration* r) {
            return r->type->kind() == TypeKind::Class ? 4 : int(r->type->kind());   // arrays, enumerations, texts
        };
        // Comparing neighbours is enough to prove the whole list is sorted. Equal ranks are fine,
        // since many types of one kind follow each other.
        for (int i = 1; i < regs.size(); ++i)
            EXPECT_LE(rank(regs[i - 1]), rank(regs[i]));
        // Types and item names draw from one sequence. If a class had number 10 and the next type
        // 13, its item names would have to be 11 and 12.
        for (const auto* item : registry().externalMemberNames(module)) {
            const auto* owner = registry().find(item->owner);
            EXPECT_GT(item->sequence, owner->sequence);
            for (const auto* reg : regs) {
                // Types registered before the owner say nothing about the item's place, so only
                // later ones are compared.
                if (reg->sequence > owner->sequence) {
                    EXPECT_LT(item->sequence, reg->sequence);   // before the next class
                }
            }
        }
    }
}

// The order of the members is part of the contract, so the full list is compared and not just its
// contents. The inherited part is checked to be empty, which leaves these twenty members as the
// whole request.
TEST_F(Contracts, SmpRequestHasItsMembersInOrder)
{
    const auto& smp = type("ApisulLog", "SMPModeloIntegracao2");
    EXPECT_EQ(smp.parent(), &type("ApisulLog", "BaseModeloIntegracao2"));
    EXPECT_TRUE(smp.parent()->members().isEmpty());
    QStringList names;
    QList<quint32> flags;
    for (const auto& m : smp.members()) {
        names << m.name;
        flags << m.flags;
        // The companion field is derived from the member's name: AnoSMP gives FAnoSMP_Specified.
        EXPECT_EQ(m.specifiedFieldName(), "F" + m.name + "_Specified");
    }
    EXPECT_EQ(names,
              QStringList({"AnoSMP",
                           "CNPJEmbarcador",
                           "CNPJTransportadora",
                           "DataInicioViagem",
                           "DocumentoControle",
                           "IdEmitenteEmbarcador",
                           "IdEmitenteTransportadora",
                           "IdRota",
                           "IdSMP",
                           "IdTipoOperacao",
                           "Manifesto",
                           "Motoristas",
                           "NomeRota",
                           "NomeSolicitante",
                           "NumeroSMP",
                           "Observacao",
                           "Pontos",
                           "Rastreadores",
                           "Status",
                           "Veiculos"}));
    // Position by position the flags of the names above: the first 1 is AnoSMP, the following 5 is
    // CNPJEmbarcador. Inserting a member means changing both lists at the same place.
    EXPECT_EQ(flags, (QList<quint32>{1, 5, 5, 1, 5, 1, 1, 5, 1, 1, 5, 5, 5, 5, 1, 5, 5, 5, 5, 5}));
    EXPECT_EQ(member(smp, "AnoSMP").fieldName(), "FAnoSMP");
    EXPECT_EQ(member(smp, "AnoSMP").type.kind, ValueKind::Int16);
    // Follows the member to its array type and from there to the element type, which must be the
    // registered object itself.
    EXPECT_EQ(member(smp, "Pontos").type.named->element().named, &type("ApisulLog", "SMPPontoModeloIntegracao2"));
}

// Whether a member is stored depends on it having been written and not on its value. Otherwise a
// deliberate zero couldn't be told from a member nobody set.
TEST_F(Contracts, WritingAnoSmpWithZeroMarksItStored)
{
    Remotable smp(type("ApisulLog", "SMPModeloIntegracao2"));
    EXPECT_FALSE(smp.isStored("AnoSMP"));
    EXPECT_FALSE(smp.isStored("NumeroSMP"));
    smp.setValue("AnoSMP", 0);
    EXPECT_TRUE(smp.isSpecified("AnoSMP"));
    EXPECT_TRUE(smp.isStored("AnoSMP"));
    EXPECT_EQ(smp.value("AnoSMP").toInt(), 0);
    // Writing one member must not mark its neighbours.
    EXPECT_FALSE(smp.isStored("NumeroSMP"));
}

// Records the label of each SoapObject as it is freed, so a test can state the exact order in
// which a tree comes down.
class ContractDestruction : public Contracts {
protected:
    void SetUp() override
    {
        // The lambda holds this, so it must not outlive the fixture. The count comes before the
        // index because labels[o] would add an empty entry for an unknown object; such an object
        // is recorded as "?".
        SoapObject::setFreeObserver(
            [this](const SoapObject* o) { freed.push_back(labels.count(o) ? labels[o] : "?"); });
    }
    // Also covers a test that installed its own observer, whose captured locals are gone by now.
    void TearDown() override { SoapObject::setFreeObserver({}); }
    // The caller owns the result: it either hands it to a parent through setObjects or deletes it.
    Remotable* make(const char* name, const std::string& label, const char* module = "ApisulLog")
    {
        auto* r = new Remotable(type(module, name));
        labels[r] = label;
        return r;
    }
    // Keys are only compared, never dereferenced, so they may stay in the map after their object
    // is gone.
    std::map<const SoapObject*, std::string> labels;
    std::vector<std::string> freed;
};

// Arrays go first, in the order of the member list and not in the order they were set: Pontos is
// filled first here, but Motoristas is freed before it. The date-time follows although its member
// is declared earlier, and the request itself comes last.
TEST_F(ContractDestruction, SmpRequestFreesItsArraysThenItsDateTime)
{
    Remotable* smp = make("SMPModeloIntegracao2", "smp");
    smp->setObjects("Pontos",
                    {make("SMPPontoModeloIntegracao2", "ponto0"), make("SMPPontoModeloIntegracao2", "ponto1"),
                     make("SMPPontoModeloIntegracao2", "ponto2")});
    smp->setObjects("Motoristas", {make("MotoristaModeloIntegracao2", "motorista0")});
    smp->setObjects("Veiculos",
                    {make("VeiculoModeloIntegracao", "veiculo0")});   // an element class is a type class too
    // Not a Remotable, so make() can't build it and the label is entered by hand.
    auto* start = new XSDateTime;
    labels[start] = "inicio";
    smp->setObject("DataInicioViagem", start);
    // Replaces the observer from SetUp so that the request can be inspected while it is being
    // destroyed. It reads smp, which works only because each inspected free happens inside the
    // delete below, before the request itself is gone.
    SoapObject::setFreeObserver([&](const SoapObject* o) {
        freed.push_back(labels.count(o) ? labels[o] : "?");
        // An element must be out of reach through its array by the time its free is reported.
        // value() also gives nullptr for an index past the end, so an array already emptied would
        // pass as well.
        if (freed.back() == "ponto1") {
            EXPECT_EQ(smp->objects("Pontos").value(1), nullptr);
        }
        // By the time the date-time goes, the arrays have been emptied and not merely had their
        // elements freed.
        if (freed.back() == "inicio") {
            EXPECT_TRUE(smp->objects("Pontos").isEmpty());
        }
    });
    delete smp;
    EXPECT_EQ(freed,
              (std::vector<std::string>{"motorista0", "ponto0", "ponto1", "ponto2", "veiculo0", "inicio", "smp"}));
}

TEST_F(ContractDestruction, ResultFreesItsOwnMessagesBeforeThoseOfItsBase)
{
    // The class declares no object members itself, so the frees below all come from its base
    // classes.
    EXPECT_FALSE(type("ApisulLog", "RetornoInsereSMP2").hasOwnObjectMembers());
    Remotable* result = make("RetornoInsereSMP2", "result");
    result->setObjects("MensagensErro", {make("RetornoMensagem2", "erro")});
    result->setObjects("MensagensAviso", {make("RetornoMensagem2", "aviso")});
    result->setObjects("MensagensSucesso", {make("RetornoMensagem2", "sucesso")});
    delete result;
    // The messages are set with MensagensErro first, yet it is freed last of the three:
    // destruction goes from the derived level to the base, and MensagensErro sits on
    // RetornoModelo2, as the item-name table shows.
    EXPECT_EQ(freed, (std::vector<std::string>{"aviso", "sucesso", "erro", "result"}));
}

// A member flagged as Reference is shared and not owned: deleting the dataset gives up its share
// but must not destroy the document.
TEST_F(ContractDestruction, DatasetDropsItsSchemaReference)
{
    auto schema = std::make_shared<XmlDocument>("<xs:schema/>");
    labels[schema.get()] = "schema";
    Remotable* dataset = make("ReturnDataset", "dataset", "WSIntegracaoRavex");
    dataset->setDocument("schema", schema);
    EXPECT_EQ(member(dataset->typeInfo(), "schema").flags, MemberFlag::Reference);
    delete dataset;
    // The test still holds the schema here, so only the dataset may have been recorded. The
    // schema's own free comes at the end of the test body, after these checks.
    EXPECT_EQ(freed, std::vector<std::string>{"dataset"});
    // A count of 2 would mean the deleted dataset had leaked its share.
    EXPECT_EQ(schema.use_count(), 1);
}

TEST_F(Contracts, MembersFollowTheirDeclarations)
{
    struct Case {
        const char* module;
        const char* owner;
        const char* member;
        // Compared with the word form of the member's type: a built-in kind such as bool, text or
        // int32, or else the local name of a registered type with its number, such as Carga4.
        const char* type;
        quint32 flags;
    };
    const quint32 none = MemberFlag::NoFlags;
    // Nearly identical wrapper names may lead to different types: the two RetornoOfCarga rows
    // differ only in their suffix, yet one holds Carga4 and the other Carga3.
    const Case cases[] = {
        // result wrappers of the carrier-management services
        {"WSCargas", "RetornoOfboolean2", "Objeto", "bool", 1},
        {"WSCargas", "RetornoOfboolean2", "Mensagem", "text", 5},
        {"WSCargas", "RetornoOfboolean2", "CodigoMensagem", "int32", 1},
        {"WSCargas", "RetornoOfCargaVQbIXuKl2", "Objeto", "Carga4", 5},
        {"WSCargas", "RetornoOfCargapqvO6z3K2", "Objeto", "Carga3", 5},
        {"WSCargas", "RetornoOfArrayOfProtocolosVQbIXuKl2", "Objeto", "ArrayOfProtocolos2", 5},
        {"WSNFe", "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX2", "Objeto", "RetornoSolicitacaoCancelamento", 1},
        {"WSMDFe", "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2", "Objeto", "PaginacaoOfMDFeUBGeyIFJ2", 5},
        {"WSCTe", "PaginacaoOfCTepIzbOyUQ2", "Itens", "ArrayOfCTe2", 5},
        {"WSCTe", "PaginacaoOfint2", "Itens", "ArrayOfint", 5},
        {"WSCTe", "PaginacaoOfint2", "NumeroTotalDeRegistro", "int32", 1},
        // given in full
        {"WSCargas", "BookingPortage2", "Freight", "BookingPortageFreight2", 4},
        {"WSCargas", "BookingContainerDetails2", "EmptyGate", "date-time", none},
        {"WS_CEP", "CepStruct", "cep", "text", none},
        {"WS_MDE", "NFeStruct", "nnf", "int32", none},
        {"WS_PamCard", "requestTO", "context", "text", 9},
        {"WS_PamCard", "requestTO", "fields", "responseTO", 15},
        {"WS_PamCard", "fieldTO", "value", "text", 9},
        {"WSIntegracaoRavex", "Table1", "CDMONIT", "text", 1},
        {"WSIntegracaoRavex", "Table1", "DTULTPOS", "date-time", none},
        {"WSIntegracaoRavex", "Indicadores", "Largada", "decimal", none},
        {"WSIntegracaoRavex", "sgrAdicionarProgramacaoResult", "ReturnDataset", "ReturnDataset", 1},
        {"ApisulLog", "RetornoMensagemModelo2", "MensagensAviso", "ArrayOfRetornoMensagem", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + "." + c.owner + "." + c.member);
        const MemberInfo& m = member(type(c.module, c.owner), c.member);
        // Type and flags are separate EXPECTs, so one run reports both for each row. The flags are
        // compared as a whole, and an additional bit fails too.
        EXPECT_EQ(m.type.word(), c.type);
        EXPECT_EQ(m.flags, c.flags);
    }
    // The table samples only a few members of these classes; the sizes catch one that was dropped
    // or added elsewhere.
    EXPECT_EQ(type("WSIntegracaoRavex", "Table1").members().size(), 24);
    EXPECT_EQ(type("WS_MDE", "NFeStruct").members().size(), 14);
    for (const auto& m : type("WSCargas", "BookingContainerDetails2").members())
        EXPECT_FALSE(m.isOptional());
}

// The item name is the XML name of the element and not its local name: Pontos holds
// SMPPontoModeloIntegracao2 but its items are called SMPPontoModeloIntegracao.
TEST_F(Contracts, ArrayMembersCarryTheirItemNames)
{
    struct Case {
        const char* module;
        const char* owner;
        const char* member;
        const char* itemName;   // null: no entry
    };
    const Case cases[] = {
        {"ApisulLog", "SMPModeloIntegracao2", "Motoristas", "MotoristaModeloIntegracao"},
        {"ApisulLog", "SMPModeloIntegracao2", "Pontos", "SMPPontoModeloIntegracao"},
        {"ApisulLog", "SMPModeloIntegracao2", "Rastreadores", "RastreadorModeloIntegracao"},
        {"ApisulLog", "SMPModeloIntegracao2", "Veiculos", "VeiculoModeloIntegracao"},
        {"ApisulLog", "RetornoModelo2", "MensagensErro", "RetornoMensagem"},
        {"WS_PamCard", "requestTO", "fields", "fields"},
        {"WSIntegracaoRavex", "sgrRetornaReservasCliente", "Table", "Table1"},
        {"WSIntegracaoRavex", "Viagem", "Entregas", nullptr},
        {"WSIntegracaoRavex", "Entrega", "NotasFiscais", nullptr},
        {"WSIntegracaoRavex", "NotaFiscal", "Itens", nullptr},
        {"WSCTe", "PaginacaoOfCTepIzbOyUQ2", "Itens", "CTe"},
        {"WSCargas", "RetornoOfArrayOfstringuHEDJ7Dj2", "Objeto", "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + "." + c.owner + "." + c.member);
        const QString item = registry().arrayItemName(&type(c.module, c.owner), c.member);
        // A missing entry must come back as a null QString. An empty but non-null name would fail,
        // which keeps "no entry" apart from "an entry without text".
        if (c.itemName) {
            EXPECT_EQ(item, c.itemName);
        } else
            EXPECT_TRUE(item.isNull());
    }
}

// The lists are compared in order and letter by letter: the underscore in A_Pagar and the cedilla
// in Poupança must survive. The latter needs this source to be stored as UTF-8, because QString
// decodes narrow literals that way.
TEST_F(Contracts, EnumerationValuesAreIdentifiersUnchanged)
{
    EXPECT_EQ(type("WSCargas", "TipoPagamento").values(), QStringList({"Pago", "A_Pagar", "Outros"}));
    EXPECT_EQ(type("WSMDFe", "TipoContaBanco").values(), QStringList({"Nenhum", "Corrente", "Poupança", "Salario"}));
    EXPECT_EQ(type("WSCTe", "UnidadeMedida2").values().last(), "M3_ST");
    EXPECT_EQ(type("WSMDFe", "TipoDocumentoRetorno").values(), QStringList({"Nenhum", "PDF", "XML", "Todos"}));
    EXPECT_EQ(type("WSCargas", "StatusMDFe").values().size(), 13);
}

}   // namespace
