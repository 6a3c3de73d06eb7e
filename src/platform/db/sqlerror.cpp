/*
 * Keeps a failing statement's message and reads the first five-digit "ORA-" number from it;
 * oracle() pads its code, so 942 is written "ORA-00942" and read back as 942.
 */
#include "sqlerror.h"

#include <QRegularExpression>

namespace vorta::db {

SqlError::SqlError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
    static const QRegularExpression code(QStringLiteral("ORA-(\\d{5})"));
    const auto m = code.match(message);
    if (m.hasMatch())
        m_oraCode = m.captured(1).toInt();
}

SqlError SqlError::oracle(int code, const QString& text)
{
    return SqlError(QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text));
}

}   // namespace vorta::db
