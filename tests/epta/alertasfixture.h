#pragma once
// Warnings of fuellings written straight into the import tables, for the tests of the warnings of a
// period (the core's list and the window "Alertas do Período"). Company 1, period 05/03/2025 (a
// Wednesday) to 16/03/2025 (a Sunday): two weeks, from Monday 03/03 and from Monday 10/03.
//
// Listed (by fuelling date, line, kind):
//   line  import      date              plate    attendant  driver           station  kinds
//   6001  801 'R'     05/03 08:00       ABC1D23  501        00030571298460   1        INTERVALO, QUANTIDADE
//   6002  801 'R'     09/03 23:59:59    ABC1D23  502        00067204915801   1        CONSUMO
//   6003  801 'R'     10/03 00:00       DEF4G56  501        -                2        CONSUMO
//   6005  802 'P'     12/03 10:00       GHI7J89  503        00030571298460   -        QUANTIDADE
//   6004  801 'R'     16/03 23:59:59    DEF4G56  -          00067204915801   2        ENCERRANTE
// Left out: ABC1D23 on 04/03 23:59:59 and on 17/03 00:00 (outside the period), a line of a cancelled
// import (803 'C'), one of company 2 (804), and a line without warnings.
// The demo's attendants 501-503 and drivers (CARLOS ALBERTO PEREIRA 30571298460, ANA PAULA FERREIRA
// 67204915801) give the names.

#include "forms/formsfixture.h"

#include "platform/db/oradate.h"

#include <QDateTime>

class AlertasFixture : public FormsFixture {
protected:
    static QDateTime em(int dia, int mes, int hora = 8, int minuto = 0, int segundo = 0)
    {
        return QDateTime(QDate(2025, mes, dia), QTime(hora, minuto, segundo));
    }
    static inline const QDate kDe{2025, 3, 5};
    static inline const QDate kAte{2025, 3, 16};
    static inline const QString kCarlos = QStringLiteral("00030571298460");
    static inline const QString kAna = QStringLiteral("00067204915801");

    void SetUp() override
    {
        FormsFixture::SetUp();
        dm->SetEmpresa(1);
        cabecalho(801, 1, "R");
        cabecalho(802, 1, "P");
        cabecalho(803, 1, "C");
        cabecalho(804, 2, "R");
        linha(6001, 801, "ABC1D23", em(5, 3), 501, kCarlos, 1, {"INTERVALO", "QUANTIDADE"});
        linha(6002, 801, "ABC1D23", em(9, 3, 23, 59, 59), 502, kAna, 1, {"CONSUMO"});
        linha(6003, 801, "DEF4G56", em(10, 3, 0), 501, QVariant(), 2, {"CONSUMO"});
        linha(6004, 801, "DEF4G56", em(16, 3, 23, 59, 59), QVariant(), kAna, 2, {"ENCERRANTE"});
        linha(6005, 802, "GHI7J89", em(12, 3, 10), 503, kCarlos, QVariant(), {"QUANTIDADE"});
        // Not listed.
        linha(6006, 801, "ABC1D23", em(4, 3, 23, 59, 59), 501, kCarlos, 1, {"QUANTIDADE"});
        linha(6007, 801, "ABC1D23", em(17, 3, 0), 501, kCarlos, 1, {"QUANTIDADE"});
        linha(6008, 803, "ABC1D23", em(12, 3), 501, kCarlos, 1, {"CONSUMO"});
        linha(6009, 804, "ABC1D23", em(12, 3), 501, kCarlos, 1, {"CONSUMO"});
        linha(6010, 801, "ABC1D23", em(12, 3), 501, kCarlos, 1, {});
    }

    void cabecalho(int id, int empresa, const char* situacao)
    {
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, USUARIO_IMPORTACAO, "
                "DATA_IMPORTACAO, SITUACAO) VALUES (?1, ?2, 'VORTA', ?3, ?4)"),
            {id, empresa, vorta::db::toDays(em(18, 3)), QString::fromLatin1(situacao)});
    }
    void linha(int item, int importacao, const char* placa, const QDateTime& quando, const QVariant& frentista,
               const QVariant& motorista, const QVariant& posto, std::initializer_list<const char*> tipos)
    {
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, "
                "IDENTIFICACAO_VEICULO, CODIGO_EMPRESA, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, CPF_CNPJ_MOTORISTA, NUMERO_POSTO, "
                "IDENTIFICADOR_CUSTOMIZADO, QUANTIDADE) VALUES (?1, ?2, ?3, 1, ?4, ?5, ?6, ?7, ?8, 50)"),
            {item, importacao, QString::fromLatin1(placa), vorta::db::toDays(quando), frentista,
             motorista.isNull() ? QVariant() : QVariant(motorista.toString()), posto,
             QStringLiteral("ID-%1").arg(item)});
        for (const char* tipo : tipos)
            alerta(item, importacao, tipo);
    }
    void alerta(int item, int importacao, const char* tipo)
    {
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                           "ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, MENSAGEM) VALUES (?1, ?2, ?3, ?4)"),
            {item, importacao, QString::fromLatin1(tipo),
             QStringLiteral("Alerta %1 da linha %2").arg(QLatin1String(tipo)).arg(item)});
    }
};
