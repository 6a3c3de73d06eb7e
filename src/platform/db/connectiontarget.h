#pragma once
// The connection target: what a database is named by wherever one is named (--database of the
// programs, the data module's SERVER NAME, the setting database/server). It is a PostgreSQL server
// when it is a connection URI (postgresql://... or postgres://...) or a libpq connection string of
// keyword=value pairs (host=/tmp dbname=vorta user=erp); anything else is the path of an SQLite file.
//
// A password never travels in a target: it would show in a process list, a window caption or a log.
// A target that carries one (a URI's user-info or its password= parameter, a password= pair) is
// refused before anything else happens, and every message, log line and caption shows a target only
// through shown(), which leaves the password out whatever characters it holds.

#include "dbexport.h"
#include <QString>

namespace vorta::db {

class VORTA_DB_EXPORT ConnectionTarget {
public:
    enum class Kind { File, ServerUri, ServerKeywords };

    static Kind kind(const QString& target);
    /// Whether the target names a PostgreSQL server (a URI or keyword=value pairs).
    static bool isServer(const QString& target) { return kind(target) != Kind::File; }

    /// Whether the target carries a password. Errs on the safe side: a URI whose user-info holds a ':'
    /// (before its first '@'), a password= parameter or pair anywhere, also in text libpq cannot read.
    static bool carriesPassword(const QString& target);

    /// The target as it may be shown or logged: a file path as it is; a server target without any
    /// password, rebuilt from what libpq reads in it; a server target that cannot be read, a generic
    /// wording that holds none of its text.
    static QString shown(const QString& target);

    /// Throws SqlError (ORA-12154, in Portuguese) when the target carries a password: the message shows
    /// the target without it and says where the password comes from.
    static void refusePassword(const QString& target);

    /// What the programs' --database option says it takes.
    static QString optionHelp();
};

}   // namespace vorta::db
