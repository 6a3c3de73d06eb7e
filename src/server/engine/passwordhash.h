#pragma once
// Salted, stretched password hashes (PBKDF2 with HMAC-SHA-256), the only form in which the server keeps
// a login or role password. The stored text names the method, the work factor and the salt, so the
// factor can be raised later without breaking older files.

#include "server_global.h"

#include <QByteArray>
#include <QString>

namespace vorta::server {

class VORTA_SERVER_EXPORT PasswordHash {
public:
    /// A new stored form for a secret, with a fresh random salt.
    static QString make(const QString& secret);
    /// Whether a secret matches a stored form; false for a malformed one. Compares in constant time.
    static bool matches(const QString& stored, const QString& secret);

    /// PBKDF2-HMAC-SHA-256 (RFC 8018).
    static QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations, int length);
};

}   // namespace vorta::server
