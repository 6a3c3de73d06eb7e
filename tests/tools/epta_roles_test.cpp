// The roles a server database gets from vorta-sql --create and --upgrade, seen as its users see them:
// logins in the users role, in the readers role and in none run the epta program and vorta-sql; the
// owner role owns everything and logs in as nobody; a login without the right to make roles creates
// nothing; an upgraded database of the previous layout serves the users role, the tables the upgrade
// adds included. A login works only in the companies vorta-sql --grant gave it, with the rights given
// there: the table of cases runs the tools as each login would.

#include "toolrun.h"
#include "testdatabase.h"

#include "platform/db/connection.h"
#include "platform/db/sqlerror.h"
#include "server/engine/rights.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

using vorta::db::Connection;
using vorta::server::rights::roleNames;

namespace {

// Checks the naming rule by itself, without a server: a suffix on the database name when it fits,
// and a shortened but still distinct name when it doesn't.
TEST(RoleNames, AreTheDatabaseNameWithASuffixWithinTheServersLimit)
{
    const auto names = roleNames(QStringLiteral("vorta"));
    EXPECT_EQ(names.owner, QLatin1String("vorta_owner"));
    EXPECT_EQ(names.users, QLatin1String("vorta_users"));
    EXPECT_EQ(names.readers, QLatin1String("vorta_readers"));

    // Long names, alike in their first 60 bytes, and one of two-byte characters that must not be cut
    // in the middle of one.
    const QString a = QString(60, QLatin1Char('x')) + QStringLiteral("_a");
    // Both names are 62 bytes long, so even the shortest suffix, _owner or _users with 6 bytes,
    // takes them to 68, past the 63 bytes PostgreSQL keeps of an identifier. They differ only in
    // the last character, the part a plain cut would lose.
    const QString b = QString(60, QLatin1Char('x')) + QStringLiteral("_b");
    // 31 characters of two bytes each make 62 bytes, so the suffix again goes past the limit. A
    // limit counted in characters would find 31 + 8 = 39 and shorten nothing, which the size check
    // in bytes below catches.
    const QString accents = QString(31, QChar(0x00E7));
    for (const QString& database : {a, b, accents}) {
        SCOPED_TRACE(database.toStdString());
        for (const QString& role :
             {roleNames(database).owner, roleNames(database).users, roleNames(database).readers}) {
            // The size is taken in UTF-8 bytes because the server limits bytes, not characters.
            // PostgreSQL cuts a longer identifier down by itself, and the role would then exist
            // under another name than the one computed here.
            EXPECT_LE(role.toUtf8().size(), 63) << role.toStdString();
            EXPECT_EQ(QString::fromUtf8(role.toUtf8()), role);
            // Bytes cut inside a two-byte character and decoded again give U+FFFD. That text
            // survives the round trip above, so it needs this check of its own.
            EXPECT_FALSE(role.contains(QChar::ReplacementCharacter));
        }
        // The suffix must survive whole, so the shortening has to come out of the database part.
        // Otherwise the three roles of one database could end up with the same name.
        EXPECT_TRUE(roleNames(database).readers.endsWith(QLatin1String("_readers")));
    }
    // With _readers taking 8 of the 63 bytes, at most 55 are left for the database, and the first
    // 55 bytes of a and b are the same. The names differ only if the shortening keeps something
    // derived from the whole name.
    EXPECT_NE(roleNames(a).readers, roleNames(b).readers);
}

// Gives each test a scratch database and the helpers that run the tools on it as a chosen login.
// SetUp doesn't create the product's schemas or roles: a test calls createDemo first, and only
// then can login() put a login in one of m_roles. Logins belong to the whole server, not to the
// database, so the fixture records them and TearDown drops them.
class EptaRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, leaving m_db empty and m_database null. The test
        // body doesn't run then, but TearDown still does.
        if (!testdb::onPostgres())
            GTEST_SKIP() << "roles of a database server; the embedded file is single-user";
        m_database = std::make_unique<testdb::ScratchDatabase>(m_dir.path());
        m_db = m_database->name();
        // The address is a URL whose path is the database name after a slash, so mid(1) turns
        // "/abc" into "abc". The role names are computed with the same function the first test
        // checks, so the fixture needs no copy of the rule.
        m_roles = roleNames(QUrl(m_db).path().mid(1));
        m_arquivo = m_dir.filePath(QStringLiteral("ABAST.txt"));
        // The file is closed when f goes out of scope at the end of SetUp, so its line is on disk
        // before a tool is started to read it.
        QFile f(m_arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLinhaEpta + "\r\n");
    }

    // Runs before the fixture's members are destroyed, so the scratch database still exists while
    // the logins' grants in it are taken back.
    void TearDown() override
    {
        // Covers the skipped test as well: it made no login, and there is no database address to
        // connect to.
        if (m_logins.isEmpty())
            return;
        auto conn = admin();
        // PostgreSQL refuses to drop a role that still owns something or holds a privilege. DROP
        // OWNED BY removes both in the current database, so it has to come first and run on a
        // session of this database.
        for (const QString& login : m_logins)
            conn->execScriptNative(QStringLiteral("DROP OWNED BY \"%1\"; DROP ROLE \"%1\"").arg(login));
    }

    /// A session of the test's own login; it also opens the database before it is created.
    std::shared_ptr<Connection> admin() const
    {
        vorta::db::ConnectOptions options;
        options.path = m_db;
        options.create = true;
        return Connection::open(options);
    }

    // Returns the tool's result without checking it, because some tests expect the creation to be
    // refused. An empty login stands for the test's own.
    ToolRun createDemo(const QString& login = {})
    {
        return runTool(QStringLiteral("vorta-sql"),
                       {QStringLiteral("--database"), as(login), QStringLiteral("--create"), QStringLiteral("--demo")});
    }

    /// A login of this test (named after its database, which no other test shares), in the role given.
    QString login(const char* name, const QString& role = {}, const QString& rights = {})
    {
        // For a database abc the name "escriturario" gives abc_escriturario. Tests may therefore
        // reuse the short names, although logins are shared by the whole server.
        const QString login = QUrl(m_db).path().mid(1) + QLatin1Char('_') + QLatin1String(name);
        // The rights are pasted in as SQL keywords, such as NOCREATEROLE, and may be empty. The
        // names are quoted, so the server keeps their case and characters as they are.
        QString sql = QStringLiteral("CREATE ROLE \"%1\" LOGIN %2").arg(login, rights);
        // The role must already exist, so a call that names one of m_roles comes after the
        // database was created. Without a role the login starts as a member of nothing.
        if (!role.isEmpty())
            sql += QStringLiteral("; GRANT \"%1\" TO \"%2\"").arg(role, login);
        admin()->execScriptNative(sql);
        // Recorded only once the server has accepted the script. If it throws, TearDown doesn't
        // try to drop a login that was not made.
        m_logins << login;
        return login;
    }

    /// The database's address with the login given (the test's own when empty).
    QString as(const QString& login) const
    {
        if (login.isEmpty())
            return m_db;
        // Only the user name is replaced: host, port and database stay those of the test's own
        // address, so each login reaches the same database.
        QUrl url(m_db);
        url.setUserName(login);
        return url.toString();
    }

    ToolRun epta(const QString& login, const QStringList& args) const
    {
        return runTool(QStringLiteral("epta"), args + QStringList{QStringLiteral("--database"), as(login)});
    }
    ToolRun sql(const QString& login, const QString& statement) const
    {
        return runTool(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), as(login), statement});
    }

    // The arguments of an import of the one-line file into company 1. They can be used repeatedly:
    // importing the same file again adds another import, which the tables of cases count on.
    QStringList importNew() const
    {
        return {QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                m_arquivo};
    }

    /// vorta-sql --grant (rights: empty for every right) or --revoke, as the login given.
    ToolRun grant(const QString& grantee, const char* company, const char* rights = nullptr,
                  const QString& by = {}) const
    {
        QStringList args{QStringLiteral("--database"), as(by),
                         QStringLiteral("--grant"),    grantee,
                         QStringLiteral("--company"),  QLatin1String(company)};
        // Three cases need telling apart: a null pointer leaves the option out and grants every
        // right, "none" opens the company without any right to write, and a list such as
        // "insert,update" gives just those.
        if (rights)
            args << QStringLiteral("--rights") << QLatin1String(rights);
        return runTool(QStringLiteral("vorta-sql"), args);
    }
    // Runs as the test's own login. Without a company the option is left out, and the login loses
    // all its companies at once.
    ToolRun revoke(const QString& login, const char* company = nullptr) const
    {
        QStringList args{QStringLiteral("--database"), m_db, QStringLiteral("--revoke"), login};
        if (company)
            args << QStringLiteral("--company") << QLatin1String(company);
        return runTool(QStringLiteral("vorta-sql"), args);
    }

    /// The demo database with import 1 in company 1 and import 2 in company 2, the administrator's.
    void createWithImportsOfCompanies1And2()
    {
        // An ASSERT leaves only the function it stands in, so callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. The order of the two imports matters:
        // the tests refer to them by the numbers 1 and 2.
        const ToolRun created = createDemo();
        ASSERT_EQ(created.status, 0) << created.err.toStdString();
        ASSERT_EQ(epta({}, importNew()).status, 0);
        // The line names company 1: in company 2 it is stored with a message (status 1), still an import.
        ASSERT_EQ(epta({},
                       {QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("2"),
                        QStringLiteral("--file"), m_arquivo})
                      .status,
                  1);
    }

    // Counts on a new session of the test's own login, so the figure covers the imports of all
    // companies, whatever the login under test is able to see.
    int imports() const
    {
        return Connection::open({m_db})
            ->queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\""))
            .toInt();
    }

    // Declared before m_database and so destroyed after it: the scratch database was given this
    // directory's path and goes away while the directory is still there.
    QTemporaryDir m_dir;
    std::unique_ptr<testdb::ScratchDatabase> m_database;
    // The whole connection address, not the bare database name. Code that needs the name takes it
    // from the URL's path.
    QString m_db;
    QString m_arquivo;
    vorta::server::rights::RoleNames m_roles;
    // The logins to drop in TearDown, filled by login(). A role created in any other way has to be
    // cleaned up by whoever made it.
    QStringList m_logins;
};

TEST_F(EptaRoles, EachRoleDoesWhatItIsForAndNothingMore)
{
    const ToolRun created = createDemo();
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    ASSERT_EQ(epta({}, importNew()).status, 0);   // import 1, for the exports

    const QString clerk = login("escriturario", m_roles.users);
    const QString reporting = login("relatorios", m_roles.readers);
    const QString stranger = login("sem_papel");
    // Membership of a role isn't enough to work in a company, so both logins also get a grant for
    // company 1. The reader's is "none": the company is open to it, with no right to write. The
    // stranger gets neither role nor grant.
    ASSERT_EQ(grant(clerk, "1").status, 0);
    ASSERT_EQ(grant(reporting, "1", "none").status, 0);
    const QString output = m_dir.filePath(QStringLiteral("linhas.csv"));
    const QStringList list{QStringLiteral("list"), QStringLiteral("--company"), QStringLiteral("1"),
                           QStringLiteral("--all")};
    const QStringList exportLines{QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("1"),
                                  QStringLiteral("--output"), output};
    const QString parameterWrite = QStringLiteral(
        "UPDATE VORTA_FRO.PARAMETRO_EPTA SET CAMINHO_ARQUIVO_EPTA = '/epta';");
    // The cases share one database and run from top to bottom, so a row sees what the rows before
    // it changed. The refused attempts on import 1 come first, while it is still waiting to be
    // processed.
    const struct {
        QString login;
        const char* action;
        bool allowed;
    } cases[] = {
        // Import 1 is processed by the clerk only after the readers tried.
        {reporting, "list", true},        {reporting, "export", true},     {reporting, "import", false},
        {reporting, "parameters", false}, {reporting, "process", false},   {stranger, "list", false},
        {stranger, "import", false},      {stranger, "parameters", false}, {clerk, "list", true},
        {clerk, "import", true},          {clerk, "export", true},         {clerk, "parameters", true},
        {clerk, "process", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.login.toStdString() + ' ' + k.action);
        const QString action = QLatin1String(k.action);
        const int before = imports();
        // An action that matches none of the four names falls through to the parameter write, the
        // one case that goes through vorta-sql instead of epta. A new action therefore needs its
        // own branch here, or it silently runs that UPDATE.
        const ToolRun r = action == QLatin1String("list") ? epta(k.login, list)
            : action == QLatin1String("import")           ? epta(k.login, importNew())
            : action == QLatin1String("export")           ? epta(k.login, exportLines)
            : action == QLatin1String("process")
            ? epta(k.login,
                   {QStringLiteral("process"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")})
            : sql(k.login, parameterWrite);
        if (k.allowed) {
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            // The exit status alone isn't taken as proof of success: a server message printed on
            // the error stream fails the case too.
            EXPECT_FALSE(r.err.contains(QLatin1String("ORA-"))) << r.err.toStdString();
        } else {
            EXPECT_NE(r.status, 0);
            // Both streams are searched, since it makes no difference here on which of them a tool
            // prints the refusal. Asking for ORA-01031 makes sure the run failed for a missing
            // privilege and not, for example, for a wrong argument.
            EXPECT_TRUE((r.out + r.err).contains(QLatin1String("ORA-01031")))
                << r.out.toStdString() << r.err.toStdString();
            EXPECT_EQ(imports(), before) << "a refused run leaves nothing behind";
        }
        // A status of 0 doesn't show that anything was stored. For the clerk's import the count
        // has to go from 1, the administrator's import, to 2.
        if (k.allowed && action == QLatin1String("import")) {
            EXPECT_EQ(imports(), before + 1);
        }
    }
}

TEST_F(EptaRoles, TheOwnerRoleOwnsEverythingAndLogsInAsNobody)
{
    const ToolRun created = createDemo();
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    auto conn = Connection::open({m_db});
    // Collects the owner of each schema, relation, function and operator under a vorta name and
    // keeps those that don't belong to the owner role. The result must be empty; a row such as
    // ('function', 3) would say which kind went wrong and how often. The regrole cast turns the
    // name into the role's id and raises an error if no such role exists, so a missing role can't
    // pass as an empty result.
    EXPECT_EQ(
        conn->queryNative(
            QStringLiteral(
                "SELECT kind, count(*) FROM ("
                " SELECT 'schema' AS kind, nspowner AS owner FROM pg_namespace WHERE nspname LIKE 'vorta%'"
                " UNION ALL SELECT 'relation', c.relowner FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname LIKE 'vorta%'"
                " UNION ALL SELECT 'function', p.proowner FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname LIKE 'vorta%'"
                " UNION ALL SELECT 'operator', o.oprowner FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace WHERE n.nspname LIKE 'vorta%'"
                ") o WHERE owner <> ?1::regrole GROUP BY kind"),
            {m_roles.owner}),
        std::vector<QVariantList>{})
        << "objects of another owner";
    // The login that created the database acts through its membership.
    EXPECT_EQ(conn->queryValueNative(QStringLiteral("SELECT pg_has_role(current_user, ?1, 'USAGE')"), {m_roles.owner})
                  .toBool(),
              true);

    // The address carries the owner role as its user. The refusal must come at connection time,
    // with the message for a role that may not log in, before any company or right is looked at.
    const ToolRun r = epta(m_roles.owner, {QStringLiteral("list"), QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("ORA-01045: o usuário não tem permissão para entrar")))
        << r.err.toStdString();
}

TEST_F(EptaRoles, ALoginThatMayNotMakeRolesCreatesNothing)
{
    // NOCREATEROLE is PostgreSQL's default; written out, it shows the one thing this login lacks.
    const QString creator = login("criador", {}, QStringLiteral("NOCREATEROLE"));
    // With CREATE on the database the login could make the schemas. The right to make roles is
    // thus the only obstacle left, and the refusal below can't come from anything else.
    admin()->execScriptNative(
        QStringLiteral("GRANT CREATE ON DATABASE \"%1\" TO \"%2\"").arg(QUrl(m_db).path().mid(1), creator));
    ToolRun r = createDemo(creator);
    EXPECT_NE(r.status, 0);
    // The message has to carry the code, the missing attribute and the role that could not be
    // made, so that an administrator can act on it.
    EXPECT_TRUE(r.err.startsWith(QLatin1String("ORA-01031")) && r.err.contains(QLatin1String("CREATEROLE"))
                && r.err.contains(m_roles.owner))
        << r.err.toStdString();
    // Looks for what a half-finished creation would leave: schemas in this database, and the owner
    // role, which lives in the server's shared catalog and would outlast the database.
    auto conn = admin();
    EXPECT_EQ(
        conn->queryValueNative(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'vorta%'")).toInt(),
        0);
    EXPECT_EQ(
        conn->queryValueNative(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?1"), {m_roles.owner})
            .toInt(),
        0);

    // With the right, the same login creates it (neither superuser nor owner of the database).
    conn->execScriptNative(QStringLiteral("ALTER ROLE \"%1\" CREATEROLE").arg(creator));
    // The second run starts from the same database as the refused one. It would stumble over
    // anything the first had left there.
    r = createDemo(creator);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString clerk = login("escriturario", m_roles.users);
    // The creator grants under its own login. Granting takes membership of the owner role, as a
    // later test shows, so this also proves that creating the database made the creator a member.
    const ToolRun granted = grant(clerk, "1", nullptr, creator);
    ASSERT_EQ(granted.status, 0) << granted.err.toStdString();
    const ToolRun imported = epta(clerk, importNew());
    EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
}

// A server database of the previous layout: no roles, every object the creating login's, and the
// record of the files a folder import took still to come with the upgrade.
TEST_F(EptaRoles, AnUpgradedDatabaseServesTheUsersRoleWithTheTablesTheUpgradeAdds)
{
    const ToolRun created = createDemo();
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    {
        // The inner block ends this session before the upgrade starts, so the tool doesn't meet a
        // connection still open on the tables it changes.
        auto conn = Connection::open({m_db});
        // The order matters. REASSIGN OWNED first hands the objects to the current login; run
        // before it, DROP OWNED BY the owner role would delete the tables themselves. After it,
        // DROP OWNED only clears the remaining grants, without which DROP ROLE would be refused.
        // The last two statements take away the table the upgrade has to add and set the recorded
        // version back, so --upgrade finds work to do.
        conn->execScriptNative(
            QStringLiteral(
                "REASSIGN OWNED BY \"%1\" TO current_user; DROP OWNED BY \"%1\"; DROP OWNED BY \"%2\"; DROP OWNED BY \"%3\"; DROP ROLE \"%1\", \"%2\", \"%3\";"
                "DROP TABLE vorta_fro.arquivo_epta_importado;"
                "UPDATE vorta_ora.vorta_server_info SET value = '4' WHERE key = 'format_version'")
                .arg(m_roles.owner, m_roles.users, m_roles.readers));
    }
    const ToolRun upgraded = runTool(QStringLiteral("vorta-sql"),
                                     {QStringLiteral("--database"), m_db, QStringLiteral("--upgrade")});
    ASSERT_EQ(upgraded.status, 0) << upgraded.err.toStdString();

    // This role was dropped above, so the login can be made only if the upgrade created the roles
    // again.
    const QString clerk = login("escriturario", m_roles.users);
    ASSERT_EQ(grant(clerk, "1").status, 0);
    // The folder is the test's own directory, where SetUp wrote ABAST.txt. A folder import records
    // the files it took, so the clerk needs rights on the very table that the upgrade has just
    // added.
    const ToolRun folder = epta(clerk,
                                {QStringLiteral("import-folder"), QStringLiteral("--company"), QStringLiteral("1"),
                                 QStringLiteral("--folder"), m_dir.path(), QStringLiteral("--settle-ms"),
                                 QStringLiteral("50")});
    EXPECT_EQ(folder.status, 0) << folder.err.toStdString() << folder.out.toStdString();
    // Nothing was imported before, so exactly one import shows that the file was taken, and taken
    // once.
    EXPECT_EQ(imports(), 1);
    const QString reporting = login("relatorios", m_roles.readers);
    ASSERT_EQ(grant(reporting, "1", "none").status, 0);
    const ToolRun listed = epta(reporting, {QStringLiteral("list"), QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    // The reader must see the clerk's import by its file name: its role covers tables that came
    // with the upgrade, not just a database made new.
    EXPECT_TRUE(listed.out.contains(QLatin1String("ABAST"))) << listed.out.toStdString();
}

// Each login does, in each company, what its grant allows; the rest is refused with ORA-01031 and the
// reason. Imports 1 (company 1) and 2 (company 2) are the administrator's.
TEST_F(EptaRoles, ALoginWorksOnlyInItsCompaniesWithItsRights)
{
    ASSERT_NO_FATAL_FAILURE(createWithImportsOfCompanies1And2());

    // The first three logins are created without a role and get everything they can do from the
    // grants below.
    const QString clerk = login("escriturario");
    const QString typist = login("digitador");
    const QString viewer = login("consulta");
    // The opposite case: a member of the users role without a grant. The role by itself must not
    // open any company.
    const QString none = login("sem_empresa", m_roles.users);
    ASSERT_EQ(grant(clerk, "1").status, 0);
    ASSERT_EQ(grant(typist, "1", "insert").status, 0);
    ASSERT_EQ(grant(viewer, "1", "none").status, 0);
    // The viewer has no right to write in company 1 and every right in company 3. The refusals in
    // company 1 show that rights don't carry over from one company to another, while the
    // parameters, which belong to no company, are open to it through company 3.
    ASSERT_EQ(grant(viewer, "3", "all").status, 0);

    // A folder of its own, holding nothing but a copy of the file. The test's directory also
    // receives the exported linhas.csv, which a folder import should not come across.
    QDir folder(m_dir.filePath(QStringLiteral("pasta")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QFile::copy(m_arquivo, folder.filePath(QStringLiteral("ABAST.txt"))));
    const QString output = m_dir.filePath(QStringLiteral("linhas.csv"));
    const auto company = [](const char* n) { return QStringList{QStringLiteral("--company"), QLatin1String(n)}; };
    // Builds the arguments of the commands that work on an existing import. No company is named,
    // so a case that needs one adds it.
    const auto onImport = [](const char* command, const char* id) {
        return QStringList{QLatin1String(command), QStringLiteral("--id"), QLatin1String(id), QStringLiteral("--yes")};
    };
    // Each row is one run of a tool, and the rows share the database. The clerk's validate,
    // process and undo of import 1 build on each other and stand in that order, after the refused
    // attempts of the other logins. An empty refusal means the run must succeed; any other text
    // must appear in what the tool says.
    const struct {
        QString login;
        const char* what;
        QStringList args;   // epta's; empty: write the parameters with vorta-sql
        const char* refusal;   // empty: allowed
        QString statement = {};   // run with vorta-sql instead, when given
    } cases[] = {
        {clerk, "list 1", QStringList{QStringLiteral("list"), QStringLiteral("--all")} + company("1"), ""},
        {clerk, "list 2", QStringList{QStringLiteral("list")} + company("2"),
         "não pode trabalhar na empresa 2 (empresas liberadas: 1)"},
        {clerk, "export 2",
         QStringList{QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("2"), QStringLiteral("--output"),
                     output}
             + company("1"),
         "2"},
        {clerk, "import-folder 2",
         QStringList{QStringLiteral("import-folder"), QStringLiteral("--folder"), folder.path()} + company("2"),
         "empresa 2"},
        {none, "list 1", QStringList{QStringLiteral("list")} + company("1"),
         "não tem nenhuma empresa liberada e não pode trabalhar na empresa 1"},
        {none, "export 1",
         QStringList{QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"),
                     output},
         "não tem nenhuma empresa liberada"},
        {viewer, "list 1", QStringList{QStringLiteral("list")} + company("1"), ""},
        {viewer, "export 1",
         QStringList{QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"),
                     output}
             + company("1"),
         ""},
        {viewer, "import 1", importNew(), "não tem o direito de incluir na empresa 1"},
        {viewer, "validate 1", onImport("validate", "1") + company("1"), "não tem o direito de alterar na empresa 1"},
        {viewer, "process 1", onImport("process", "1") + company("1"),
         "não tem o direito de processar e desfazer na empresa 1"},
        {typist, "import 1", importNew(), ""},
        {typist, "import-folder 1",
         QStringList{QStringLiteral("import-folder"), QStringLiteral("--folder"), folder.path(),
                     QStringLiteral("--settle-ms"), QStringLiteral("50")}
             + company("1"),
         ""},
        {typist, "import-folder --process",
         QStringList{QStringLiteral("import-folder"), QStringLiteral("--folder"), folder.path(),
                     QStringLiteral("--process")}
             + company("1"),
         "processar"},
        {typist, "validate 1", onImport("validate", "1"), "não tem o direito de alterar na empresa 1"},
        {typist, "process 1", onImport("process", "1"), "não tem o direito de processar e desfazer na empresa 1"},
        {typist, "parameters", {}, "ORA-01031"},
        {typist,
         "delete a plate's parameters",
         {},
         "não tem o direito de alterar os parâmetros",
         QStringLiteral("DELETE FROM VORTA_FRO.PARAMETRO_PLACA_EPTA;")},
        {viewer, "parameters (right in company 3)", {}, ""},
        {clerk, "validate 1", onImport("validate", "1"), ""},
        {clerk, "process 1", onImport("process", "1"), ""},
        {clerk, "undo 1", onImport("undo", "1"), ""},
        {clerk, "export 1",
         QStringList{QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"),
                     output},
         ""},
        {clerk, "parameters", {}, ""},
    };
    // The windows show the parameters read only to a login without the parameters right.
    for (const auto& [who, without] : {std::pair{typist, true}, std::pair{clerk, false}}) {
        // The routine answers the negative question: 1 means the login lacks the parameters right.
        // NVL turns a null answer into 0, so null counts as having the right.
        const ToolRun r = sql(
            who, QStringLiteral("SELECT NVL(VORTA.PKG_VORTA.GET_NO_PARAMETROS, 0) AS SEM_DIREITO FROM DUAL;"));
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // The value is read from the second line of the output, below the column's heading.
        // value(1) gives an empty string when there is no such line, so a run without rows fails
        // the comparison instead of reading past the end.
        EXPECT_EQ(r.out.split(QLatin1Char('\n')).value(1).trimmed(), without ? QLatin1String("1") : QLatin1String("0"))
            << who.toStdString() << r.out.toStdString();
    }
    int path = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.login.toStdString() + ' ' + k.what);
        const int before = imports();
        // The number goes up with each case, so each parameter write tries to store a folder that
        // no earlier case stored. Otherwise a value left by an earlier success could pass for the
        // effect of this one.
        const QString folderParameter = QStringLiteral("/epta/%1").arg(++path);
        // With neither arguments nor a statement, the row stands for the default parameter write.
        // This is also what decides whether the stored folder is checked at the end.
        const bool writesTheFolder = k.args.isEmpty() && k.statement.isEmpty();
        const ToolRun r = !k.statement.isEmpty() ? sql(k.login, k.statement)
            : writesTheFolder
            ? sql(
                k.login,
                QStringLiteral("UPDATE VORTA_FRO.PARAMETRO_EPTA SET CAMINHO_ARQUIVO_EPTA = '%1'").arg(folderParameter))
            : epta(k.login, k.args);
        const QString said = r.out + r.err;
        // The first character of an empty C string is the terminating zero, so this is the test
        // for an allowed case.
        if (!*k.refusal) {
            EXPECT_EQ(r.status, 0) << said.toStdString();
            EXPECT_FALSE(said.contains(QLatin1String("ORA-"))) << said.toStdString();
        } else {
            EXPECT_NE(r.status, 0) << said.toStdString();
            // The expected texts have accents and are stored as UTF-8 bytes. Read as Latin-1,
            // "não" would become other characters and never match.
            EXPECT_TRUE(said.contains(QString::fromUtf8(k.refusal))) << said.toStdString();
            EXPECT_EQ(imports(), before) << "a refused run leaves nothing behind";
        }
        if (writesTheFolder) {
            // Compares two yes-or-no values: the new folder is stored exactly when the case is
            // allowed. The typist's refused write is row 17, so "/epta/17" must not be found; the
            // viewer's is row 19, and "/epta/19" must be. The test's own login reads the table, so
            // the answer doesn't depend on what the tested login may see.
            EXPECT_EQ(Connection::open({m_db})
                              ->queryValueNative(
                                  QStringLiteral("SELECT max(CAMINHO_ARQUIVO_EPTA) FROM \"VORTA_FRO.PARAMETRO_EPTA\""))
                              .toString()
                          == folderParameter,
                      !*k.refusal);
        }
    }
}

// The windows call the server's routines themselves: processing and undo ask for the process right,
// also of a login that may write the import otherwise.
TEST_F(EptaRoles, ProcessingAndUndoAskForTheProcessRightWhicheverProgramCallsThem)
{
    ASSERT_NO_FATAL_FAILURE(createWithImportsOfCompanies1And2());
    const QString typist = login("digitador");
    // The typist may add and change imports in company 1 but not process them. The missing process
    // right is then the only reason for a refusal.
    ASSERT_EQ(grant(typist, "1", "insert,update").status, 0);
    for (const char* routine : {"PROCESSAR_IMPORTACAO", "DESFAZER_IMPORTACAO"}) {
        SCOPED_TRACE(routine);
        // Calls the routine from an SQL block, past epta and its checks. The company is chosen
        // first and is one the typist has, so that step passes and the refusal comes from the
        // routine itself.
        const ToolRun r = sql(
            typist,
            QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(1); VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.%1(1); END;\n/")
                .arg(QLatin1String(routine)));
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("não tem o direito de processar e desfazer na empresa 1")))
            << (r.out + r.err).toStdString();
    }
    // Import 1 still has the situation it was stored with, so neither routine got as far as
    // changing it before it was refused.
    EXPECT_EQ(Connection::open({m_db})
                  ->queryValueNative(QStringLiteral(
                      "SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = 1"))
                  .toString(),
              QStringLiteral("I"));
}

// The session's company is checked by the server, not by the tools: a login that sets the setting by
// hand, writes rows of another company or keeps a session open after losing the company reaches nothing.
TEST_F(EptaRoles, TheServerKeepsTheCompanyEvenFromASessionOfTheLogin)
{
    ASSERT_NO_FATAL_FAILURE(createWithImportsOfCompanies1And2());
    const QString clerk = login("escriturario");
    ASSERT_EQ(grant(clerk, "1").status, 0);

    // One session stays open for the whole test. What changes between the counts is the server's
    // answer to the same connection, not a new login.
    auto session = Connection::open({as(clerk)});
    // The query names no company, though the table holds two imports. Whatever is missing from the
    // count was held back by the server.
    const auto count = [&session] {
        return session->queryValueNative(QStringLiteral("SELECT count(*) FROM vorta_fro.importacao_dados_epta"))
            .toInt();
    };
    // Gives the message of the refusal, or an empty string when the action went through. The
    // checks look for a text in the result, so an action that wrongly succeeds fails them.
    const auto refusal = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const vorta::db::SqlError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(count(), 0) << "no company chosen yet";
    const QString setCompany = QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;");
    EXPECT_TRUE(refusal([&] {
                    session->execute(setCompany, {{QStringLiteral("empresa"), 2.0}});
                })
                    .contains(QStringLiteral(
                                  "ORA-01031: privilégios insuficientes: o usuário %1 não pode trabalhar na empresa 2")
                                  .arg(clerk)));
    session->execute(setCompany, {{QStringLiteral("empresa"), 1.0}});
    // One of the two imports: choosing company 1 shows its rows and still hides those of company
    // 2.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(
        session->queryValueNative(QStringLiteral("SELECT count(*) FROM vorta_fro.importacao_dados_epta_item")).toInt(),
        1);
    // The answer is negative here too: 0 says that the login does have the insert right, and the
    // same call must give 1 after the revoke.
    EXPECT_EQ(session->queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_no_insert()")).toInt(), 0);

    // A session may change a setting with a prefix of this kind by itself, and false makes the
    // change last beyond the statement. The clerk therefore gets past SET_EMPRESA and its check,
    // and the rows must be protected by something else.
    session->queryValueNative(QStringLiteral("SELECT set_config('vorta.empresa', '2', false)"));
    // Zero rather than one: company 1 is no longer the chosen company, and company 2 isn't among
    // the login's grants. A row has to pass both conditions.
    EXPECT_EQ(count(), 0) << "company 2 is out of reach whatever the setting says";
    EXPECT_EQ(
        session->queryValueNative(QStringLiteral("SELECT count(*) FROM vorta_fro.importacao_dados_epta_item")).toInt(),
        0);
    // The row goes straight into the table, for company 2, while the setting also says 2. Only the
    // login's grants can still tell the server to refuse it.
    const QString insertInto2 = QStringLiteral(
        "INSERT INTO vorta_fro.importacao_dados_epta (id_importacao_dados_epta, codigo_empresa, data_importacao, situacao) "
        "VALUES (99, 2, now(), 'P')");
    EXPECT_TRUE(refusal([&] { session->execNative(insertInto2); }).contains(QLatin1String("ORA-01031")))
        << "a row of company 2";
    // With write access to this table a login could give itself any company, and the other checks
    // would be worth nothing.
    EXPECT_TRUE(refusal([&] {
                    session->execNative(QStringLiteral("UPDATE vorta.login_empresa SET codigo_empresa = 2"));
                }).contains(QLatin1String("ORA-01031")))
        << "the logins' table is the owner's";

    // The company taken away while the session is open: its next action is refused.
    session->execute(setCompany, {{QStringLiteral("empresa"), 1.0}});
    // Done by a separate run of the tool, under the administrator's login. The clerk's session
    // isn't told, nor does it choose its company again before the next query.
    const ToolRun revoked = revoke(clerk, "1");
    ASSERT_EQ(revoked.status, 0) << revoked.err.toStdString();
    // The setting still says company 1, so the rows vanish only because the server looks at the
    // grants again for each query instead of trusting the check made when the company was chosen.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(session->queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_no_insert()")).toInt(), 1)
        << "the windows read no insert right";
    // The check that the server program's own code uses must notice the loss as well, on the same
    // connection and without a new login.
    EXPECT_TRUE(refusal([&] {
                    vorta::server::rights::requireRight(*session, vorta::server::rights::Right::Insert);
                }).contains(QStringLiteral("o usuário %1 não tem o direito de incluir na empresa 1").arg(clerk)));
    EXPECT_TRUE(refusal([&] {
                    session->execute(setCompany, {{QStringLiteral("empresa"), 1.0}});
                }).contains(QStringLiteral("nenhuma empresa liberada")));
}

TEST_F(EptaRoles, OnlyTheOwnerRoleGrantsAndOnlyToLoginsTheServerKnows)
{
    const ToolRun created = createDemo();
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QString clerk = login("escriturario", m_roles.users);
    const QString other = login("outro");

    // The clerk is a member of the users role, which lets it work but not hand out companies. The
    // message names the role it would have to belong to.
    ToolRun r = grant(other, "1", nullptr, clerk);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("ORA-01031: privilégios insuficientes: o usuário %1 não é membro de %2")
                                     .arg(clerk, m_roles.owner)))
        << r.err.toStdString();
    // The name ends in the scratch database's name, so no other test's login can happen to match
    // it.
    r = grant(QStringLiteral("ninguem_%1").arg(QUrl(m_db).path().mid(1)), "1");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("ORA-01918: o usuário 'ninguem_"))) << r.err.toStdString();
    r = grant(other, "77");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("a empresa 77 não existe"))) << r.err.toStdString();
    r = grant(other, "1", "insert,sideways");
    // Exactly 2, where the cases above only ask for a status other than 0: an unknown right is a
    // mistake in the arguments. One good name in the list doesn't save the other.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("direito desconhecido \"sideways\""))) << r.err.toStdString();

    // A grant makes the login one of the users; a revoke without a company takes every one.
    ASSERT_EQ(grant(other, "1", "insert,process").status, 0);
    // The second grant is for another company and leaves the first as it was. It names no rights,
    // so it gives them all.
    ASSERT_EQ(grant(other, "2").status, 0);
    auto conn = admin();
    EXPECT_TRUE(conn->queryValueNative(QStringLiteral("SELECT pg_has_role(?1, ?2, 'MEMBER')"), {other, m_roles.users})
                    .toBool());
    // The columns are cast to int so that the rows can be compared with plain numbers. Company 1
    // was granted "insert,process" and reads 1, 0, 1 for insert, update and process; company 2
    // reads 1, 1, 1.
    EXPECT_EQ(
        conn->queryNative(
            QStringLiteral(
                "SELECT codigo_empresa::int, pode_incluir::int, pode_alterar::int, pode_processar::int FROM vorta.login_empresa "
                "WHERE login = ?1 ORDER BY 1"),
            {other}),
        (std::vector<QVariantList>{{1, 1, 0, 1}, {2, 1, 1, 1}}));
    r = revoke(other);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The count reported has to match the two grants above. The tool prints it on the error stream
    // although the run succeeded.
    EXPECT_TRUE(r.err.contains(QLatin1String("2 empresa(s) retirada(s)"))) << r.err.toStdString();
    EXPECT_EQ(
        conn->queryValueNative(QStringLiteral("SELECT count(*) FROM vorta.login_empresa WHERE login = ?1"), {other})
            .toInt(),
        0);
}

TEST_F(EptaRoles, AnUpgradeKeepsTheLoginsCompanies)
{
    const ToolRun created = createDemo();
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QString clerk = login("escriturario");
    ASSERT_EQ(grant(clerk, "2", "insert").status, 0);
    // Only the recorded version is set back. The tables, the roles and the grant stay as they are,
    // so the upgrade runs over a database with a login's company already in it.
    admin()->execScriptNative(
        QStringLiteral("UPDATE vorta_ora.vorta_server_info SET value = '7' WHERE key = 'format_version'"));
    const ToolRun upgraded = runTool(QStringLiteral("vorta-sql"),
                                     {QStringLiteral("--database"), m_db, QStringLiteral("--upgrade")});
    ASSERT_EQ(upgraded.status, 0) << upgraded.err.toStdString();

    // The import shows that both the company and its insert right came through the upgrade. Here
    // status 1 is the success expected.
    ToolRun r = epta(clerk,
                     {QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("2"),
                      QStringLiteral("--file"), m_arquivo});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();   // imported; its line names company 1
    EXPECT_EQ(imports(), 1);
    // The upgrade must not widen the grant either: company 1 was closed to this login before and
    // stays closed.
    r = epta(clerk, {QStringLiteral("list"), QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("não pode trabalhar na empresa 1"))) << r.err.toStdString();
}

// A clerk with the process right processes and undoes, yet holds no write right on requisitions, stock,
// movements or ledger: the server's own functions write them, after checking the batch against the
// import's lines. Whatever the clerk writes by hand, or hands those functions forged, changes nothing.
TEST_F(EptaRoles, StockLedgerAndSituationChangeOnlyThroughTheServersFunctions)
{
    ASSERT_NO_FATAL_FAILURE(createWithImportsOfCompanies1And2());
    const QString clerk = login("escriturario");
    ASSERT_EQ(grant(clerk, "1").status, 0);
    auto conn = admin();
    // has_table_privilege with a list answers true if even one of the privileges is held, directly
    // or through a role. False therefore rules out all four at once.
    for (const char* table : {"vorta_mat.requisicao", "vorta_mat.item_requisicao", "vorta_mat.estoque_material",
                              "vorta_mat.movimento_estoque", "vorta_fis.lancamento_contabil"}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(conn->queryValueNative(
                             QStringLiteral("SELECT has_table_privilege(?1, ?2, 'INSERT, UPDATE, DELETE, TRUNCATE')"),
                             {clerk, QLatin1String(table)})
                         .toBool());
    }
    // Puts everything the test guards into one text, so a single comparison shows whether anything
    // moved. Its parts, between slashes, are the total stock, the number of movements, the number
    // and sum of ledger entries, the situations of the requisitions, those of the imports in order
    // of their numbers, and the number of lines tied to a requisition. It is read by the
    // administrator's session, so it sees all companies.
    const auto state = [&conn] {
        return conn
            ->queryValueNative(QStringLiteral(
                "SELECT (SELECT coalesce(sum(quantidade_saldo), 0) FROM vorta_mat.estoque_material)::text"
                " || '/' || (SELECT count(*) FROM vorta_mat.movimento_estoque)"
                " || '/' || (SELECT count(*) || ':' || coalesce(sum(valor), 0) FROM vorta_fis.lancamento_contabil)"
                " || '/' || (SELECT coalesce(string_agg(situacao, '' ORDER BY ano_requisicao, numero_requisicao), '') FROM vorta_mat.requisicao)"
                " || '/' || (SELECT string_agg(situacao, '' ORDER BY id_importacao_dados_epta) FROM vorta_fro.importacao_dados_epta)"
                " || '/' || (SELECT count(*) FROM vorta_fro.importacao_dados_epta_item WHERE numero_requisicao <> 0)"))
            .toString();
    };
    const QString before = state();
    // Finds the stock through the material of a requisition's item, so it has a value only once
    // processing has made the requisition.
    const auto stockOfTheLine = [&conn] {
        return conn
            ->queryValueNative(
                QStringLiteral("SELECT s.quantidade_saldo FROM vorta_mat.estoque_material s "
                               "JOIN vorta_mat.item_requisicao i ON i.codigo_material = s.codigo_material "
                               "WHERE s.codigo_empresa = 1"))
            .toString();
    };

    ToolRun r = epta(clerk,
                     {QStringLiteral("process"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    ASSERT_EQ(r.status, 0) << (r.out + r.err).toStdString();
    const QString processed = state();
    EXPECT_NE(processed, before);
    // The ending reads: one requisition in situation A, import 1 in R and import 2 still in P, and
    // one line tied to its requisition. The slash in front of A makes sure there is no second
    // requisition.
    EXPECT_TRUE(processed.endsWith(QLatin1String("/A/RP/1"))) << processed.toStdString();
    const QString balance = stockOfTheLine();
    // A movement that starts from a balance of 100 and takes out 30 must leave 70 in stock. Were
    // the previous balance read at the wrong moment, the difference would not agree with the
    // stock.
    EXPECT_EQ(
        conn->queryValueNative(QStringLiteral("SELECT m.saldo_anterior - m.quantidade = s.quantidade_saldo "
                                              "FROM vorta_mat.movimento_estoque m JOIN vorta_mat.estoque_material s "
                                              "USING (codigo_empresa, codigo_material)"))
            .toBool(),
        true)
        << "the movement's previous balance is the balance it moved";

    auto session = Connection::open({as(clerk)});
    session->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(1); END;"));
    // A return of 5000 that never took place, put in the batch table. The material, movement type
    // and requisition are copied from the real ones, so the invented quantity is what the server
    // has to notice. The text ends in a semicolon because the cases append their own call to it.
    const QString forgedReturn = QStringLiteral(
        "INSERT INTO vorta.lote_movimento_estoque (id_movimento_estoque, codigo_empresa, codigo_material, data_movimento, "
        "entrada_saida, quantidade, valor_total, codigo_tipo_movimentacao, ano_requisicao, numero_requisicao) "
        "SELECT 999999, 1, i.codigo_material, now(), 'E', 5000, i.valor_total, r.codigo_tipo_movimentacao, r.ano_requisicao, r.numero_requisicao "
        "FROM vorta_mat.item_requisicao i JOIN vorta_mat.requisicao r USING (ano_requisicao, numero_requisicao);");
    // Each row is something the clerk tries on its own session, with the text the refusal must
    // contain. Some write a table directly, others call the server's functions with an empty or
    // forged batch or for company 2. The different codes show which check stopped the attempt: the
    // missing privilege, the order of situations or the comparison of the batch.
    const struct {
        const char* what;
        QString statements;
        const char* refusal;
    } writes[] = {
        {"5,000 litres more in stock",
         QStringLiteral("UPDATE vorta_mat.estoque_material SET quantidade_saldo = quantidade_saldo + 5000"),
         "ORA-01031"},
        {"a ledger entry",
         QStringLiteral(
             "INSERT INTO vorta_fis.lancamento_contabil (id_lancamento_contabil, codigo_empresa, data_lancamento, "
             "codigo_conta_contabil, debito_credito, valor) SELECT 999999, 1, now(), codigo_conta_contabil, 'C', 10 "
             "FROM vorta_fis.lancamento_contabil"),
         "ORA-01031"},
        {"a requisition cancelled", QStringLiteral("UPDATE vorta_mat.requisicao SET situacao = 'C'"), "ORA-01031"},
        {"the processed import back to Importado",
         QStringLiteral("UPDATE vorta_fro.importacao_dados_epta SET situacao = 'I' WHERE id_importacao_dados_epta = 1"),
         "ORA-20014: A situação da importação EPTA 1 não pode passar de R a I"},
        {"the lines let go of their requisitions",
         QStringLiteral(
             "UPDATE vorta_fro.importacao_dados_epta_item SET ano_requisicao = NULL, numero_requisicao = NULL"),
         "só mudam pelo processamento e pelo desfazimento"},
        {"a new import already processed",
         QStringLiteral("INSERT INTO vorta_fro.importacao_dados_epta (id_importacao_dados_epta, codigo_empresa, "
                        "data_importacao, situacao) VALUES (99, 1, now(), 'R')"),
         "ORA-20014"},
        {"the stock helper called by hand", forgedReturn + QStringLiteral(" SELECT vorta.mover_estoque_do_lote();"),
         "ORA-01031"},
        {"a forged undo batch",
         QStringLiteral("BEGIN; ") + forgedReturn
             + QStringLiteral(" SELECT vorta.gravar_desfazimento(1, 'x', localtimestamp); COMMIT;"),
         "ORA-20013: O servidor recusou a gravação do desfazimento da importação EPTA 1"},
        {"an empty undo batch", QStringLiteral("SELECT vorta.gravar_desfazimento(1, 'x', localtimestamp)"),
         "ORA-20013"},
        {"processing company 2", QStringLiteral("SELECT vorta.gravar_processamento(2)"),
         "não tem o direito de processar e desfazer na empresa 2"},
        {"locking company 2's stock", QStringLiteral("SELECT * FROM vorta.bloquear_estoque(2, ARRAY[1]::numeric[])"),
         "ORA-01031"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        QString said;
        try {
            session->execScriptNative(w.statements);
        } catch (const vorta::db::SqlError& e) {
            said = e.message();
        }
        // After an error inside BEGIN, PostgreSQL refuses everything until the transaction ends,
        // so without this the next case would fail for the wrong reason. Where no transaction is
        // open, ROLLBACK only gives a warning.
        session->execScriptNative(QStringLiteral("ROLLBACK"));
        // If the statements went through, the text is still empty and doesn't contain the refusal,
        // so an attempt that succeeds fails the test here.
        EXPECT_TRUE(said.contains(QString::fromUtf8(w.refusal))) << said.toStdString();
        // Read on the administrator's session after the rollback, so it shows what is really
        // stored, not what the clerk's transaction saw.
        EXPECT_EQ(state(), processed) << "nothing changed";
        EXPECT_EQ(stockOfTheLine(), balance);
    }

    // The genuine undo has to work after all the refused attempts: they must not have left
    // anything in the batch tables that would spoil it.
    r = epta(clerk, {QStringLiteral("undo"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    ASSERT_EQ(r.status, 0) << (r.out + r.err).toStdString();
    const QString undone = state();
    // Section 0 is the total stock before processing. The slash is added so that only the whole
    // number matches: without it, a stock of 100 would also be found at the start of "1000/".
    EXPECT_TRUE(undone.startsWith(before.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/')))
        << "the stock is back: " << undone.toStdString();
    // The requisition and import 1 now both read C, import 2 is still P, and no line is tied to a
    // requisition any more.
    EXPECT_TRUE(undone.endsWith(QLatin1String("/C/CP/0"))) << undone.toStdString();
    QString said;
    // A last attempt by hand: an undone import can't be declared processed with an UPDATE, even by
    // a login that has the process right.
    try {
        session->execNative(QStringLiteral(
            "UPDATE vorta_fro.importacao_dados_epta SET situacao = 'R' WHERE id_importacao_dados_epta = 1"));
    } catch (const vorta::db::SqlError& e) {
        said = e.message();
    }
    EXPECT_TRUE(said.contains(QLatin1String("ORA-20014"))) << said.toStdString();
}

// The processing function checks each requisition of a batch against its line's plate parameters
// (material, account, cost object, vehicle), matching the plates without their blanks: an honest
// batch passes that check (and is refused only for the movements it lacks), a batch that charges
// another account or material is refused for it. Nothing is written either way.
TEST_F(EptaRoles, AProcessingBatchIsCheckedAgainstThePlateOfEachLine)
{
    ASSERT_NO_FATAL_FAILURE(createWithImportsOfCompanies1And2());
    const QString clerk = login("escriturario");
    ASSERT_EQ(grant(clerk, "1").status, 0);
    auto conn = admin();
    // Counts the rows in the three tables a processing run would fill. The administrator's session
    // reads them, so only committed rows show.
    const auto written = [&conn] {
        return conn
            ->queryValueNative(QStringLiteral(
                "SELECT (SELECT count(*) FROM vorta_mat.requisicao) || '/' || (SELECT count(*) FROM "
                "vorta_mat.movimento_estoque) || '/' || (SELECT count(*) FROM vorta_fis.lancamento_contabil)"))
            .toString();
    };
    const QString before = written();
    // %1 is added to the plate's account, %2 to its material.
    const QString batch = QStringLiteral(
        "BEGIN; "
        "INSERT INTO vorta.lote_requisicao (ano_requisicao, numero_requisicao, codigo_empresa, data_requisicao, "
        "codigo_tipo_movimentacao, codigo_equipamento, codigo_conta_contabil, codigo_objeto_custo, "
        "id_importacao_dados_epta_item, situacao) "
        "SELECT 2026, 1, 1, now(), (SELECT codigo_tipo_movimentacao_req FROM vorta_fro.parametro_epta "
        "ORDER BY id_parametro_epta LIMIT 1), CASE WHEN p.placa_para IS NULL THEN p.codigo_equipamento ELSE "
        "p.codigo_equipamento_para END, p.codigo_conta_contabil + %1, p.codigo_objeto_custo, "
        "l.id_importacao_dados_epta_item, 'A' FROM vorta_fro.importacao_dados_epta_item l "
        "JOIN vorta_fro.parametro_placa_epta p ON replace(p.placa, ' ', '') = replace(l.identificacao_veiculo, ' ', '') "
        "WHERE l.id_importacao_dados_epta = 1; "
        "INSERT INTO vorta.lote_item_requisicao (ano_requisicao, numero_requisicao, sequencia_item, codigo_material, "
        "quantidade, valor_unitario, valor_total) "
        "SELECT 2026, 1, 1, p.codigo_material + %2, l.quantidade, l.valor_unitario, "
        "coalesce(l.valor_total_abastecimento, round(l.quantidade * coalesce(l.valor_unitario, 0), 2)) "
        "FROM vorta_fro.importacao_dados_epta_item l "
        "JOIN vorta_fro.parametro_placa_epta p ON replace(p.placa, ' ', '') = replace(l.identificacao_veiculo, ' ', '') "
        "WHERE l.id_importacao_dados_epta = 1; "
        "SELECT vorta.gravar_processamento(1); COMMIT;");
    // The two numbers are added to the account and the material of the plate, so 0 and 0 is the
    // honest batch and a 1 makes exactly one of them wrong. The honest row serves as the control:
    // it gets as far as the check of the movements, which shows that the other two are stopped by
    // the changed value and not by some other defect in the batch.
    const struct {
        const char* what;
        int account, material;
        const char* refusal;
    } batches[] = {
        {"the plate's own charge, without its movements", 0, 0, "os movimentos de estoque não são a saída"},
        {"another account", 1, 0, "o veículo da placa da sua linha"},
        {"another material", 0, 1, "o veículo da placa da sua linha"},
    };
    auto session = Connection::open({as(clerk)});
    session->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(1); END;"));
    for (const auto& b : batches) {
        SCOPED_TRACE(b.what);
        QString said;
        try {
            // Each arg call fills the lowest marker left, so the account goes to %1 and the
            // material to %2. The second row gives "codigo_conta_contabil + 1" and
            // "codigo_material + 0".
            session->execScriptNative(batch.arg(b.account).arg(b.material));
        } catch (const vorta::db::SqlError& e) {
            said = e.message();
        }
        // The batch opens its own transaction and fails before its COMMIT. Ending it here also
        // throws away the batch rows, so the next case can insert the same requisition number
        // again.
        session->execScriptNative(QStringLiteral("ROLLBACK"));
        EXPECT_TRUE(said.contains(QStringLiteral("ORA-20013"))) << said.toStdString();
        // All three cases fail with the same code, so only the text tells whether the movements or
        // the plate's parameters were the reason.
        EXPECT_TRUE(said.contains(QString::fromUtf8(b.refusal))) << said.toStdString();
        EXPECT_EQ(written(), before) << "nothing written";
    }
}

}   // namespace
