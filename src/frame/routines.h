#pragma once
// The small database routines every window of the library shares. Each runs its own short-lived
// query on "Data_Base" and destroys it before it returns.

#include "framecoreexport.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

namespace vorta::db {
class Query;
class Statement;
}   // namespace vorta::db

namespace vorta::frame {

/// Name of a company, a to z upper-cased; "<Todas>" for a code of 0 or less; empty when unknown.
VORTA_FRAME_CORE_EXPORT QString NomeEmpresa(double codigoEmpresa);
/// Logo of the session's current company, or none (never fails).
VORTA_FRAME_CORE_EXPORT std::unique_ptr<QImage> LogotipoEmpresa();
/// The database user of the session.
VORTA_FRAME_CORE_EXPORT QString UsuarioAtual();
/// First column of the first row of "SELECT column FROM table WHERE keyColumn = :1 [AND (condition)]"
/// with the key bound as text; Null when there is no row. Table, column, key column and condition are
/// the library's own texts; only the key value comes from the user.
VORTA_FRAME_CORE_EXPORT QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                                            const QString& condicao, const QVariant& valorChave);
/// The statement lines BuscaCampo runs.
VORTA_FRAME_CORE_EXPORT QStringList BuscaCampoSql(const QString& tabela, const QString& campo,
                                                  const QString& campoChave, const QString& condicao);
/// The session's current company (a 32-bit integer).
VORTA_FRAME_CORE_EXPORT QVariant EmpresaAtual();
/// Next value of a sequence; "Sequence <name> não existe!" when there is no such sequence, any other
/// failure (a busy or read-only database, a lost session) with its own message.
VORTA_FRAME_CORE_EXPORT double ProximaSequencia(const QString& nomeSequencia);
/// The server's date and time, to the second.
VORTA_FRAME_CORE_EXPORT QDateTime DataHoraServidor();
/// Whether the current record of a query holds anything worth saving.
VORTA_FRAME_CORE_EXPORT bool RegistroAlterado(db::Query* query);
/// Every occurrence of old replaced by new, left to right, never re-scanning replaced text.
VORTA_FRAME_CORE_EXPORT QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
/// valueIfTrue when the condition holds, else valueIfFalse.
VORTA_FRAME_CORE_EXPORT QVariant IIf(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso);

/// ProximaSequencia for many values of one sequence: the statement is prepared once (a run that
/// numbers every line of a file). Fails as ProximaSequencia does.
class VORTA_FRAME_CORE_EXPORT SequenciaPreparada {
public:
    explicit SequenciaPreparada(const QString& nomeSequencia);
    ~SequenciaPreparada();
    SequenciaPreparada(const SequenciaPreparada&) = delete;
    SequenciaPreparada& operator=(const SequenciaPreparada&) = delete;
    double proxima();

private:
    QString m_nome;
    std::unique_ptr<db::Statement> m_instrucao;
};

/// The text of ProximaSequencia's failure.
class VORTA_FRAME_CORE_EXPORT SequenceError : public std::runtime_error {
public:
    explicit SequenceError(const QString& name);
};

}   // namespace vorta::frame
