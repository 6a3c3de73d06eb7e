#pragma once

#include <QHash>
#include <QString>

namespace vorta::services {

// The namespace URIs of the outside services, by role:
//   T the common target namespace (ends in "/"), D the data-contract root (ends in "/"),
//   A the serialization-arrays namespace, M the message namespace, R the Ravex trip service,
//   S the traceability service (ends in "/"), P the PamCard service (no trailing "/").
// Each comes from the environment variable VORTA_SOAP_NS_<role> (blank counts as not set), else from
// the configuration files (group "soap", key "namespace_<role>"; platform/config/settings.h), else
// from the built-in default. The trailing
// slash rules above are applied to whatever is configured.
class NamespaceRoles {
public:
    static constexpr const char* Roles = "TDAMRSP";

    // Reads every role from the environment and the configuration file.
    static NamespaceRoles fromSettings();
    static QString defaultUri(QChar role);

    // Throws std::invalid_argument for an unknown role.
    QString uri(QChar role) const;
    void setUri(QChar role, const QString& uri);

    // "D:<path>" → D followed by the path; "T:" → T; any other text (the fixed "urn:" namespaces,
    // SOAP-action patterns without a role) unchanged.
    QString resolve(const QString& text) const;

private:
    QHash<QChar, QString> m_uris;
};

}   // namespace vorta::services
