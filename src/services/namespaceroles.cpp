/*
 * Keeps one URI per one-letter role and expands texts such as "D:SGT.WebService" into full
 * namespace names. fromSettings() chooses a value for each role and stores it through setUri(),
 * which applies the slash rules; uri() and resolve() then read the table. A role without a stored
 * entry yields its built-in default.
 */
#include "namespaceroles.h"

#include "platform/config/settings.h"

#include <cstring>
#include <stdexcept>

namespace vorta::services {

namespace {
bool isRole(QChar role)
{
    // strchr() also matches the closing zero of Roles, so a null character would pass as a role
    // without the test against 0.
    return role.unicode() < 128 && role.unicode() != 0 && std::strchr(NamespaceRoles::Roles, role.toLatin1());
}

QString normalized(QChar role, QString uri)
{
    uri = uri.trimmed();
    if (role == QLatin1Char('T') || role == QLatin1Char('D') || role == QLatin1Char('S')) {
        if (!uri.endsWith(QLatin1Char('/')))
            uri += QLatin1Char('/');
    } else if (role == QLatin1Char('P')) {
        // Strips repeated slashes too: "host//" becomes "host" here, but stays as it is for T, D
        // and S.
        while (uri.endsWith(QLatin1Char('/')))
            uri.chop(1);
    }
    return uri;
}
}   // namespace

QString NamespaceRoles::defaultUri(QChar role)
{
    switch (role.toLatin1()) {
    case 'T':
        return QStringLiteral("http://tempuri.org/");
    case 'D':
        return QStringLiteral("http://schemas.datacontract.org/2004/07/");
    case 'A':
        return QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    case 'M':
        return QStringLiteral("http://schemas.microsoft.com/Message");
    case 'R':
        return QStringLiteral("http://localhost/sivirafull/Service.asmx");
    case 'S':
        return QStringLiteral("http://localhost/safetrace/");
    case 'P':
        return QStringLiteral("http://localhost");
    default:
        throw std::invalid_argument("unknown namespace role");
    }
}

NamespaceRoles NamespaceRoles::fromSettings()
{
    NamespaceRoles roles;
    for (const char* r = Roles; *r; ++r) {
        const QChar role = QLatin1Char(*r);
        // A blank variable counts as not set, so the variable is read here rather than by setting().
        QString uri = qEnvironmentVariable(qPrintable(QStringLiteral("VORTA_SOAP_NS_") + role)).trimmed();
        if (uri.isEmpty())
            uri = config::setting(QStringLiteral("soap"), QStringLiteral("namespace_") + role, nullptr).trimmed();
        roles.setUri(role, uri.isEmpty() ? defaultUri(role) : uri);
    }
    return roles;
}

QString NamespaceRoles::uri(QChar role) const
{
    if (!isRole(role))
        throw std::invalid_argument("unknown namespace role");
    // The default is worked out even when an entry exists; the role check above keeps defaultUri()
    // from throwing.
    return m_uris.value(role, defaultUri(role));
}

void NamespaceRoles::setUri(QChar role, const QString& uri)
{
    if (!isRole(role))
        throw std::invalid_argument("unknown namespace role");
    m_uris.insert(role, normalized(role, uri));
}

QString NamespaceRoles::resolve(const QString& text) const
{
    // "urn:x" has its colon at index 3 and so passes through unchanged.
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && isRole(text.at(0)))
        return uri(text.at(0)) + text.mid(2);
    return text;
}

}   // namespace vorta::services
