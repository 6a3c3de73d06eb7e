#pragma once
// The host ERP's database objects that the plug-in calls, as routines of every session:
// VORTA.PKG_VORTA (current company, screen rights), VORTA.SET_NLS_PARAMETERS, VORTA.PKG_ERRO,
// VORTA_FIS.PKG_CONTA_CONTABIL, VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL and SYS.SET_ROLE.

namespace vorta::db {
class Connection;
}

namespace vorta::server {

void registerHostPackages(db::Connection& conn);

}   // namespace vorta::server
