#pragma once
// The console's three data sets of the "Parâmetros" tab on a fresh demo database, the tab's work over
// them, and a lookup dialog that answers from a queue and records what it was asked.

#include "forms/formsfixture.h"
#include "qtprinters.h"

#include "epta/core/integracaosql.h"
#include "epta/core/parametrosepta.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"
#include "platform/ui/cellvalidation.h"

#include <QQueue>

#include <memory>

class ParametrosFixture : public FormsFixture {
protected:
    struct Pesquisa {
        QString sql;
        int resultField;
        int defaultField;
        int defaultOperator;
    };

    void SetUp() override
    {
        FormsFixture::SetUp();
        empresaAtual(1);   // as the host leaves the session
        vorta::epta::ParametrosEPTA::prepararDataSets(dados());
    }
    void TearDown() override
    {
        logica.reset();
        FormsFixture::TearDown();
    }

    vorta::epta::DadosParametros dados()
    {
        return {qryParametros,     updParametros,     qryDeParaProdutos,
                updDeParaProdutos, qryParametroPlaca, updParametroPlaca};
    }
    /// The tab's work with the scripted lookup, its data sets opened as the console's search does.
    void criar()
    {
        logica = std::make_unique<vorta::epta::ParametrosEPTA>(dados());
        logica->pesquisar = [this](const QString& sql, int resultado, int campo, int operador) {
            pesquisas.append({sql, resultado, campo, operador});
            return respostas.isEmpty() ? QVariant() : respostas.dequeue();
        };
        logica->abrir();
    }

    /// A value typed into a grid cell, as the grid commits it: the row into editing, the column's
    /// check, then the field unless the check refused it or stored the row itself.
    vorta::ui::CellValidation digitar(vorta::db::Query& q, const QString& campo,
                                      void (vorta::epta::ParametrosEPTA::*validar)(vorta::ui::CellValidation&),
                                      const QString& texto)
    {
        if (q.state() == vorta::db::DataSetState::Browse)
            q.edit();
        vorta::ui::CellValidation v;
        v.fieldName = campo;
        v.text = texto;
        ((*logica).*validar)(v);
        if (!v.error && q.state() != vorta::db::DataSetState::Browse)
            q.fieldByName(campo).setAsString(v.text);
        return v;
    }
    QVariant valor(vorta::db::Query& q, const char* campo) { return q.fieldByName(QString::fromLatin1(campo)).value(); }
    QString texto(vorta::db::Query& q, const char* campo)
    {
        return q.fieldByName(QString::fromLatin1(campo)).asString();
    }
    bool editando(const vorta::db::Query& q)
    {
        return q.state() == vorta::db::DataSetState::Edit || q.state() == vorta::db::DataSetState::Insert;
    }
    void irParaPlaca(const QString& placa)
    {
        ASSERT_TRUE(qryParametroPlaca.locate(QStringLiteral("PLACA"), placa)) << placa.toStdString();
    }
    /// A column of a stored plate parameter.
    QVariant placaGravada(const QString& placa, const QString& coluna)
    {
        return scalar(
            QStringLiteral("SELECT %1 FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" WHERE PLACA = '%2'").arg(coluna, placa));
    }
    void empresaAtual(int codigo)
    {
        vorta::db::Query q;
        q.setSqlText(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:EMPRESA); END;"));
        q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(codigo);
        q.execSql();
    }

    vorta::db::Query qryParametros;
    vorta::db::UpdateSql updParametros;
    vorta::db::Query qryDeParaProdutos;
    vorta::db::UpdateSql updDeParaProdutos;
    vorta::db::Query qryParametroPlaca;
    vorta::db::UpdateSql updParametroPlaca;
    std::unique_ptr<vorta::epta::ParametrosEPTA> logica;
    QList<Pesquisa> pesquisas;
    QQueue<QVariant> respostas;
};
