#pragma once
// A client-side data-access failure (a value that does not convert, a field that does not exist,
// an operation the dataset's state does not allow), worded for the user.

#include "dbexport.h"
#include <QString>
#include <stdexcept>

namespace vorta::db {

class VORTA_DB_EXPORT DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}   // namespace vorta::db
