#pragma once
// The embedded database server: the schema of the ERP objects the integration works with, the host's
// packages and the integration package as routines on every connection, demo data, and the creation
// of a new database file.
//
// Loading this library installs its connection initializer (see install()); from then on every
// vorta::db::Connection that opens gets the server's routines, its per-session tables and the login
// check, whether the host or the plug-in opened it.

#include "server_global.h"

#include <QString>
#include <QVariant>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// Version of the database layout that this build writes and reads. 2: on a PostgreSQL server the
/// package's session getters (VORTA.PKG_VORTA.GET_EMPRESA...) are functions of the server too. 3: the
/// indexes that find a fuelling charged by another import. 4: the warnings of the lines, their limits in
/// the parameters, and the index of processed fuellings by pump. 5: the files a folder
/// import took (VORTA_FRO.ARQUIVO_EPTA_IMPORTADO). 6: amounts are exact decimals of a fixed scale
/// (numeric(p,s) on a server; stored binary noise rounded away). 7: on a server, the database's roles
/// (owner, users, readers) own and are granted every object (rights.h). 8: on a server, the logins'
/// companies and rights (VORTA.LOGIN_EMPRESA) and row-level security by the session's company. 9: on a
/// server, requisitions, stock and ledger written only through owner-rights functions, and an import's
/// situation kept consistent with its lines (stockwrites.h). 10: on a server, those functions match the
/// plates by hash, sort in memory, and a large processing gives what an undo reads fresh statistics.
/// 11: every import keeps its file's fingerprint (IMPORTACAO_DADOS_EPTA.SHA256_ARQUIVO), however it came.
/// 12: the warnings are kept compactly (kind and figures, IMPORTACAO_DADOS_EPTA_ALERTA_VALOR) and worded
/// by the view VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA (warningstore.h).
constexpr int kFormatVersion = 12;

/// Installs the connection initializer (idempotent). Loading the library already does this; call it
/// to make the dependency explicit.
VORTA_SERVER_EXPORT void install();

/// Creates every table, view, index and sequence of a new, empty database, and its catalog marker.
/// Runs in one transaction; throws vorta::db::SqlError when the database is not empty.
VORTA_SERVER_EXPORT void createSchema(db::Connection& conn);

/// Fills a database made by createSchema with master data for a first run: companies and a branch,
/// movement types, materials, product and plate mappings, vehicles, cost objects, ledger accounts,
/// employees, drivers, stock balances and the integration parameters (EPTA folder = samplesFolder).
VORTA_SERVER_EXPORT void loadDemoData(db::Connection& conn, const QString& samplesFolder = {});

/// Creates a new database file with the schema (and the demo data when demo is true). The login and the
/// password of the role VORTA_USER come from the deployment settings (database/user, database/password,
/// database/role_password) and are kept only as salted hashes. Refuses a path that holds a non-empty
/// file; a failure leaves no file behind.
VORTA_SERVER_EXPORT void createDatabase(const QString& path, bool demo, const QString& samplesFolder = {});

/// Brings a database of an older layout to this build's (vorta-sql --upgrade), in one transaction.
/// Returns the version it was at; throws vorta::db::SqlError when it is not a database of ours or is
/// newer than this build. notices receives what the upgrade could not do for some rows (an import
/// without its stored text gets no fingerprint).
VORTA_SERVER_EXPORT int upgradeDatabase(const QString& path, QStringList* notices = nullptr);

/// The fingerprint an import keeps of its file: the SHA-256 (hex) of the text the header stores.
VORTA_SERVER_EXPORT QString fingerprintOfStoredText(const QString& text);

/// The sample EPTA files folder found from a program's folder upwards: the source tree's data/samples,
/// or the installed share/epta-znt/samples; empty when there is none.
VORTA_SERVER_EXPORT QString samplesFolderNear(const QString& programFolder);

/// The host's way to set the rights of the current screen for a session (what
/// VORTA.PKG_VORTA.GET_NO_INSERT / GET_NO_UPDATE / GET_NO_DELETE return): 1 forbids, anything else allows.
/// GET_NO_PARAMETROS says 1 on a server when the login lacks the parameters right (never on the file).
VORTA_SERVER_EXPORT void setRights(db::Connection& conn, const QVariant& noInsert, const QVariant& noUpdate,
                                   const QVariant& noDelete);

/// The wording of VORTA.PKG_ERRO.MENSAGEM_ERRO: a database message as the user should read it.
VORTA_SERVER_EXPORT QString wordErrorMessage(const QString& rawMessage);

}   // namespace vorta::server
