// The data contracts of the trip-monitoring (ApisulLog), Ravex trip, postal-code, received-NF-e,
// PamCard and invoice-care modules, and the members, bases and enumeration values declared in
// full. Module letters: L ApisulLog, R WSIntegracaoRavex, E WS_CEP, D WS_MDE, P WS_PamCard,
// I InvoiceCareServices1, and for the carrier-management modules C WSCargas, N WSNFe, T WSCTe,
// M WSMDFe.

#include "catalog.h"

namespace vorta::services::catalog {

namespace {

// A row of four fields takes its internal name from the naming rules: the 'c' row RetornoMensagem
// yields the type class RetornoMensagem2 and the element class RetornoMensagem, while the 's' row
// Table1 yields just Table1. That is why kBases and kMembers write some classes with a trailing 2
// and others without. The fifth field is needed when a module declares one XML name twice, as R
// does with ArrayOfAnomalia: the second row is named ArrayOfAnomalia2 so that the two stay apart.
// Changing a kind between 'c' and 's' also changes the name that the other tables must use.
constexpr TypeRow kServiceTypes[] = {
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfCoordenada", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfMotoristaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfRastreadorModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPlanoViagemModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPlanoViagemPontoInteresseModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPontoCargaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPontoDocumentoSMPModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPontoModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPPontoReprogramacaoModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfSMPResumidaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfTipoCargaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Integracao.Modelo", "ArrayOfVeiculoModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Modelo.Filtro.SMPPlanoViagem", "ArrayOfFiltroBuscaSMPPlanoViagem", "L"},
    {'a', "D:ApisulLog.Modelo.Retorno", "ArrayOfRetornoMensagem", "L"},
    {'a', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "ArrayOfPreSMPMotoristaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "ArrayOfPreSMPPontoCargaModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "ArrayOfPreSMPPontoModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "ArrayOfPreSMPRastreadorModeloIntegracao", "L"},
    {'a', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "ArrayOfPreSMPVeiculoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "BuscaSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "BuscaSMPPlanoViagemModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "BuscaTipoCargaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "BuscaTiposCargaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "CancelaSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Chamada", "FinalizaSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoAtualizaPreSMPCarregamento", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaListaSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaSMPPlanoViagem", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaTipoCarga", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaTiposCarga", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoCancelaSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoFinalizaSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoInserePontoSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoInsereSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo.Retorno", "RetornoReprogramaSMP", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "BaseModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "Coordenada", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "MotoristaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "PreSMPCarregamentoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "RastreadorModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "ReprogramaSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPlanoViagemModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPlanoViagemPontoInteresseModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPontoCargaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPontoDocumentoSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPontoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPPontoReprogramacaoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "SMPResumidaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "TipoCargaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Integracao.Modelo", "VeiculoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Modelo.Filtro.SMPPlanoViagem", "FiltroBuscaSMPPlanoViagem", "L"},
    {'c', "D:ApisulLog.Modelo.Retorno", "RetornoMensagem", "L"},
    {'c', "D:ApisulLog.Modelo.Retorno", "RetornoMensagemModelo", "L"},
    {'c', "D:ApisulLog.Modelo.Retorno", "RetornoModelo", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPMotoristaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPPontoCargaModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPPontoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPRastreadorModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPVeiculoModeloIntegracao", "L"},
    {'c', "D:ApisulLog.Negocio.Integracao.Modelo.Retorno", "RetornoInserePreSMP", "L"},
    // Ravex trip service: stand-alone classes, four type / element pairs
    {'a', "R:", "ArrayOfAnomalia", "R"},
    {'a', "R:", "ArrayOfAnomalia", "R", "ArrayOfAnomalia2"},
    {'a', "R:", "ArrayOfCoordenadaRoteiro", "R"},
    {'a', "R:", "ArrayOfDestinatarioProgramacao", "R"},
    {'a', "R:", "ArrayOfEntrega", "R"},
    {'a', "R:", "ArrayOfEntregaPlanejada", "R"},
    {'a', "R:", "ArrayOfIndicadores", "R"},
    {'a', "R:", "ArrayOfItem", "R"},
    {'a', "R:", "ArrayOfItemAnomalia", "R"},
    {'a', "R:", "ArrayOfItemDevolucao", "R"},
    {'a', "R:", "ArrayOfNotaEntregue", "R"},
    {'a', "R:", "ArrayOfNotaEntregue", "R", "ArrayOfNotaEntregue2"},
    {'a', "R:", "ArrayOfNotaFiscal", "R"},
    {'a', "R:", "ArrayOfRetornoDevolucao", "R"},
    {'a', "R:", "ArrayOfRetornoDevolucao", "R", "ArrayOfRetornoDevolucao2"},
    {'a', "R:", "ArrayOfTable1", "R"},
    {'s', "R:", "Anomalia", "R"},
    {'s', "R:", "Cliente", "R"},
    {'s', "R:", "CoordenadaRoteiro", "R"},
    {'s', "R:", "DestinatarioProgramacao", "R"},
    {'s', "R:", "Entrega", "R"},
    {'s', "R:", "EntregaPlanejada", "R"},
    {'s', "R:", "Indicadores", "R"},
    {'s', "R:", "Item", "R"},
    {'s', "R:", "ItemAnomalia", "R"},
    {'s', "R:", "ItemDevolucao", "R"},
    {'s', "R:", "Motorista", "R"},
    {'s', "R:", "NotaEntregue", "R"},
    {'s', "R:", "NotaFiscal", "R"},
    {'s', "R:", "Pessoa", "R"},
    {'s', "R:", "Produto", "R"},
    {'s', "R:", "programacao", "R"},
    {'c', "R:", "Retorno", "R"},
    {'s', "R:", "RetornoDevolucao", "R"},
    {'s', "R:", "ReturnDataset", "R"},
    {'s', "R:", "ReturnDataset", "R", "ReturnDataset2"},
    {'s', "R:", "RoteiroViagem", "R"},
    {'s', "R:", "sgrAdicionarProgramacaoResult", "R"},
    {'c', "R:", "sgrCancelaProgramacaoResult", "R"},
    {'s', "R:", "sgrEditarProgramacaoResult", "R"},
    {'s', "R:", "sgrRetornaReservasCliente", "R"},
    {'c', "R:", "sgrRetornaReservasClienteResult", "R"},
    {'c', "R:", "StatusVeiculo", "R"},
    {'s', "R:", "Table1", "R"},
    {'s', "R:", "Transportadora", "R"},
    {'s', "R:", "Viagem", "R"},
    {'s', "R:", "ViagemPlanejada", "R"},
    // Data-provider services (RPC)
    {'a', "urn:ActionWebService", "CepStructArray", "E", nullptr, "CepStruct"},
    {'s', "urn:ActionWebService", "CepStruct", "E"},
    {'a', "urn:U_SDM", "NFeStructArray", "D", nullptr, "NFeStruct"},
    {'s', "urn:U_SDM", "NFeStruct", "D"},
    // PamCard transaction service
    {'a', "P:", "responseTO", "P", nullptr, "fieldTO"},
    {'s', "P:", "requestTO", "P"},
    {'s', "P:", "fieldTO", "P"},
    // Invoice-care service: text results
    {'t', "T:", "ObterDadosNFeResult", "I"},
    {'t', "T:", "ObterListagemNFeResult", "I"},
};

constexpr EnumValuesRow kEnumValues[] = {
    {"TipoDocumentoRetorno", "Nenhum,PDF,XML,Todos"},
    {"FormaAverbacaoCTE", "Definitiva,Provisoria"},
    {"StatusMDFe",
     "Todos,EmDigitacao,Pendente,Enviado,Autorizado,EmEncerramento,Encerrado,EmCancelamento,Cancelado,"
     "Rejeicao,EmitidoContingencia,AguardandoCompraValePedagio,EventoInclusaoMotoristaEnviado"},
    {"UnidadeMedida", "M3,KG,TON,UN,LT,MMBTU,M3_ST"},
    {"TipoPagamento", "Pago,A_Pagar,Outros"},
    {"TipoContaBanco", "Nenhum,Corrente,Poupança,Salario"},
};

// Both columns hold internal names, hence the trailing 2 on classes that come from 'c' rows. The
// rows chain: RetornoInsereSMP2 extends RetornoMensagemModelo2, which extends RetornoModelo2. An
// InsereSMP result therefore has seven members, three of its own (AnoSMP, IdSMP, NumeroSMP), two
// lists from the middle class and two members from the root. kMembers lists each of them once,
// under the class that declares it; repeating an inherited one under the derived class would
// declare it twice. The link from RetornoMensagemModelo2 to its base stands before the row that
// builds on it.
constexpr BaseRow kBases[] = {
    {"L", "SMPModeloIntegracao2", "BaseModeloIntegracao2"},
    {"L", "RetornoMensagemModelo2", "RetornoModelo2"},
    {"L", "RetornoInsereSMP2", "RetornoMensagemModelo2"},
};

// The flags are bits that add up: 1 optional, 2 unbounded, 4 nillable, 8 unqualified, 128
// reference. Bits 2 and 8 have no constant of their own and occur only inside the combined values.
// Optional means the element may be left out of the message altogether.
constexpr unsigned kOpt = 1;   // optional
// Used alone, it means the element must be present but may be marked nil, which differs from
// leaving it out. The booking classes use it for texts and nested classes, while their date-times
// have flags 0 and must carry a value.
constexpr unsigned kNil = 4;   // nillable
// 1 + 4. In the module L rows, texts and arrays have this value and numbers, dates and booleans
// have kOpt, with one exception: IdRota is an int32 that may also be nil.
constexpr unsigned kOptNil = 5;   // optional and nillable
// 1 + 8. Unqualified means the element is written without a namespace, even though its type
// belongs to one. The text members of requestTO and fieldTO use it.
constexpr unsigned kOptUnq = 9;   // optional and unqualified
// 1 + 2 + 4 + 8. Only requestTO.fields has it: unbounded lets the element repeat, so two key and
// value pairs travel as two elements named fields. Its row gives that item name explicitly because
// the item type's own XML name is fieldTO.
constexpr unsigned kAll = 15;   // optional, unbounded, nillable and unqualified
// The member points to an element declared elsewhere instead of declaring one of its own. It marks
// the schema member of both ReturnDataset classes, which is carried as an XML document.
constexpr unsigned kRef = 128;   // reference

// The owner is an internal class name and must match what the type row produces:
// SMPModeloIntegracao2 for a 'c' row, Table1 for an 's' row. Rows of one owner stand together and
// their order is the order of the members, so a new member belongs at its place in the sequence,
// not at the end of the table. In module L that order is alphabetical within each class, the
// default of .NET data contracts. In the module R rows, texts and arrays are optional, while
// numbers and dates have flags 0 and must be present.
constexpr MemberRow kMembers[] = {
    // Trip-monitoring request of ISMP.InsereSMP
    {"L", "SMPModeloIntegracao2", "AnoSMP", "int16", kOpt},
    {"L", "SMPModeloIntegracao2", "CNPJEmbarcador", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "CNPJTransportadora", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "DataInicioViagem", "date-time", kOpt},
    {"L", "SMPModeloIntegracao2", "DocumentoControle", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "IdEmitenteEmbarcador", "int32", kOpt},
    {"L", "SMPModeloIntegracao2", "IdEmitenteTransportadora", "int32", kOpt},
    {"L", "SMPModeloIntegracao2", "IdRota", "int32", kOptNil},
    {"L", "SMPModeloIntegracao2", "IdSMP", "int64", kOpt},
    {"L", "SMPModeloIntegracao2", "IdTipoOperacao", "int16", kOpt},
    {"L", "SMPModeloIntegracao2", "Manifesto", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "Motoristas", "ArrayOfMotoristaModeloIntegracao", kOptNil},
    {"L", "SMPModeloIntegracao2", "NomeRota", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "NomeSolicitante", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "NumeroSMP", "int32", kOpt},
    {"L", "SMPModeloIntegracao2", "Observacao", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "Pontos", "ArrayOfSMPPontoModeloIntegracao", kOptNil},
    {"L", "SMPModeloIntegracao2", "Rastreadores", "ArrayOfRastreadorModeloIntegracao", kOptNil},
    {"L", "SMPModeloIntegracao2", "Status", "text", kOptNil},
    {"L", "SMPModeloIntegracao2", "Veiculos", "ArrayOfVeiculoModeloIntegracao", kOptNil},
    // Trip-monitoring results
    {"L", "RetornoModelo2", "MensagensErro", "ArrayOfRetornoMensagem", kOptNil},
    {"L", "RetornoModelo2", "TransacaoOk", "bool", kOpt},
    {"L", "RetornoMensagemModelo2", "MensagensAviso", "ArrayOfRetornoMensagem", kOptNil},
    {"L", "RetornoMensagemModelo2", "MensagensSucesso", "ArrayOfRetornoMensagem", kOptNil},
    {"L", "RetornoInsereSMP2", "AnoSMP", "int16", kOpt},
    {"L", "RetornoInsereSMP2", "IdSMP", "int64", kOpt},
    {"L", "RetornoInsereSMP2", "NumeroSMP", "int32", kOpt},
    {"L", "RetornoMensagem2", "Codigo", "int32", kOpt},
    {"L", "RetornoMensagem2", "Mensagem", "text", kOptNil},
    // Booking contracts: nillable or without flags, never optional
    {"C", "BookingPortage2", "Freight", "BookingPortageFreight2", kNil},
    {"C", "BookingPortage2", "RoutingInformation", "BookingPortageRoutingInformation2", kNil},
    {"C", "BookingPortage2", "CargoDetails", "BookingPortageCargoDetails2", kNil},
    {"C", "BookingContainerDetails2", "EmptyGate", "date-time", 0},
    {"C", "BookingContainerDetails2", "ContainerAtCY", "date-time", 0},
    {"C", "BookingContainerDetails2", "EmptyGateInDestination", "date-time", 0},
    {"C", "BookingContainerDetails2", "TerminalName", "text", kNil},
    {"C", "BookingContainerDetails2", "ContainerNumber", "text", kNil},
    {"C", "BookingContainerDetails2", "SealNumber", "text", kNil},
    // Ravex trip service
    {"R", "Table1", "CDMONIT", "text", kOpt},
    {"R", "Table1", "CDPROGRAMACAO", "text", kOpt},
    {"R", "Table1", "NRPLACA", "text", kOpt},
    {"R", "Table1", "CARRETA1", "text", kOpt},
    {"R", "Table1", "NRCPFMOT", "text", kOpt},
    {"R", "Table1", "DSMOT", "text", kOpt},
    {"R", "Table1", "FLSITUACAO", "text", kOpt},
    {"R", "Table1", "DSFLSITUACAO", "text", kOpt},
    {"R", "Table1", "CDCIDORIG", "text", kOpt},
    {"R", "Table1", "DSNOMECIDORIG", "text", kOpt},
    {"R", "Table1", "CDCIDDEST", "text", kOpt},
    {"R", "Table1", "DSNOMECIDDEST", "text", kOpt},
    {"R", "Table1", "NRCONTROLEPROGRAMACAO1", "text", kOpt},
    {"R", "Table1", "NRCONTROLEPROGRAMACAO2", "text", kOpt},
    {"R", "Table1", "NRCONTROLEPROGRAMACAO3", "text", kOpt},
    {"R", "Table1", "NRCONTROLEPROGRAMACAO4", "text", kOpt},
    {"R", "Table1", "NRCONTROLEPROGRAMACAO6", "text", kOpt},
    {"R", "Table1", "CARACTERISTICAVEICULO", "text", kOpt},
    {"R", "Table1", "DSNOMEDESTINATARIO", "text", kOpt},
    {"R", "Table1", "PROGRAMADORINCLUSAO", "text", kOpt},
    {"R", "Table1", "DTINCL", "date-time", 0},
    {"R", "Table1", "DTPREVORIG", "date-time", 0},
    {"R", "Table1", "DTPREVCHEGADA", "date-time", 0},
    {"R", "Table1", "DTULTPOS", "date-time", 0},
    {"R", "sgrRetornaReservasCliente", "Table", "ArrayOfTable1", kOpt},
    {"R", "Indicadores", "TripId", "int32", 0},
    {"R", "Indicadores", "EfetividadeNF", "decimal", 0},
    {"R", "Indicadores", "Devolucao", "decimal", 0},
    {"R", "Indicadores", "Reentrega", "decimal", 0},
    {"R", "Indicadores", "ViagensAprovadasFrio", "decimal", 0},
    {"R", "Indicadores", "Homologacao", "decimal", 0},
    {"R", "Indicadores", "Largada", "decimal", 0},
    {"R", "Indicadores", "Motivo", "text", kOpt},
    {"R", "sgrAdicionarProgramacaoResult", "ReturnID", "int32", 0},
    {"R", "sgrAdicionarProgramacaoResult", "ReturnDescription", "text", kOpt},
    {"R", "sgrAdicionarProgramacaoResult", "ReturnDataset", "ReturnDataset", kOpt},
    {"R", "ReturnDataset", "schema", "xml-document", kRef},
    {"R", "ReturnDataset2", "schema", "xml-document", kRef},
    // The three array members of the trip service whose items carry no element name entry
    {"R", "Viagem", "Entregas", "ArrayOfEntrega", kOpt, "-"},
    {"R", "Entrega", "NotasFiscais", "ArrayOfNotaFiscal", kOpt, "-"},
    {"R", "NotaFiscal", "Itens", "ArrayOfItem", kOpt, "-"},
    // Postal-code and received-NF-e providers
    {"E", "CepStruct", "cod_munic", "text", 0},
    {"E", "CepStruct", "cep", "text", 0},
    {"E", "CepStruct", "endereco", "text", 0},
    {"E", "CepStruct", "uf", "text", 0},
    {"E", "CepStruct", "nome_munic", "text", 0},
    {"E", "CepStruct", "bairro", "text", 0},
    {"D", "NFeStruct", "chave", "text", 0},
    {"D", "NFeStruct", "situacao", "text", 0},
    {"D", "NFeStruct", "serie", "text", 0},
    {"D", "NFeStruct", "dtautorizacao", "text", 0},
    {"D", "NFeStruct", "dtemissao", "text", 0},
    {"D", "NFeStruct", "dtcancelamento", "text", 0},
    {"D", "NFeStruct", "docdestinatario", "text", 0},
    {"D", "NFeStruct", "nomedestinatario", "text", 0},
    {"D", "NFeStruct", "cnpj", "text", 0},
    {"D", "NFeStruct", "nnf", "int32", 0},
    {"D", "NFeStruct", "codnf", "int32", 0},
    {"D", "NFeStruct", "xmldestinatario", "text", 0},
    {"D", "NFeStruct", "eventos", "int32", 0},
    {"D", "NFeStruct", "email", "text", 0},
    // PamCard transaction service
    {"P", "requestTO", "context", "text", kOptUnq},
    {"P", "requestTO", "fields", "responseTO", kAll, "fields"},
    {"P", "fieldTO", "key", "text", kOptUnq},
    {"P", "fieldTO", "value", "text", kOptUnq},
};

}   // namespace

// Row fields are filled by position, so a row that gives an item type but keeps its default name
// needs nullptr in the fifth place. CepStructArray does this to name CepStruct, and responseTO, an
// array in spite of its name, to name fieldTO; neither begins with ArrayOf, so the item could not
// be derived.
std::span<const TypeRow> serviceTypes()
{
    // The span only refers to the table, which has static storage and so stays valid for the whole
    // run. Its length comes from the array type, so adding a row needs no count to be updated.
    return kServiceTypes;
}
// Rows carry no module letter, so an edit to a list reaches every module declaring that
// enumeration. They are not sorted by name, so a lookup has to scan them.
std::span<const EnumValuesRow> enumValues()
{
    return kEnumValues;
}
// A class without a row here has no base given by this table; all the rows belong to module L.
std::span<const BaseRow> bases()
{
    return kBases;
}
// Covers several modules in one sequence, so a reader has to match the module letter as well as
// the owner's name before taking a row.
std::span<const MemberRow> members()
{
    return kMembers;
}

}   // namespace vorta::services::catalog
