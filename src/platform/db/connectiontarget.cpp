#include "connectiontarget.h"

#include "sqlerror.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>

namespace vorta::db {

namespace {

const QString kUnreadable = QStringLiteral("<servidor PostgreSQL: texto de conexão ilegível>");

bool isSecretKeyword(const char* keyword)
{
    return qstrcmp(keyword, "password") == 0 || qstrcmp(keyword, "sslpassword") == 0;
}

struct ParsedOptions {
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options{nullptr, &PQconninfoFree};
    explicit operator bool() const { return bool(options); }
};

/// libpq's reading of a URI or keyword=value pairs; empty when it cannot read them.
ParsedOptions parse(const QString& text)
{
    char* error = nullptr;
    ParsedOptions parsed;
    parsed.options.reset(PQconninfoParse(text.toUtf8().constData(), &error));
    PQfreemem(error);   // its wording may quote the text: never shown
    return parsed;
}

bool hasUriScheme(const QString& target)
{
    return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

/// The part of a URI after "scheme://".
QString afterScheme(const QString& uri)
{
    return uri.mid(uri.indexOf(QLatin1String("://")) + 3);
}

/// Whether a URI's user-info holds a password: a ':' before its first '@'. A raw '@', '/', '?' or ':' in a
/// password (which the URI syntax wants percent-encoded) still ends up on this side of the first '@'. An
/// IPv6 host in brackets is no user-info.
bool uriUserInfoHasPassword(const QString& rest)
{
    const int at = int(rest.indexOf(QLatin1Char('@')));
    return at >= 0 && !rest.startsWith(QLatin1Char('[')) && rest.left(at).contains(QLatin1Char(':'));
}

/// Every keyword libpq knows (host, dbname, sslmode, ...).
const QSet<QString>& knownKeywords()
{
    static const QSet<QString> keywords = [] {
        QSet<QString> all;
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (PQconninfoOption* o = defaults; o->keyword; ++o)
                all.insert(QString::fromLatin1(o->keyword));
            PQconninfoFree(defaults);
        }
        return all;
    }();
    return keywords;
}

const QRegularExpression& passwordPair()
{
    // "password=" or "sslpassword=" as a keyword: at the start, after blanks, or as a URI parameter.
    static const QRegularExpression re(QStringLiteral("(^|[\\s?&])(ssl)?password\\s*="),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

/// A URI without its password= (and sslpassword=) parameters. A value ends only where a known keyword
/// follows ("&sslmode="), so a value holding '&' goes whole.
QString withoutPasswordParameters(QString uri)
{
    static const QRegularExpression param(QStringLiteral("([?&])(ssl)?password="),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nextKeyword(QStringLiteral("&([a-z_]+)="));
    for (auto m = param.match(uri); m.hasMatch(); m = param.match(uri)) {
        const qsizetype start = m.capturedStart(0);
        qsizetype end = uri.size();
        for (auto k = nextKeyword.globalMatch(uri, m.capturedEnd(0)); k.hasNext();) {
            const auto next = k.next();
            if (knownKeywords().contains(next.captured(1))) {
                end = next.capturedStart(0);
                break;
            }
        }
        QString rest = uri.mid(end);
        if (m.captured(1) == QLatin1String("?") && rest.startsWith(QLatin1Char('&')))
            rest[0] = QLatin1Char('?');
        uri = uri.left(start) + rest;
    }
    return uri;
}

QString quotedValue(const QString& value)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

/// A URI's shown form: its user-info password and password parameters left out, kept only when libpq
/// then reads it and finds no password in it.
QString shownUri(const QString& uri)
{
    const QString scheme = uri.left(uri.indexOf(QLatin1String("://")) + 3);
    QString rest = afterScheme(uri);
    if (uriUserInfoHasPassword(rest)) {
        // The user is what comes before the ':'; what follows the last '@' is never part of the password.
        const QString user = rest.left(rest.indexOf(QLatin1Char(':')));
        const QString tail = rest.mid(rest.lastIndexOf(QLatin1Char('@')) + 1);
        rest = user.isEmpty() ? tail : user + QLatin1Char('@') + tail;
    }
    const QString candidate = withoutPasswordParameters(scheme + rest);
    const ParsedOptions parsed = parse(candidate);
    if (!parsed)
        return kUnreadable;
    for (PQconninfoOption* o = parsed.options.get(); o->keyword; ++o)
        if (isSecretKeyword(o->keyword) && o->val)
            return kUnreadable;
    return candidate;
}

/// keyword=value pairs rebuilt from libpq's reading, without the password ones. A dbname that is itself
/// a target (libpq reads one there) is shown as one.
QString shownKeywords(const ParsedOptions& parsed)
{
    QStringList pairs;
    for (PQconninfoOption* o = parsed.options.get(); o->keyword; ++o) {
        if (!o->val || isSecretKeyword(o->keyword))
            continue;
        QString value = QString::fromUtf8(o->val);
        if (qstrcmp(o->keyword, "dbname") == 0 && ConnectionTarget::isServer(value))
            value = ConnectionTarget::shown(value);
        pairs << QLatin1String(o->keyword) + QLatin1Char('=') + quotedValue(value);
    }
    return pairs.join(QLatin1Char(' '));
}

}   // namespace

ConnectionTarget::Kind ConnectionTarget::kind(const QString& target)
{
    if (hasUriScheme(target))
        return Kind::ServerUri;
    // libpq refuses unknown keywords and text without '=': what it reads as at least one pair is a
    // connection string, anything else a file.
    const ParsedOptions parsed = parse(target);
    if (!parsed)
        return Kind::File;
    for (PQconninfoOption* o = parsed.options.get(); o->keyword; ++o)
        if (o->val)
            return Kind::ServerKeywords;
    return Kind::File;
}

bool ConnectionTarget::carriesPassword(const QString& target)
{
    if (passwordPair().match(target).hasMatch())
        return true;
    switch (kind(target)) {
    case Kind::ServerUri:
        return uriUserInfoHasPassword(afterScheme(target));
    case Kind::ServerKeywords: {
        const ParsedOptions parsed = parse(target);
        for (PQconninfoOption* o = parsed.options.get(); o->keyword; ++o) {
            if (o->val && isSecretKeyword(o->keyword))
                return true;
            // libpq reads a URI or pairs given as dbname too.
            if (o->val && qstrcmp(o->keyword, "dbname") == 0 && carriesPassword(QString::fromUtf8(o->val)))
                return true;
        }
        return false;
    }
    case Kind::File:
        return false;
    }
    return false;
}

QString ConnectionTarget::shown(const QString& target)
{
    switch (kind(target)) {
    case Kind::ServerUri:
        return shownUri(target);
    case Kind::ServerKeywords:
        return shownKeywords(parse(target));
    case Kind::File:
        // Pairs libpq cannot read that still name a password are no file name to show.
        return carriesPassword(target) ? kUnreadable : target;
    }
    return kUnreadable;
}

void ConnectionTarget::refusePassword(const QString& target)
{
    if (!carriesPassword(target))
        return;
    throw SqlError::oracle(
        12154,
        QStringLiteral("a conexão com o banco de dados %1 traz uma senha, e a senha nunca vai no endereço "
                       "nem no texto de conexão (apareceria na lista de processos e nos registros): "
                       "informe-a em PGPASSWORD, em ~/.pgpass ou na configuração database/password "
                       "(VORTA_DB_PASSWORD)")
            .arg(shown(target)));
}

QString ConnectionTarget::optionHelp()
{
    return QStringLiteral(
        "Arquivo do banco de dados, ou um servidor PostgreSQL: o endereço postgresql://usuario@servidor:porta/banco "
        "ou o texto de conexão \"host=servidor port=5432 dbname=banco user=usuario\" (a senha nunca vai nele: "
        "PGPASSWORD, ~/.pgpass ou VORTA_DB_PASSWORD).");
}

}   // namespace vorta::db
