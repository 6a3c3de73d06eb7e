#pragma once
// A failing statement, carrying the database's own message (Oracle-shaped: "ORA-nnnnn: text").

#include "dbexport.h"
#include <QString>
#include <stdexcept>

namespace vorta::db {

class VORTA_DB_EXPORT SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message);

    /// The whole message as the database words it, e.g. "ORA-00942: table or view does not exist".
    const QString& message() const { return m_message; }
    /// The number after "ORA-", or 0 when the message carries none.
    int oraCode() const { return m_oraCode; }

    /// An error as a server routine raises it: "ORA-<code>: <text>" (code 20000..20999 for application errors).
    static SqlError oracle(int code, const QString& text);

private:
    QString m_message;
    int m_oraCode = 0;
};

}   // namespace vorta::db
