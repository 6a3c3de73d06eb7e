/*
 * Reads the built-ins script from the library's Qt resources as UTF-8 and throws
 * std::runtime_error when it cannot be opened.
 */
#include "pgbuiltins.h"

#include <QFile>

#include <stdexcept>

namespace vorta::server {

QString oracleBuiltinsSql()
{
    QFile file(QStringLiteral(":/vorta/server/pg/oraclebuiltins.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the Oracle built-ins script is missing from the server library's resources");
    return QString::fromUtf8(file.readAll());
}

}   // namespace vorta::server
