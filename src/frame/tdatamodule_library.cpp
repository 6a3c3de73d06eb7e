/*
 * Sets up what the library's windows share: the database object, the translation dispatcher and
 * the localizer of the controls. The constructor registers the dispatcher as the current one,
 * hooks session setup to the connection and then looks for the translation file, so a missing file
 * leaves the module usable. When Database1 connects, the hook enables the role, sets the NLS
 * parameters and selects the company, in that order. The destructor takes back the global
 * registrations that still point at this module.
 */
#include "tdatamodule_library.h"

#include "platform/db/databaseerror.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorta::frame {

TDataModule_Library::TDataModule_Library(QObject* owner, const QString& executableFolder)
    : QObject(owner),
      m_executableFolder(executableFolder)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new lang::SiLangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    lang::SiLangDispatcher::setCurrent(siLangDispatcher_Main);
    Database1 = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    Database1->setParams(storedParams());
    // The hook reads its company from the parameters stored just above, so a session opened
    // through Database1 starts with those values.
    Database1->afterConnect = [this](db::Database& d) { Database1AfterConnect(d); };
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    // Releases a bound host handle without closing the host's session.
    Database1.reset();
    // cxLocalizer is a member and the dispatcher a child object, so both die after this body, and
    // a global pointer left behind would dangle. The comparison leaves alone a registration that
    // another module has made since.
    if (TcxLocalizer::current() == &cxLocalizer)
        TcxLocalizer::setCurrent(nullptr);
    if (lang::SiLangDispatcher::current() == siLangDispatcher_Main)
        lang::SiLangDispatcher::setCurrent(nullptr);
}

// Builds NAME=value entries. Server, user and password are looked up at each call, the rest is
// fixed; DEFAULT COMPANY is read back by Database1AfterConnect.
QStringList TDataModule_Library::storedParams()
{
    const QString group = QStringLiteral("database");
    return {
        QStringLiteral("SERVER NAME=") + db::setting(group, QStringLiteral("server"), "VORTA_DB_SERVER"),
        QStringLiteral("USER NAME=") + db::setting(group, QStringLiteral("user"), "VORTA_DB_USER"),
        QStringLiteral("PASSWORD=") + db::setting(group, QStringLiteral("password"), "VORTA_DB_PASSWORD"),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

void TDataModule_Library::DataModuleCreate(QObject*)
{
    const QString folder = m_executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_executableFolder;
    const QString path = QDir(folder).filePath(translationFileName());
    if (!QFileInfo::exists(path))
        return;   // the controls keep their built-in texts
    if (!cxLocalizer.LoadFromFile(path))
        return;
    // Index 1 is the second section of the file: with [A] followed by [B], the controls get B. If
    // the file has a single section, the index is out of range and text() returns the fallbacks.
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
    TcxLocalizer::setCurrent(&cxLocalizer);
}

void TDataModule_Library::Database1AfterConnect(db::Database& Sender)
{
    db::Query q;
    // The role password is a deployment setting of 29 letters and digits; anything else is refused
    // before it could change the statement.
    const QString rolePassword = db::setting(QStringLiteral("database"), QStringLiteral("role_password"),
                                             "VORTA_ROLE_PASSWORD");
    // The password is joined into the statement text below, so characters such as spaces, quotes
    // or semicolons must not reach it. An empty value passes the pattern and selects the form
    // without IDENTIFIED BY.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]*$"));
    if (!plain.match(rolePassword).hasMatch())
        throw db::DatabaseError(
            QStringLiteral("A senha do papel VORTA_USER na configuração contém caracteres inválidos"));
    q.setSqlText(rolePassword.isEmpty() ? QStringLiteral("SET ROLE VORTA_USER")
                                        : QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY ") + rolePassword);
    q.execSql();
    q.setSqlText(QStringLiteral("BEGIN VORTA.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    q.setSqlText(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"));
    double company = 1;
    // A DEFAULT COMPANY that does not parse as a number falls back to company 1, whatever the
    // parser left in the variable.
    if (!db::RegionalSettings::instance().parseNumber(Sender.paramValue(QStringLiteral("DEFAULT COMPANY")), &company))
        company = 1;
    q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    q.execSql();
}

// Runs the same call as the connect hook, with the company given here. The choice is not written
// back to the parameters, so if the hook runs again the session returns to DEFAULT COMPANY.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query q;
    q.setSqlText(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.execSql();
}

}   // namespace vorta::frame
