/*
 * Checks what InvokableRegistry holds for the service interfaces against tables written out in the
 * tests: bindings, SOAP actions, method and parameter entries, signatures and registration order.
 * The Interfaces fixture supplies two lookups, one to the registry itself and one to an
 * interface's InterfaceInfo by name, and the tests only read through them. Most tests walk a local
 * table of cases and put a SCOPED_TRACE on each row, so a failure names the interface, operation
 * or parameter concerned. The expectations lean on each other: a change to one service usually
 * touches the binding table, the entry counts and the signature counts together.
 */
#include "registeredservices.h"

#include <invokableregistry.h>
#include <optionstext.h>
#include <remotabletyperegistry.h>

#include <algorithm>

using namespace vorta::soap;

namespace {

// Adds no state of its own. Both helpers are static and go to the singleton at each call, so a
// test sees the registry as it stands at that moment.
class Interfaces : public RegisteredServices {
protected:
    static InvokableRegistry& registry() { return InvokableRegistry::instance(); }
    // Returns a reference so that tests can chain calls without a null check. An unregistered name
    // throws, which GoogleTest reports as a failure of that test, with the name in the message.
    static const InterfaceInfo& info(const char* name)
    {
        const auto* reg = registry().find(QString::fromLatin1(name));
        if (!reg)
            throw std::runtime_error(std::string("not registered: ") + name);
        // The reference is to the object the registration points at, not a copy, so operations
        // found through it can be held by pointer or reference beyond the call.
        return *reg->info;
    }
};

TEST_F(Interfaces, AreRegisteredAsDeclared)
{
    // One row per interface. The action is a template in which %operationName% stands for the
    // operation, and operations is the expected number of operations, not a list of them.
    struct Case {
        const char* name;
        const char* module;
        const char* guid;
        QString ns;
        const char* encoding;
        QString action;
        InvokeStyle style;
        int operations;
    };
    // QString variables let the rows append literals with +, as in t + "ICargas/%operationName%".
    const QString t = T, r = R;
    const Case cases[] = {
        {"ISDMCep", "WS_CEP", "FBC15975-7967-BAC4-3087-4AD43087F34B", "urn:U_SDM-ISDMCep", "utf-8",
         "urn:U_SDM-ISDMCep#%operationName%", InvokeStyle::Rpc, 9},
        {"ATMWebSvrPortType", "U_AverbacaoSeguroATM", "7B838219-78E4-EEC2-9CDB-E58C0CBE8435", "urn:ATMWebSvr",
         "ISO-8859-1", "urn:ATMWebSvr#%operationName%", InvokeStyle::Rpc, 7},
        {"SiviraFullWebServiceSoap", "WSIntegracaoRavex", "E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99", r, "utf-8",
         r + "/%operationName%", InvokeStyle::Document, 27},
        {"SiviraFullWebServiceHttpGet", "WSIntegracaoRavex", "B967EE7D-5068-8102-A688-E873E4CF59D9", r, "utf-8", "",
         InvokeStyle::Rpc, 11},
        {"SiviraFullWebServiceHttpPost", "WSIntegracaoRavex", "6C49A10C-1583-6431-6EDC-3E776CC236E0", r, "utf-8", "",
         InvokeStyle::Rpc, 11},
        {"LeitorCarnesWS", "WSIntegracaoSafeTrace", "A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD", S, "UTF-8", "",
         InvokeStyle::Document, 1},
        {"VisiLog_Rotas_PRO_WSSoap", "U_RoterizacaoVisilogWS", "9077118E-58D1-808B-0617-66BCB229FBDB", t, "utf-8",
         t + "%operationName%", InvokeStyle::Document, 3},
        {"ISMP", "ApisulLog", "5B2B023F-CFF0-626F-907F-6461A5C8AB92", t, "utf-8", t + "ISMP/%operationName%",
         InvokeStyle::Document, 12},
        {"ICargas", "WSCargas", "84AE44A1-D31A-3469-0250-07F89224BC94", t, "utf-8", t + "ICargas/%operationName%",
         InvokeStyle::Document, 101},
        {"INFe", "WSNFe", "962A44B6-80C1-3A54-84D7-09A893F36BCC", t, "utf-8", t + "INFe/%operationName%",
         InvokeStyle::Document, 34},
        {"ICTe", "WSCTe", "34419398-8DEB-8BCA-3692-08ABF2F5E622", t, "utf-8", t + "ICTe/%operationName%",
         InvokeStyle::Document, 42},
        {"IMDFe", "WSMDFe", "5C66A51F-2581-396D-29FE-2EF0CA825275", t, "utf-8", t + "IMDFe/%operationName%",
         InvokeStyle::Document, 11},
        {"InvoiceCareServicesSoap", "InvoiceCareServices1", "FD8528D2-28B5-6B58-DB7B-2B480F856475", t, "utf-8",
         t + "%operationName%", InvokeStyle::Document, 2},
        {"ISDM", "WS_MDE", "6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181", "urn:U_SDM-ISDM", "utf-8",
         "urn:U_SDM-ISDM#%operationName%", InvokeStyle::Rpc, 9},
        {"WSTransacional", "WS_PamCard", "A6A849BF-5D18-B19D-674A-39B261FB9539", P, "", "", InvokeStyle::Document, 1},
    };
    // The table has to be complete: with 15 rows, a sixteenth registered interface fails here even
    // if the listed ones are right. Together with the lookup by name below, this pins the exact
    // set of interfaces.
    ASSERT_EQ(registry().interfaces().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* reg = registry().find(QString::fromLatin1(c.name));
        // Must be fatal, because the checks that follow dereference reg.
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->module, c.module);
        // Compares parsed QUuid values, so letter case in the table does not matter. A mistyped
        // GUID that cannot be parsed becomes the null QUuid.
        EXPECT_EQ(reg->info->guid, QUuid::fromString(QString::fromLatin1(c.guid)));
        EXPECT_EQ(reg->targetNamespace, c.ns);
        EXPECT_EQ(reg->encoding, c.encoding);
        EXPECT_EQ(reg->soapAction, c.action);
        EXPECT_EQ(reg->style, c.style);
        EXPECT_EQ(reg->info->operations.size(), c.operations);
    }
}

TEST_F(Interfaces, SoapActionsCarryTheOperationName)
{
    // The action here is the finished text, after the operation name has replaced the placeholder
    // of the interface's template.
    struct Case {
        const char* iface;
        const char* operation;
        QString action;
    };
    // The rows cover the separators in use: "#" for the urn services, "/" after a path, and none
    // where the namespace is followed directly by the name. The last four come from interfaces
    // with an empty template, for which the action stays empty and does not fall back to the
    // operation name.
    const Case cases[] = {
        {"ICargas", "FecharCarga", QString(T) + "ICargas/FecharCarga"},
        {"ISDM", "XmlArmazenado", "urn:U_SDM-ISDM#XmlArmazenado"},
        {"ISDMCep", "ConsultaCep", "urn:U_SDM-ISDMCep#ConsultaCep"},
        {"ATMWebSvrPortType", "averbaATM", "urn:ATMWebSvr#averbaATM"},
        {"SiviraFullWebServiceSoap", "Autenticar", QString(R) + "/Autenticar"},
        {"VisiLog_Rotas_PRO_WSSoap", "getRotas", QString(T) + "getRotas"},
        {"SiviraFullWebServiceHttpGet", "Autenticar", ""},
        {"SiviraFullWebServiceHttpPost", "GravarLog", ""},
        {"WSTransacional", "execute", ""},
        {"LeitorCarnesWS", "xml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.iface) + "." + c.operation);
        EXPECT_EQ(registry().soapActionFor(c.iface, c.operation), c.action);
    }
}

TEST_F(Interfaces, ReturnElementsAreNamedAfterTheOperation)
{
    // Runs over each operation of these five interfaces, including those whose signature is
    // undeclared, so a method entry is required even where only the name is known. For FecharCarga
    // the return element must be FecharCargaResult.
    for (const char* iface : {"ISMP", "ICargas", "INFe", "ICTe", "IMDFe"}) {
        for (const auto& op : info(iface).operations) {
            SCOPED_TRACE(std::string(iface) + "." + op.name.toStdString());
            EXPECT_EQ(registry().returnElementName(iface, op.name), op.name + "Result");
            const MethodEntry* m = registry().methodEntry(iface, op.name);
            // Stops the test before m is dereferenced in the two checks below.
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->flags, 5u);
            EXPECT_TRUE(m->externalName.isEmpty());
        }
    }
    // WSTransacional departs from the naming rule: its return element is a fixed word, carried in
    // the options text of the method entry, and its flags differ from those of the five interfaces
    // above.
    EXPECT_EQ(registry().returnElementName("WSTransacional", "execute"), "return");
    EXPECT_EQ(registry().methodEntry("WSTransacional", "execute")->options, R"([ReturnName="return"])");
    EXPECT_EQ(registry().methodEntry("WSTransacional", "execute")->flags, 9u);
}

TEST_F(Interfaces, ParameterEntriesFollowTheParameterType)
{
    // One row per parameter or result element. When present is false the registry must hold no
    // entry, and the flags and options of that row are mere fillers that are not compared.
    struct Case {
        const char* iface;
        const char* operation;
        const char* param;
        bool present;
        quint32 flags;
        // Kept as name and value pairs and rendered only at the comparison, so the rows do not
        // repeat the syntax of the options text.
        OptionsText::Pairs options;
    };
    const QString ns = "Namespace", item = "ArrayItemName";
    // Result elements are looked up like parameters, under the name the return element has:
    // FecharCargaResult for FecharCarga, but plain "return" for WSTransacional. Whether an entry
    // exists depends on the declaration in that operation, not on the parameter's name:
    // faixaInicial has one in AtualizarFaixaTemperatura and none in CriarFaixaTemperatura.
    const Case cases[] = {
        // text: nillable, no namespace; int32, int64, bool, date-time, decimal: no entry
        {"INFe", "BuscarCargasAguardandoNotasFiscais", "codigoTipoOperacao", true, 4, {}},
        {"INFe", "BuscarCargasAguardandoNotasFiscais", "inicio", false, 0, {}},
        {"ICargas", "FecharCarga", "protocoloIntegracaoCarga", false, 0, {}},
        {"ISMP", "InsereSMP", "token", false, 0, {}},
        {"ISMP", "InserePontoSMP", "idSMP", false, 0, {}},
        {"ICargas", "AverbarCarga", "novoValorMercadoria", false, 0, {}},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "dataEvento", false, 0, {}},
        // the parameters declared nillable
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", true, 4, {}},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaInicial", true, 4, {}},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaFinal", true, 4, {}},
        {"ICargas", "CriarFaixaTemperatura", "faixaInicial", false, 0, {}},
        {"ICargas", "CriarFaixaTemperatura", "faixaFinal", false, 0, {}},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", true, 4, {}},
        {"INFe", "EnviarImagemCanhoto", "usuario", false, 0, {}},
        // contracts and arrays of the module: nillable, with their namespace and item name
        {"ISMP", "InsereSMP", "smp", true, 4, {{ns, d("ApisulLog.Integracao.Modelo")}}},
        {"ISMP", "BuscaSMP", "buscaSMPModeloIntegracao", true, 4, {{ns, d("ApisulLog.Integracao.Modelo.Chamada")}}},
        {"ISMP", "InserePreSMP", "preSMP", true, 4, {{ns, d("ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP")}}},
        {"ISMP",
         "InserePontoSMP",
         "listPontoSMP",
         true,
         4,
         {{ns, d("ApisulLog.Integracao.Modelo")}, {item, "SMPPontoModeloIntegracao"}}},
        {"ICargas",
         "VincularCargas",
         "protocolos",
         true,
         4,
         {{ns, d("Dominio.ObjetosDeValor.WebService.Carga")}, {item, "Protocolos"}}},
        {"ICargas", "AgruparCargas", "ProtocoloCargas", true, 4, {{ns, A}, {item, "int"}}},
        {"ICargas",
         "AtualizarPLPeObejtoPostalCorreios",
         "postagensCorreios",
         true,
         4,
         {{ns, d("Dominio.ObjetosDeValor.WebService.Carga")}, {item, "PostagemCorreios"}}},
        {"ICargas",
         "GerarEncaixeRetira",
         "carregamentoIntegracao",
         true,
         4,
         {{ns, d("Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira")}}},
        {"INFe", "EnvioNFeColeta", "listaLacres", true, 4, {{ns, A}, {item, "string"}}},
        {"ICTe",
         "IntegrarDadosCTesAnteriores",
         "Ctes",
         true,
         4,
         {{ns, d("Dominio.ObjetosDeValor.WebService.CTe")}, {item, "CTe"}}},
        // enumerations and byte streams: no flags, their namespace
        {"ICargas", "AverbarCarga", "forma", true, 0, {{ns, d("Dominio.Enumeradores")}}},
        {"ICTe",
         "BuscarCTes",
         "tipoDocumentoRetorno",
         true,
         0,
         {{ns, d("Dominio.ObjetosDeValor.Embarcador.Enumeradores")}}},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "statusMDFe", true, 0, {{ns, d("Dominio.Enumeradores")}}},
        {"INFe", "EnviarStreamImagemCanhoto", "imagem", true, 0, {{ns, M}}},
        // result elements
        {"ISMP", "InsereSMP", "InsereSMPResult", true, 4, {{ns, d("ApisulLog.Integracao.Modelo.Retorno")}}},
        {"ISMP",
         "InserePreSMP",
         "InserePreSMPResult",
         true,
         4,
         {{ns, d("ApisulLog.Negocio.Integracao.Modelo.Retorno")}}},
        {"ICargas", "FecharCarga", "FecharCargaResult", true, 4, {{ns, d("SGT.WebService")}}},
        {"ICargas", "SalvarProduto", "SalvarProdutoResult", true, 4, {{ns, d("SGT.WebService")}}},
        {"ICTe", "EnviarCTe", "EnviarCTeResult", true, 4, {{ns, d("SGT.WebService")}}},
        // the PamCard transaction service
        {"WSTransacional", "execute", "arg0", true, 8, {}},
        {"WSTransacional", "execute", "return", true, 8, {{item, "fields"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.iface) + "." + c.operation + "." + c.param);
        const ParamEntry* entry = registry().paramEntry(c.iface, c.operation, c.param);
        // Checks both directions at once: a missing entry fails a row marked present, and an
        // unexpected entry fails a row marked absent.
        ASSERT_EQ(entry != nullptr, c.present);
        // An absent row has passed at this point, and there is nothing left to dereference.
        if (!entry)
            continue;
        EXPECT_EQ(entry->flags, c.flags);
        EXPECT_EQ(entry->options, OptionsText::format(c.options));
        EXPECT_TRUE(entry->externalName.isEmpty());
    }
}

TEST_F(Interfaces, OnlyTheDocumentServicesOfTheRulesHaveEntries)
{
    // These nine and the five interfaces with Result elements make 14 of the 15 registered;
    // WSTransacional, the remaining one, has entries of its own that are checked in the tests
    // above.
    for (const char* iface :
         {"ISDM", "ISDMCep", "ATMWebSvrPortType", "SiviraFullWebServiceSoap", "SiviraFullWebServiceHttpGet",
          "SiviraFullWebServiceHttpPost", "LeitorCarnesWS", "VisiLog_Rotas_PRO_WSSoap", "InvoiceCareServicesSoap"}) {
        SCOPED_TRACE(iface);
        const auto* reg = registry().find(iface);
        EXPECT_TRUE(reg->methods.isEmpty());
        EXPECT_TRUE(reg->params.isEmpty());
    }
    // Each of the five: per operation one method entry, one entry per text, contract, array, enumeration
    // or stream parameter, and one for the result element.
    const auto* ismp = registry().find("ISMP");
    // ISMP serves as the worked example. Its 12 operations give 12 method entries and 12 result
    // entries, and 11 of them add one contract or array parameter, which makes 23. Parameters such
    // as token and idSMP add nothing.
    EXPECT_EQ(ismp->methods.size(), 12);
    EXPECT_EQ(ismp->params.size(), 12 + 11);   // BuscaListaSMP takes only the token
}

TEST_F(Interfaces, HttpBindingsTakeTextAndReturnElementClasses)
{
    // The SOAP binding is the reference: the HTTP bindings are compared with it by operation and
    // parameter name, so a renamed parameter must change in the three bindings together.
    const auto& soapBinding = info("SiviraFullWebServiceSoap");
    struct Case {
        const char* operation;
        const char* result;   // "" for none
    };
    // The order matters, since row i is compared with operation i of each HTTP binding.
    const Case cases[] = {
        {"sgrCancelaProgramacao", "sgrCancelaProgramacaoResult"},
        {"sgrRetornaReservasCliente", "sgrRetornaReservasClienteResult"},
        {"Autenticar", "Retorno"},
        {"GravarLog", ""},
        {"RetornarViagemDevolucao", "ArrayOfRetornoDevolucao"},
        {"CancelarViagem", "Retorno"},
        {"RetornarAnomalias", "ArrayOfAnomalia"},
        {"RetornarNFsEntregues", "ArrayOfNotaEntregue"},
        {"RetornarStatusVeiculo", "StatusVeiculo"},
        {"ConsultarPlacaDisponivel", "StatusVeiculo"},
        {"CancelarViagemPlanejada", "Retorno"},
    };
    for (const char* iface : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
        const auto& binding = info(iface);
        // Fatal, so that operations[i] stays within range in the loop below.
        ASSERT_EQ(binding.operations.size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& op = binding.operations[i];
            SCOPED_TRACE(std::string(iface) + "." + cases[i].operation);
            EXPECT_EQ(op.name, cases[i].operation);
            // Looked up by name because the positions differ: the SOAP binding has 27 operations
            // and the HTTP ones only 11.
            const OperationInfo* soapOp = soapBinding.findOperation(op.name);
            ASSERT_NE(soapOp, nullptr);
            // Equal counts are needed before p can index both parameter lists.
            ASSERT_EQ(op.params.size(), soapOp->params.size());
            for (int p = 0; p < op.params.size(); ++p) {
                EXPECT_EQ(op.params[p].name, soapOp->params[p].name);
                // Names and order match the SOAP binding but the type does not: dtInicial is a
                // DateTime there and Text here.
                EXPECT_EQ(op.params[p].type.kind, ValueKind::Text);
            }
            // An operation without a result yields a null QString, which Qt compares equal to "",
            // the mark used in the table for GravarLog.
            EXPECT_EQ(op.result ? op.result->word() : QString(), cases[i].result);
        }
    }
    // The SOAP binding keeps the declared types.
    const auto* reservas = soapBinding.findOperation("sgrRetornaReservasCliente");
    EXPECT_EQ(reservas->findParam("dtInicial")->type.kind, ValueKind::DateTime);
    // The same operation returns a differently named class in each binding: the name ends in
    // Result2 here and in Result for HTTP GET and POST.
    EXPECT_EQ(reservas->result->word(), "sgrRetornaReservasClienteResult2");
    EXPECT_EQ(reservas->params.first().name, "Login");
}

TEST_F(Interfaces, DeclaresSignaturesAsGiven)
{
    const auto& applyUpdates = *info("ISDM").findOperation("AS_ApplyUpdates");
    // Collected into one vector so that a single comparison covers the number of parameters, their
    // order and their modes.
    std::vector<ParamMode> modes;
    for (const auto& p : applyUpdates.params)
        modes.push_back(p.mode);
    EXPECT_EQ(modes,
              (std::vector<ParamMode>{ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::InOut, ParamMode::Out}));
    EXPECT_EQ(applyUpdates.result->kind, ValueKind::Variant);
    // A procedure has an empty optional as its result, not a special kind.
    EXPECT_FALSE(info("ISDM").findOperation("AS_Execute")->result.has_value());
    EXPECT_EQ(info("ISDM").findOperation("XmlArmazenado")->result->kind, ValueKind::UInt8);
    EXPECT_EQ(info("ISDMCep").findOperation("ConsultaCep")->result->word(), "CepStructArray");
    // The two interfaces have nine operations each and share the names of the first seven, in the
    // same order. The last two are their own, such as XmlArmazenado and ConsultaCep.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(info("ISDM").operations[i].name, info("ISDMCep").operations[i].name);
    EXPECT_EQ(info("ATMWebSvrPortType").findOperation("averbaATM")->params.size(), 3 + 46);

    // Here declared counts the operations with a known signature, not the total. For INFe, IMDFe
    // and ISMP the two are equal; ICargas has 14 of 101 and ICTe 8 of 42.
    struct Case {
        const char* iface;
        int declared;
    };
    // Where only an operation's name is known, its signature stays undeclared.
    for (const Case c : {Case{"ICargas", 14}, Case{"INFe", 34}, Case{"ICTe", 8}, Case{"IMDFe", 11}, Case{"ISMP", 12}}) {
        SCOPED_TRACE(c.iface);
        const auto& ops = info(c.iface).operations;
        EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const auto& op) { return op.signatureDeclared; }),
                  c.declared);
    }
    // By its parameters and result alone, such an operation looks like a call that takes and
    // returns nothing. Code that needs the difference has to read signatureDeclared.
    const auto* undeclared = info("ICargas").findOperation("RecebimentoBooking");
    EXPECT_TRUE(undeclared->params.isEmpty());
    EXPECT_FALSE(undeclared->result.has_value());
}

TEST_F(Interfaces, EachModuleRegistersItsInterfacesBeforeItsTypes)
{
    // The test compares sequence numbers across two registries, so it relies on both drawing them
    // from one common order.
    const auto& types = RemotableTypeRegistry::instance();
    for (const auto* reg : registry().interfaces()) {
        SCOPED_TRACE(reg->info->name.toStdString());
        // Ends as the highest number among the interface, its methods and its parameters. An
        // interface without entries keeps its own number.
        quint64 last = reg->sequence;
        for (const auto& m : reg->methods)
            last = std::max(last, m.sequence);
        for (const auto& p : reg->params)
            last = std::max(last, p.sequence);
        // Types are found by module, not by interface. WSIntegracaoRavex registers three
        // interfaces, so its types must come after the last of the three. A module without types
        // passes with no comparison.
        for (const auto* t : types.registrations(reg->module))
            EXPECT_GT(t->sequence, last);
    }
}

}   // namespace
