/*
 * Builds the PostgreSQL scripts and queries that decide who may do what in a database, at two
 * levels. apply makes three roles named after the database and gives them the objects of the
 * listed schemas. createCompanyRights adds a login table, functions and row policies that narrow
 * access to companies and single rights; grantCompany and revokeCompany maintain that table.
 * sessionCompanies, hasRight and the checks built on them ask the same table, so that a refusal
 * can be explained. The levels meet in the owner role, whose members count as administrators
 * without limits by company.
 */
#include "rights.h"

#include "platform/db/connection.h"
#include "platform/db/sqlerror.h"

#include <QCryptographicHash>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace vorta::server::rights {

namespace {

constexpr int kMaxNameBytes = 63;   // the server's NAMEDATALEN - 1

// Text becomes an SQL string constant by doubling its single quotes: d'or gives 'd''or'. A DO
// block takes no bound parameters, so role and schema names reach the scripts this way.
QString literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The cast is needed for an empty list, since PostgreSQL cannot tell the type of a bare ARRAY[].
// The scripts then loop zero times over it, or find no name in it.
QString textArray(const QStringList& items)
{
    QStringList literals;
    for (const QString& item : items)
        literals << literal(item);
    return QStringLiteral("ARRAY[%1]::text[]").arg(literals.join(QLatin1String(", ")));
}

// PostgreSQL cuts a name at 63 bytes from the end, which would damage the suffix that tells the
// three roles apart, so the database part is shortened instead. The limit is tested for each role:
// a database name of 57 ASCII letters keeps "_owner" whole (63 bytes), while "_readers" (65) makes
// it shorten.
QString roleName(const QString& database, const QString& suffix)
{
    const QString whole = database + suffix;
    if (whole.toUtf8().size() <= kMaxNameBytes)
        return whole;
    // Eight hex digits from the hash of the whole name keep two long names with the same beginning
    // apart. The result must not change for a given database, since later runs find the roles by
    // it.
    const QString tag = QLatin1Char('_')
        + QString::fromLatin1(QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    QString head = database;
    // Room is left for tag and suffix: for 60 ASCII letters and "_readers" the head ends at 63 - 9
    // - 8 = 46 letters. Bytes are counted, not characters, and a surrogate pair is dropped as a
    // whole, so that no half character is left over.
    while (!head.isEmpty() && (head + tag + suffix).toUtf8().size() > kMaxNameBytes)
        head.chop(head.size() >= 2 && head.at(head.size() - 1).isLowSurrogate() ? 2 : 1);
    return head + tag + suffix;
}

RoleNames sessionRoles(db::Connection& conn)
{
    return roleNames(conn.queryValueNative(QStringLiteral("SELECT pg_catalog.current_database()")).toString());
}

// The roles, made when missing; a role made by another session meanwhile is taken as it is. The login
// joins the owner role (once: joining again would need the right to administer the role).
const char* const kMakeRoles = R"SQL(
DO $rights$
DECLARE
    owner_role text := %1;
    role_name text;
BEGIN
    FOREACH role_name IN ARRAY %2 LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = role_name) THEN
            BEGIN
                EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN', role_name);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL;
            END;
        END IF;
    END LOOP;
    -- Explicitly: a superuser counts as a member of every role, but a login that it is granted to
    -- (GRANT admin TO ...) is not.
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m
                    WHERE m.roleid = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = owner_role)
                      AND m.member = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)) THEN
        EXECUTE pg_catalog.format('GRANT %I TO %I', owner_role, current_user);
    END IF;
    -- Granted to PUBLIC by default; said again for a database where an administrator took them away.
    BEGIN
        EXECUTE pg_catalog.format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I, %I',
                                  pg_catalog.current_database(), %3, %4);
    EXCEPTION WHEN insufficient_privilege THEN
        NULL;
    END;
END $rights$
)SQL";

// Ownership and grants of every object of the schemas, from the roles alone: whatever an earlier run
// or an upgrade step made is brought to the same state.
const char* const kOwnershipAndGrants = R"SQL(
DO $rights$
DECLARE
    owner_role text := %1;
    users_role text := %2;
    readers_role text := %3;
    schemas text[] := %4;
    read_only text[] := %5;
    owner_oid oid := (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = %1);
    s text;
    r record;
BEGIN
    FOREACH s IN ARRAY schemas LOOP
        EXECUTE pg_catalog.format('ALTER SCHEMA %I OWNER TO %I', s, owner_role);
        EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', s);
        EXECUTE pg_catalog.format('GRANT USAGE ON SCHEMA %I TO %I, %I', s, users_role, readers_role);
        -- What the owner role makes later in these schemas can be read at once.
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT SELECT ON TABLES TO %I, %I',
                                  owner_role, s, users_role, readers_role);
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT USAGE, SELECT ON SEQUENCES TO %I',
                                  owner_role, s, users_role);
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT EXECUTE ON FUNCTIONS TO %I',
                                  owner_role, s, users_role);
    END LOOP;

    -- Tables before sequences: a sequence that belongs to a column follows its table.
    FOR r IN SELECT c.oid, c.relkind, n.nspname || '.' || c.relname AS qualified,
                    pg_catalog.format('%I.%I', n.nspname, c.relname) AS object
               FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
              WHERE n.nspname = ANY (schemas) AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
              ORDER BY c.relkind = 'S', 3 LOOP
        IF (SELECT relowner FROM pg_catalog.pg_class WHERE oid = r.oid) <> owner_oid THEN
            EXECUTE pg_catalog.format('ALTER TABLE %s OWNER TO %I', r.object, owner_role);
        END IF;
        IF r.relkind = 'S' THEN
            EXECUTE pg_catalog.format('REVOKE ALL ON SEQUENCE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT USAGE, SELECT ON SEQUENCE %s TO %I', r.object, users_role);
            EXECUTE pg_catalog.format('GRANT SELECT ON SEQUENCE %s TO %I', r.object, readers_role);
        ELSE
            EXECUTE pg_catalog.format('REVOKE ALL ON TABLE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT SELECT ON TABLE %s TO %I, %I', r.object, users_role, readers_role);
            IF r.relkind IN ('r', 'p') AND NOT r.qualified = ANY (read_only) THEN
                EXECUTE pg_catalog.format('GRANT INSERT, UPDATE, DELETE ON TABLE %s TO %I', r.object, users_role);
            ELSE
                EXECUTE pg_catalog.format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON TABLE %s FROM %I', r.object, users_role);
            END IF;
        END IF;
    END LOOP;

    -- Oracle's built-ins write nothing themselves; elsewhere only what is declared STABLE or IMMUTABLE
    -- is for the readers.
    FOR r IN SELECT p.proowner, p.prokind, n.nspname = 'vorta_ora' OR p.provolatile <> 'v' AS reads_only,
                    pg_catalog.format('%I.%I(%s)', n.nspname, p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid)) AS object
               FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = ANY (schemas) LOOP
        IF r.proowner <> owner_oid THEN
            EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %I',
                                      CASE r.prokind WHEN 'a' THEN 'AGGREGATE' WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
                                      r.object, owner_role);
        END IF;
        IF r.prokind <> 'a' THEN
            EXECUTE pg_catalog.format('REVOKE ALL ON ROUTINE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT EXECUTE ON ROUTINE %s TO %I', r.object, users_role);
            IF r.reads_only THEN
                EXECUTE pg_catalog.format('GRANT EXECUTE ON ROUTINE %s TO %I', r.object, readers_role);
            ELSE
                EXECUTE pg_catalog.format('REVOKE EXECUTE ON ROUTINE %s FROM %I', r.object, readers_role);
            END IF;
        END IF;
    END LOOP;

    FOR r IN SELECT pg_catalog.format('%I.%s(%s, %s)', n.nspname, o.oprname,
                                      CASE WHEN o.oprleft = 0 THEN 'NONE' ELSE pg_catalog.format_type(o.oprleft, NULL) END,
                                      pg_catalog.format_type(o.oprright, NULL)) AS object
               FROM pg_catalog.pg_operator o JOIN pg_catalog.pg_namespace n ON n.oid = o.oprnamespace
              WHERE n.nspname = ANY (schemas) AND o.oprowner <> owner_oid LOOP
        EXECUTE pg_catalog.format('ALTER OPERATOR %s OWNER TO %I', r.object, owner_role);
    END LOOP;
END $rights$
)SQL";

}   // namespace

RoleNames roleNames(const QString& database)
{
    return {roleName(database, QStringLiteral("_owner")), roleName(database, QStringLiteral("_users")),
            roleName(database, QStringLiteral("_readers"))};
}

// Lets a login without the needed rights fail with one explained error before apply changes
// anything. A superuser or a CREATEROLE login passes; another passes only if all three roles exist
// already and it is a direct member of the owner role.
void requireRightToGrant(db::Connection& conn)
{
    const RoleNames roles = sessionRoles(conn);
    // The count must be 3 because a missing role would have to be created. Membership is read from
    // pg_auth_members, which lists direct grants. The lookup goes by current_user, whose rights
    // the scripts run with.
    const auto rows = conn.queryNative(
        QStringLiteral(
            "SELECT r.rolname, r.rolsuper OR r.rolcreaterole OR ("
            "  (SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname IN (?1, ?2, ?3)) = 3"
            "  AND EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid"
            "              WHERE g.rolname = ?1 AND m.member = r.oid)), pg_catalog.current_database() "
            "FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"),
        {roles.owner, roles.users, roles.readers});
    if (!rows.empty() && rows.front().value(1).toBool())
        return;
    const QString login = rows.empty() ? QString() : rows.front().value(0).toString();
    throw db::SqlError::oracle(
        1031,
        QStringLiteral("privilégios insuficientes: o usuário %1 não pode criar os papéis do banco %2 (%3, %4, %5) nem "
                       "torná-los donos e usuários dos objetos; quem cria ou atualiza o banco precisa do direito "
                       "CREATEROLE (ALTER ROLE %1 CREATEROLE) ou ser superusuário")
            .arg(login, rows.empty() ? QString() : rows.front().value(2).toString(), roles.owner, roles.users,
                 roles.readers));
}

// Brings roles, owners and grants to one state in two scripts. The order matters: the second looks
// up the owner role's oid and grants to the other two roles, so the first must have made them.
// Objects that a login later makes under its own name get their owner and grants from another run.
void apply(db::Connection& conn, const QStringList& schemas, const QStringList& readOnlyTables)
{
    requireRightToGrant(conn);
    const RoleNames roles = sessionRoles(conn);
    conn.execScriptNative(QString::fromUtf8(kMakeRoles)
                              .arg(literal(roles.owner), textArray({roles.owner, roles.users, roles.readers}),
                                   literal(roles.users), literal(roles.readers)));
    // The script compares these with the catalog's names, which PostgreSQL stores in lower case
    // when they were written unquoted: "VORTA_FIS" has to arrive as "vorta_fis".
    QStringList lower;
    for (const QString& name : schemas)
        lower << name.toLower();
    // Each entry has to be schema and table joined by a dot, as the script builds its qualified
    // name. An entry without the schema matches nothing, and its table is granted writes like the
    // others.
    QStringList tables;
    for (const QString& name : readOnlyTables)
        tables << name.toLower();
    conn.execScriptNative(QString::fromUtf8(kOwnershipAndGrants)
                              .arg(literal(roles.owner), literal(roles.users), literal(roles.readers), textArray(lower),
                                   textArray(tables)));
}

}   // namespace vorta::server::rights

// ---- Companies and rights of the logins ----------------------------------------------------------

namespace vorta::server::rights {

namespace {

// The login table, and what the policies ask of it. A superuser or a member of the owner role (the
// table's owner) may use every company; policies do not apply to them at all (they own the tables).
const char* const kCompanyRights = R"SQL(
CREATE TABLE IF NOT EXISTS vorta.login_empresa (
    login text NOT NULL,
    codigo_empresa numeric NOT NULL,
    pode_incluir numeric(1) DEFAULT 0 NOT NULL CHECK (pode_incluir IN (0, 1)),
    pode_alterar numeric(1) DEFAULT 0 NOT NULL CHECK (pode_alterar IN (0, 1)),
    pode_excluir numeric(1) DEFAULT 0 NOT NULL CHECK (pode_excluir IN (0, 1)),
    pode_processar numeric(1) DEFAULT 0 NOT NULL CHECK (pode_processar IN (0, 1)),
    pode_parametros numeric(1) DEFAULT 0 NOT NULL CHECK (pode_parametros IN (0, 1)),
    PRIMARY KEY (login, codigo_empresa)
);
ALTER TABLE vorta.login_empresa ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS proprias ON vorta.login_empresa;
CREATE POLICY proprias ON vorta.login_empresa FOR SELECT USING (login = session_user);

CREATE OR REPLACE FUNCTION vorta.login_administrador() RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false)
      OR pg_catalog.pg_has_role(session_user, (SELECT c.relowner FROM pg_catalog.pg_class c
                                                WHERE c.oid = 'vorta.login_empresa'::regclass), 'USAGE')
$$;

-- Whether the login may use the company ($1) with one of the rights named ($2; none named: any row).
CREATE OR REPLACE FUNCTION vorta.login_pode(numeric, text[]) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM vorta.login_empresa l
                  WHERE l.login = session_user AND l.codigo_empresa = $1
                    AND (pg_catalog.cardinality($2) = 0
                         OR ('incluir' = ANY ($2) AND l.pode_incluir = 1)
                         OR ('alterar' = ANY ($2) AND l.pode_alterar = 1)
                         OR ('excluir' = ANY ($2) AND l.pode_excluir = 1)
                         OR ('processar' = ANY ($2) AND l.pode_processar = 1)
                         OR ('parametros' = ANY ($2) AND l.pode_parametros = 1)))
$$;

-- A row of the company $1 is the session's when that is the session's company and the login may use it
-- (with one of the rights $2): setting the company by hand reaches no company the login was not given.
CREATE OR REPLACE FUNCTION vorta.empresa_da_sessao(numeric, text[]) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT $1 = vorta.pkg_vorta__get_empresa() AND vorta.login_pode($1, $2)
$$;

-- The parameters are the whole database's: a login with the parameters right in any company writes them.
CREATE OR REPLACE FUNCTION vorta.login_pode_parametros() RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM vorta.login_empresa l WHERE l.login = session_user AND l.pode_parametros = 1)
$$;

-- VORTA.PKG_VORTA.GET_NO_PARAMETROS: 1 when the login may not change the parameters (the windows show
-- them read only).
CREATE OR REPLACE FUNCTION vorta.pkg_vorta__get_no_parametros() RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN vorta.login_administrador() OR vorta.login_pode_parametros() THEN NULL ELSE 1 END
$$;

-- A delete the row security leaves without rows would say nothing: it is refused with the reason.
CREATE OR REPLACE FUNCTION vorta.exclusao_de_parametros() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT (vorta.login_administrador() OR vorta.login_pode_parametros()) THEN
    RAISE EXCEPTION 'o usuário % não tem o direito de alterar os parâmetros', session_user USING ERRCODE = '42501';
  END IF;
  RETURN NULL;
END
$$;
)SQL";

// VORTA.PKG_VORTA.GET_NO_x: the host's flag, or 1 when the login lacks the right in the session's company.
const char* const kRightsGetter = R"SQL(
CREATE OR REPLACE FUNCTION vorta.pkg_vorta__get_no_%1() RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN NOT vorta.login_administrador()
                   AND NOT coalesce(vorta.login_pode(vorta.pkg_vorta__get_empresa(), ARRAY['%2']), false) THEN 1
              ELSE NULLIF(pg_catalog.current_setting('vorta.no_%1', true), '')::numeric END
$$;
)SQL";

// One table whose rows belong to a company. The three write fields are PostgreSQL array texts, of
// which one right is enough: "{incluir,excluir}" lets a login with either of them through.
struct CompanyTable {
    const char* table;
    const char* company;   // the row's company: a column, or its import's
    const char* insert;   // the rights of which one allows each write
    const char* update;
    const char* remove;
};

// Finds the company of the import that a child row points to. The id is qualified with the outer
// table because the inner one has a column of the same name: unqualified, it would bind to h and
// compare with itself. Without a visible parent row the value is NULL, which does not pass the
// policy.
#define VORTA_IMPORT_COMPANY(t)                                                                                        \
    "(SELECT h.codigo_empresa FROM vorta_fro.importacao_dados_epta h WHERE h.id_importacao_dados_epta = " t            \
    ".id_importacao_dados_epta)"

// An import is written by its import runs (insert), validations (update) and processings; lines and
// warnings go with the runs that write them; a file a folder import took, with its import.
const CompanyTable kCompanyTables[] = {
    {"vorta_fro.importacao_dados_epta", "codigo_empresa", "{incluir}", "{incluir,alterar,processar}", "{excluir}"},
    {"vorta_fro.importacao_dados_epta_item", VORTA_IMPORT_COMPANY("importacao_dados_epta_item"), "{incluir}",
     "{incluir,alterar,processar}", "{incluir,excluir}"},
    {"vorta_fro.importacao_dados_epta_alerta_valor", VORTA_IMPORT_COMPANY("importacao_dados_epta_alerta_valor"),
     "{incluir,alterar,processar}", "{incluir,alterar,processar}", "{incluir,alterar,excluir,processar}"},
    {"vorta_fro.arquivo_epta_importado", "codigo_empresa", "{incluir}", "{incluir}", "{incluir,excluir}"},
};

#undef VORTA_IMPORT_COMPANY

// Not a company's: everybody of ours reads them; the parameters right writes them.
const char* const kGlobalTables[] = {"vorta_fro.parametro_epta", "vorta_fro.material_de_para_epta",
                                     "vorta_fro.parametro_placa_epta"};

// updateFrom: the rows an update may reach; the rows it leaves must pass update. A row out of reach is
// skipped without a word, a row refused by the check gives ORA-01031.
QString policies(const QString& table, const QString& read, const QString& insert, const QString& updateFrom,
                 const QString& update, const QString& remove)
{
    // Once enabled, row security hides every row that no policy lets through. It does not bind
    // superusers or the table's owner, which is how administrators keep reaching all companies.
    QString sql = QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;\n").arg(table);
    // USING picks among the rows already stored, WITH CHECK judges the row about to be written. An
    // INSERT has no stored row and a DELETE no new one; an UPDATE has both.
    const struct {
        const char* name;
        const char* command;
        QString clause;
    } each[] = {
        {"ler", "SELECT", QStringLiteral("USING (%1)").arg(read)},
        {"incluir", "INSERT", QStringLiteral("WITH CHECK (%1)").arg(insert)},
        {"alterar", "UPDATE", QStringLiteral("USING (%1) WITH CHECK (%2)").arg(updateFrom, update)},
        {"excluir", "DELETE", QStringLiteral("USING (%1)").arg(remove)},
    };
    // CREATE POLICY has no OR REPLACE form, so each policy is dropped first; otherwise a second
    // run would stop at the existing name.
    for (const auto& p : each)
        sql += QStringLiteral("DROP POLICY IF EXISTS %1 ON %2;\nCREATE POLICY %1 ON %2 FOR %3 %4;\n")
                   .arg(QLatin1String(p.name), table, QLatin1String(p.command), p.clause);
    return sql;
}

// Gives the condition for one table and command, for example
// vorta.empresa_da_sessao(codigo_empresa, '{incluir}'::text[]). The rights "{}" ask for none in
// particular: any row of the login for that company is enough.
QString sessionCompany(const char* company, const char* rights)
{
    return QStringLiteral("vorta.empresa_da_sessao(%1, '%2'::text[])")
        .arg(QLatin1String(company), QLatin1String(rights));
}

// session_user stays the login that connected even after SET ROLE, whereas current_user changes.
// The policies go by the same name.
QString sessionLogin(db::Connection& conn)
{
    return conn.queryValueNative(QStringLiteral("SELECT session_user")).toString();
}

// Needs the function that createCompanyRights installs, so it works on PostgreSQL only after that
// has run. sessionCompanies and hasRight therefore test the engine first.
bool administers(db::Connection& conn)
{
    return conn.queryValueNative(QStringLiteral("SELECT vorta.login_administrador()")).toBool();
}

// Fixed notation without decimals: 1234567 stays "1234567", where the default format of
// QString::number would give "1.23457e+06".
QString companyText(double company)
{
    return QString::number(company, 'f', 0);
}

db::SqlError notAllowed(const QString& why)
{
    return db::SqlError::oracle(1031, QStringLiteral("privilégios insuficientes: ") + why);
}

}   // namespace

// Can run again: the login table is kept with its rows, functions are replaced, policies and
// triggers are dropped and made anew. The tables in the two lists and vorta.pkg_vorta__get_empresa
// must exist before. vorta.login_administrador goes by the owner of vorta.login_empresa, so
// members of the owner role are recognised once apply has given them that table.
void createCompanyRights(db::Connection& conn)
{
    // The functions come first because the policies appended below call them, and PostgreSQL
    // resolves a policy's functions when the policy is created.
    QString sql = QString::fromUtf8(kCompanyRights);
    for (const char* right : {"insert", "update", "delete"}) {
        // The English word names the getter and its setting, the Portuguese one the right that
        // login_pode tests: "delete" gives vorta.pkg_vorta__get_no_delete, which reads
        // vorta.no_delete and asks for 'excluir'.
        const char* column = std::string_view(right) == "insert" ? "incluir"
            : std::string_view(right) == "update"                ? "alterar"
                                                                 : "excluir";
        sql += QString::fromUtf8(kRightsGetter).arg(QLatin1String(right), QLatin1String(column));
    }
    // Reading takes any row for the company, writing one of the listed rights. The update rule
    // serves both as reach and as check, so an update cannot move a row to a company other than
    // the session's.
    for (const CompanyTable& t : kCompanyTables)
        sql += policies(QLatin1String(t.table), sessionCompany(t.company, "{}"), sessionCompany(t.company, t.insert),
                        sessionCompany(t.company, t.update), sessionCompany(t.company, t.update),
                        sessionCompany(t.company, t.remove));
    for (const char* table : kGlobalTables) {
        const QString write = QStringLiteral("vorta.login_pode_parametros()");
        // An update without the right is refused, not a silent nothing.
        sql += policies(QLatin1String(table), QStringLiteral("true"), write, QStringLiteral("true"), write, write);
        // A DELETE policy has no check clause that could raise an error. A statement trigger fires
        // even when no row qualifies, so the refusal comes from there.
        sql += QStringLiteral("DROP TRIGGER IF EXISTS exclusao_de_parametros ON %1;\n"
                              "CREATE TRIGGER exclusao_de_parametros BEFORE DELETE ON %1 "
                              "FOR EACH STATEMENT EXECUTE FUNCTION vorta.exclusao_de_parametros();\n")
                   .arg(QLatin1String(table));
    }
    conn.execScriptNative(sql);
}

// Ties each right to its option word, its column in vorta.login_empresa and its wording in
// messages. Each Right needs an entry, because hasRight and requireRight use the search result
// without testing for the end. The columns go into SQL text as they stand, so they must be real
// column names.
const std::vector<RightName>& rightNames()
{
    static const std::vector<RightName> names{
        {Right::Insert, "insert", "pode_incluir", "incluir"},
        {Right::Update, "update", "pode_alterar", "alterar"},
        {Right::Delete, "delete", "pode_excluir", "excluir"},
        {Right::Process, "process", "pode_processar", "processar e desfazer"},
        {Right::Parameters, "parameters", "pode_parametros", "alterar os parâmetros"},
    };
    return names;
}

// Ignores case, spaces around words and repeats: "Insert, update,INSERT" gives Insert and Update,
// in the order first written. Empty text and "none" give an empty list, which is a valid result
// and no error.
std::vector<Right> parseRights(const QString& list)
{
    std::vector<Right> rights;
    const QString all = list.trimmed().toLower();
    // "all" and "none" count only as the whole text; within a list, as in "all,insert", they are
    // unknown words and throw.
    if (all == QLatin1String("all")) {
        for (const RightName& n : rightNames())
            rights.push_back(n.right);
        return rights;
    }
    if (all.isEmpty() || all == QLatin1String("none"))
        return rights;
    for (const QString& word : all.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto it = std::find_if(rightNames().begin(), rightNames().end(),
                                     [&](const RightName& n) { return word.trimmed() == QLatin1String(n.option); });
        if (it == rightNames().end()) {
            QStringList known;
            for (const RightName& n : rightNames())
                known << QLatin1String(n.option);
            throw std::invalid_argument(QStringLiteral("direito desconhecido \"%1\" (use %2, all ou none)")
                                            .arg(word.trimmed(), known.join(QLatin1String(", ")))
                                            .toStdString());
        }
        if (std::find(rights.begin(), rights.end(), it->right) == rights.end())
            rights.push_back(it->right);
    }
    return rights;
}

namespace {

// Granting and revoking: a member of the owner role, for a login the server knows.
void requireAdministrator(db::Connection& conn, const QString& login)
{
    const RoleNames roles = sessionRoles(conn);
    if (!administers(conn))
        throw notAllowed(
            QStringLiteral("o usuário %1 não é membro de %2; só um administrador do banco dá ou retira empresas e "
                           "direitos de um usuário (GRANT %2 TO %1)")
                .arg(sessionLogin(conn), roles.owner));
    // The name is compared as written, without folding: a role made as app is not found as APP.
    // Nothing ties the login table to the server's roles, so without this test grantCompany would
    // store a misspelt login.
    if (!conn.queryValueNative(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?1"), {login})
             .isValid())
        throw db::SqlError::oracle(
            1918,
            QStringLiteral("o usuário '%1' não existe no servidor; crie-o antes (CREATE ROLE \"%1\" LOGIN)")
                .arg(login));
}

}   // namespace

// Sets the complete rights of a login in one company and does not add to earlier ones. With
// {Insert, Process} the columns become 1, 0, 0, 1, 0, and an update right given before is gone.
// Empty rights still store a row, and that row is enough for the read policies.
void grantCompany(db::Connection& conn, const QString& login, double company, const std::vector<Right>& rights)
{
    requireAdministrator(conn, login);
    // The login table has no foreign key to empresa, so the company is checked here, with the
    // error Oracle gives for a missing parent key.
    if (!conn.queryValueNative(QStringLiteral("SELECT 1 FROM vorta_fis.empresa WHERE codigo_empresa = ?1"), {company})
             .isValid())
        throw db::SqlError::oracle(2291,
                                   QStringLiteral("a empresa %1 não existe neste banco").arg(companyText(company)));
    QStringList columns, values;
    for (const RightName& n : rightNames()) {
        columns << QLatin1String(n.column);
        values << (std::find(rights.begin(), rights.end(), n.right) != rights.end() ? QStringLiteral("1")
                                                                                    : QStringLiteral("0"));
    }
    QStringList updates;
    for (const QString& c : columns)
        updates << QStringLiteral("%1 = excluded.%1").arg(c);
    // The arg call puts in only column names from rightNames and the digits 1 and 0. Login and
    // company are bound as ?1 and ?2, so their text does not become part of the SQL.
    conn.execNative(QStringLiteral("INSERT INTO vorta.login_empresa (login, codigo_empresa, %1) VALUES (?1, ?2, %2) "
                                   "ON CONFLICT (login, codigo_empresa) DO UPDATE SET %3")
                        .arg(columns.join(QLatin1String(", ")), values.join(QLatin1String(", ")),
                             updates.join(QLatin1String(", "))),
                    {login, company});
    // A reporting login keeps reading only; any other becomes one of the integration's users.
    const RoleNames roles = sessionRoles(conn);
    // MEMBER also counts membership through other roles, and a superuser counts as a member, so
    // neither gets a direct grant here. The readers role has no write grants on tables, so a row
    // with rights does not by itself let its members write.
    const bool member =
        conn.queryValueNative(
                QStringLiteral(
                    "SELECT pg_catalog.pg_has_role(?1, ?2, 'MEMBER') OR pg_catalog.pg_has_role(?1, ?3, 'MEMBER')"),
                {login, roles.users, roles.readers})
            .toBool();
    if (!member) {
        try {
            // GRANT takes no bound parameters, so both names are written as quoted identifiers
            // with inner double quotes doubled: a"b becomes "a""b".
            conn.execScriptNative(QStringLiteral("GRANT \"%1\" TO \"%2\"")
                                      .arg(QString(roles.users).replace(QLatin1Char('"'), QLatin1String("\"\"")),
                                           QString(login).replace(QLatin1Char('"'), QLatin1String("\"\""))));
        } catch (const db::SqlError&) {
            throw notAllowed(
                QStringLiteral("o usuário %1 não pode tornar %2 membro de %3; quem o faz precisa do direito CREATEROLE "
                               "(ou faça GRANT %3 TO %2 antes)")
                    .arg(sessionLogin(conn), login, roles.users));
        }
    }
}

// Takes back one company, or all of them when none is given, and returns the number of rows
// removed. Membership in the users role stays, so the login can still read the tables that belong
// to no company.
int revokeCompany(db::Connection& conn, const QString& login, std::optional<double> company)
{
    requireAdministrator(conn, login);
    conn.execNative(company ? QStringLiteral("DELETE FROM vorta.login_empresa WHERE login = ?1 AND codigo_empresa = ?2")
                            : QStringLiteral("DELETE FROM vorta.login_empresa WHERE login = ?1"),
                    company ? QVariantList{login, *company} : QVariantList{login});
    return int(conn.changesNative());
}

// Two results must be kept apart: nullopt means no limit (another engine, or an administrator), an
// empty vector means a login with no company at all. Treating them alike would open everything to
// a login without rows.
std::optional<std::vector<double>> sessionCompanies(db::Connection& conn)
{
    // The engine is tested first: || stops there on another engine, before administers calls a
    // PostgreSQL function.
    if (conn.engineKind() != db::EngineKind::PostgreSQL || administers(conn))
        return std::nullopt;
    std::vector<double> companies;
    for (const auto& row : conn.queryNative(
             QStringLiteral("SELECT codigo_empresa FROM vorta.login_empresa WHERE login = session_user ORDER BY 1")))
        companies.push_back(row.value(0).toDouble());
    return companies;
}

// Checks the company that is passed in, not the one set in the session, so it can be called before
// the session changes company.
void requireCompany(db::Connection& conn, double company)
{
    const auto companies = sessionCompanies(conn);
    if (!companies || std::find(companies->begin(), companies->end(), company) != companies->end())
        return;
    const QString login = sessionLogin(conn);
    if (companies->empty())
        throw notAllowed(
            QStringLiteral("o usuário %1 não tem nenhuma empresa liberada e não pode trabalhar na empresa %2; peça ao "
                           "administrador do banco (vorta-sql --grant %1 --company %2)")
                .arg(login, companyText(company)));
    QStringList allowed;
    for (double c : *companies)
        allowed << companyText(c);
    throw notAllowed(QStringLiteral("o usuário %1 não pode trabalhar na empresa %2 (empresas liberadas: %3)")
                         .arg(login, companyText(company), allowed.join(QLatin1String(", "))));
}

// Answers for the session's current company, so the result can change with it. The parameters
// right is the exception, since holding it in any one company is enough. On another engine no
// rights are recorded here, and the answer is true.
bool hasRight(db::Connection& conn, Right right)
{
    if (conn.engineKind() != db::EngineKind::PostgreSQL || administers(conn))
        return true;
    if (right == Right::Parameters)
        return conn.queryValueNative(QStringLiteral("SELECT vorta.login_pode_parametros()")).toBool();
    const auto name = std::find_if(rightNames().begin(), rightNames().end(),
                                   [right](const RightName& n) { return n.right == right; });
    // With no company set the value is NULL, the comparison below matches no row, and the missing
    // result reads as false. The same happens when the login has no row for the company.
    const QVariant company = conn.queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_empresa()"));
    return conn
        .queryValueNative(
            QStringLiteral("SELECT %1 = 1 FROM vorta.login_empresa WHERE login = session_user AND codigo_empresa = ?1")
                .arg(QLatin1String(name->column)),
            {company})
        .toBool();
}

// hasRight decides; the queries after it serve only the message, so an allowed call does not run
// them.
void requireRight(db::Connection& conn, Right right)
{
    if (hasRight(conn, right))
        return;
    const auto name = std::find_if(rightNames().begin(), rightNames().end(),
                                   [right](const RightName& n) { return n.right == right; });
    if (right == Right::Parameters)
        throw notAllowed(QStringLiteral("o usuário %1 não tem o direito de %2")
                             .arg(sessionLogin(conn), QString::fromUtf8(name->word)));
    const QVariant company = conn.queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_empresa()"));
    throw notAllowed(QStringLiteral("o usuário %1 não tem o direito de %2 na empresa %3")
                         .arg(sessionLogin(conn), QString::fromUtf8(name->word),
                              company.isNull() ? QStringLiteral("(nenhuma)") : companyText(company.toDouble())));
}

}   // namespace vorta::server::rights
