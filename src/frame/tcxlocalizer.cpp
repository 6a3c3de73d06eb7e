/*
 * Parses the INI-like text into one ID-to-text table per section and answers lookups from the
 * table at the chosen index. Loading sets neither the index nor the active flag; until both fit, a
 * lookup returns the caller's fallback.
 */
#include "tcxlocalizer.h"

#include <QFile>
#include <QStringDecoder>

namespace vorta::frame {

namespace {
TcxLocalizer* g_current = nullptr;
}

TcxLocalizer* TcxLocalizer::current()
{
    return g_current;
}
void TcxLocalizer::setCurrent(TcxLocalizer* l)
{
    g_current = l;
}

bool TcxLocalizer::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to U+FFFD, so the whole file is then read again as
    // Latin-1.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    m_languages.clear();
    m_texts.clear();
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_languages << line.mid(1, line.size() - 2);
            m_texts.append(QHash<QString, QString>());
            continue;
        }
        // The first '=' splits: "a = x=y" gives ID "a" and text " x=y". Entries before the first
        // section are dropped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !m_texts.isEmpty())
            m_texts.last().insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return true;
}

QString TcxLocalizer::text(const QString& id, const QString& fallback) const
{
    if (!m_active || m_index < 0 || m_index >= m_texts.size())
        return fallback;
    return m_texts[m_index].value(id, fallback);
}

}   // namespace vorta::frame
