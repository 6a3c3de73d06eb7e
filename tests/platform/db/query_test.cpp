// Dataset behaviour: states, events, fields, cached updates through update statements, parameters,
// transactions, and the database object.

#include "dbfixture.h"

#include "platform/db/databaseerror.h"
#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"
#include "platform/db/updatesql.h"

#include <QUrl>

using namespace vorta::db;

namespace {

// Gives q a cached, updatable view of T.ITEM. The statements name their parameters after the
// fields, and q is handed the address of upd, so both belong in the same scope.
void setupItems(Query& q, UpdateSql& upd)
{
    q.setSql({QStringLiteral("SELECT ID, ID_PAI, NOME, VALOR, DATA, OBS, FOTO FROM T.ITEM"),
              QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
              QStringLiteral("ORDER BY ID")});
    upd.insertSql() = {QStringLiteral("INSERT INTO T.ITEM (ID, ID_PAI, NOME, VALOR, DATA, OBS, FOTO)"),
                       QStringLiteral("VALUES (:ID, :ID_PAI, :NOME, :VALOR, :DATA, :OBS, :FOTO)")};
    // :ID carries the new key and :OLD_ID the one the record had before the edit. With :ID in the
    // WHERE clause, a changed key would match no row.
    upd.modifySql() = {QStringLiteral("UPDATE T.ITEM SET ID = :ID, ID_PAI = :ID_PAI, NOME = :NOME, VALOR = :VALOR,"),
                       QStringLiteral("DATA = :DATA, OBS = :OBS, FOTO = :FOTO WHERE ID = :OLD_ID")};
    upd.deleteSql() = {QStringLiteral("DELETE FROM T.ITEM WHERE ID = :OLD_ID")};
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
}

// Parent 1 has to exist in T.PAI, or applying the record fails on the foreign key. After
// setupItems the post reaches only the cache, not the table.
void addItem(Query& q, int id, const QString& nome)
{
    q.append();
    q.fieldByName(QStringLiteral("ID")).setAsInteger(id);
    q.fieldByName(QStringLiteral("ID_PAI")).setAsInteger(1);
    q.fieldByName(QStringLiteral("NOME")).setAsString(nome);
    q.post();
}

}   // namespace

using QueryTest = DbFixture;

TEST_F(QueryTest, StatesAndEventsInOrder)
{
    Query q(QStringLiteral("data_base"));   // names reach the one database without regard to case
    UpdateSql upd;
    setupItems(q, upd);
    QStringList log;
    // Builds a handler that appends its own event name to the log. The name is captured by value
    // because the handler outlives the call to rec; the log is captured by reference so that all
    // handlers share one list.
    auto rec = [&log](const char* name) { return [&log, name](Query&) { log << QString::fromLatin1(name); }; };
    q.beforeOpen = rec("beforeOpen");
    q.afterOpen = rec("afterOpen");
    q.afterScroll = rec("afterScroll");
    q.beforeInsert = rec("beforeInsert");
    q.onNewRecord = rec("onNewRecord");
    q.afterInsert = rec("afterInsert");
    q.beforePost = rec("beforePost");
    q.afterPost = rec("afterPost");
    q.beforeEdit = rec("beforeEdit");
    q.afterEdit = rec("afterEdit");
    q.beforeCancel = rec("beforeCancel");
    q.afterCancel = rec("afterCancel");
    q.beforeDelete = rec("beforeDelete");
    q.afterDelete = rec("afterDelete");
    DataSource ds;
    ds.setDataSet(&q);
    // Logs the state as its number. In the expected list 0 is Inactive, 1 Browse, 2 Edit and 3
    // Insert.
    ds.onStateChange = [&log](DataSource& s) { log << QStringLiteral("state:%1").arg(int(s.dataSet()->state())); };

    EXPECT_EQ(q.state(), DataSetState::Inactive);
    q.open();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_TRUE(q.isEmpty());
    q.append();
    EXPECT_EQ(q.state(), DataSetState::Insert);
    q.fieldByName(QStringLiteral("ID")).setAsInteger(1);
    q.post();
    q.edit();
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();
    q.deleteRecord();
    q.close();
    EXPECT_EQ(q.state(), DataSetState::Inactive);
    // The state changes between the before and after events: open gives beforeOpen, state:1,
    // afterOpen, then afterScroll. onNewRecord comes when the state is already Insert, but ahead
    // of afterInsert. Deleting logs no state change, since the dataset stays in Browse, and the
    // closing state:0 comes from close().
    const QStringList expected = {
        "beforeOpen",   "state:1",    "afterOpen",   "afterScroll",  "beforeInsert", "state:3",     "onNewRecord",
        "afterInsert",  "beforePost", "state:1",     "afterPost",    "beforeEdit",   "state:2",     "afterEdit",
        "beforeCancel", "state:1",    "afterCancel", "beforeDelete", "afterDelete",  "afterScroll", "state:0"};
    EXPECT_EQ(log, expected);
}

TEST_F(QueryTest, CachedUpdatesApplyCommitAndCancel)
{
    Query q;
    UpdateSql upd;
    setupItems(q, upd);
    q.open();
    addItem(q, 1, QStringLiteral("primeiro"));
    addItem(q, 2, QStringLiteral("segundo"));
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 0);   // only in the cache
    // applyUpdates sends the cached changes to the database, and commitUpdates then ends them as
    // pending. The test checks updatesPending() after both.
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 2);

    // Modify through :OLD_ID (the key itself changes), delete another.
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("ID")).setAsInteger(10);
    q.post();
    // The post has put 10 in the field, but the old value stays 1 until the change is applied. The
    // update therefore runs as SET ID = 10 WHERE ID = 1.
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("ID")).oldValue().toDouble(), 1.0);
    // Moves to the record with ID 2, so a single apply carries one update and one delete, and 10
    // is the one key left.
    q.last();
    q.deleteRecord();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(joined(QStringLiteral("SELECT ID FROM \"T.ITEM\" ORDER BY ID")), QStringLiteral("10"));

    // Cancel gives back the records as read.
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("mudado"));
    q.post();
    addItem(q, 3, QStringLiteral("terceiro"));
    // Drops both the posted edit and the added record, although neither was still being edited.
    // The count returns to 1 and the name to "primeiro".
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 1);
    q.first();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("primeiro"));
}

TEST_F(QueryTest, ApplyIsAllOrNothing)
{
    Query q;
    UpdateSql upd;
    setupItems(q, upd);
    q.open();
    // Two valid records come before the bad one, so the count of 0 below shows that a failure also
    // takes back the rows that could have been stored.
    addItem(q, 1, QStringLiteral("bom"));
    addItem(q, 2, QStringLiteral("bom"));
    q.append();
    q.fieldByName(QStringLiteral("ID")).setAsInteger(3);
    q.fieldByName(QStringLiteral("ID_PAI")).setAsInteger(99);   // no such parent
    q.post();
    try {
        q.applyUpdates();
        FAIL() << "apply should fail";
    } catch (const SqlError& e) {
        // ORA-02291 is Oracle's code for a missing parent key. The test looks at the start of the
        // message, so the wording after the code is free to differ.
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-02291"))) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 0);
    EXPECT_TRUE(q.updatesPending());   // the user can correct and apply again
    q.fieldByName(QStringLiteral("ID_PAI"));
    // The third record is the one with parent 99. Pointing it to parent 2 is enough: the two valid
    // records are still in the cache and go out again with it, which makes 3 rows.
    q.last();
    q.edit();
    q.fieldByName(QStringLiteral("ID_PAI")).setAsInteger(2);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 3);
}

TEST_F(QueryTest, FieldsConvertByTypeAndRegionalSettings)
{
    Query q;
    UpdateSql upd;
    setupItems(q, upd);
    q.open();
    q.append();
    // These references are used through the whole table of cases, all within the one record that
    // append() started.
    Field& valor = q.fieldByName(QStringLiteral("VALOR"));
    Field& data = q.fieldByName(QStringLiteral("DATA"));
    Field& nome = q.fieldByName(QStringLiteral("NOME"));
    EXPECT_EQ(valor.className(), QStringLiteral("TFloatField"));
    EXPECT_EQ(data.className(), QStringLiteral("TDateTimeField"));
    EXPECT_EQ(nome.className(), QStringLiteral("TStringField"));
    EXPECT_EQ(nome.size(), 30);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OBS")).className(), QStringLiteral("TMemoField"));

    struct Case {
        const char* name;
        Field* field;
        const char* text;
        bool ok;
        const char* shown;
        const char* integer = nullptr;   // what asInteger gives: a number, or the error it fails with
    };
    // Texts use a decimal comma and day/month/year. A number may be valid as a float and still
    // fail as an integer: 2147483647 is the largest 32-bit value, so 2147483648 is kept and shown,
    // but asInteger() raises ORA-06502. Rounding goes away from zero, so -2,5 reads as -3. A date
    // without a time is shown without one.
    const Case cases[] = {
        {"decimal comma", &valor, " 12,5 ", true, "12,5"},
        {"integer", &valor, "0000000042", true, "42"},
        {"rounds half away from zero", &valor, "-2,5", true, "-2,5", "-3"},
        {"largest integer", &valor, "2147483647", true, "2147483647", "2147483647"},
        {"past the integers", &valor, "2147483648", true, "2147483648", "ORA-06502"},
        {"far past every integer", &valor, "99999999999999999999", true, "1e+20", "ORA-06502"},
        {"empty is null", &valor, "", true, ""},
        {"letters", &valor, "12a", false, ""},
        {"point is not the separator", &valor, "12.5", false, ""},
        {"lone blank", &valor, " ", false, ""},
        {"date and time", &data, "31/12/2024 07:05:00", true, "31/12/2024 07:05:00"},
        {"date alone", &data, "01/02/2025", true, "01/02/2025"},
        {"date lone blank", &data, " ", false, ""},
        {"impossible date", &data, "31/02/2024 10:00:00", false, ""},
        {"text kept as cut", &nome, "  ABC 1D23 ", true, "  ABC 1D23 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from NULL, so that isNull() after a refused text shows that the text left nothing
        // behind, not what an earlier case had stored.
        c.field->clear();
        if (c.ok) {
            EXPECT_NO_THROW(c.field->setAsString(QString::fromUtf8(c.text)));
            EXPECT_EQ(c.field->asString(), QString::fromUtf8(c.shown));
            // A case that gives no integer has a null pointer here, which becomes an empty string
            // and skips both integer checks.
            const QString integer = QString::fromUtf8(c.integer);
            if (integer.startsWith(QLatin1String("ORA-"))) {
                // Written out as try and catch because the start of the message is checked as well
                // as the type of the exception.
                try {
                    const int wrong = c.field->asInteger();
                    ADD_FAILURE() << "read as the integer " << wrong;
                } catch (const SqlError& e) {
                    EXPECT_TRUE(e.message().startsWith(integer)) << e.message().toStdString();
                }
            } else if (!integer.isEmpty()) {
                EXPECT_EQ(c.field->asInteger(), integer.toInt());
            }
        } else {
            EXPECT_THROW(c.field->setAsString(QString::fromUtf8(c.text)), DatabaseError);
            EXPECT_TRUE(c.field->isNull());
        }
    }
    // An empty text is NULL in the database, on the way in and out.
    q.fieldByName(QStringLiteral("ID")).setAsInteger(1);
    // The foreign key needs a real parent before this record can be applied.
    q.fieldByName(QStringLiteral("ID_PAI")).setAsInteger(1);
    // Replaces the text left by the last case with an empty one, which must be stored as NULL for
    // the count below to be 1.
    nome.setValue(QString());
    q.post();
    q.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\" WHERE NOME IS NULL")).toInt(), 1);
    Query p;
    // The stored NOME is NULL, so NVL gives 'x' and the comparison has a value on its left side.
    // An empty parameter on the right must still match nothing.
    p.setSqlText(QStringLiteral("SELECT count(*) N FROM T.ITEM WHERE NVL(NOME, 'x') = :V"));
    p.paramByName(QStringLiteral("V")).setAsString(QString());
    p.open();
    EXPECT_EQ(p.field(0).asInteger(), 0);   // '' compares as NULL, never equal
}

// An expression column is typed by its statement, the same whether rows come back or not; only an
// expression that passes on a column's value (NVL of a column) is typed by the values it gives.
TEST_F(QueryTest, ExpressionColumnsTakeTheirTypeFromTheStatement)
{
    struct Case {
        const char* name;
        const char* column;
        FieldType type;
    };
    // The mixed cases are the telling ones: a date plus days is a date, but a date minus a date is
    // a number of days. In the CASE with a NULL branch, the type comes from the other branches.
    const Case cases[] = {
        {"count", "COUNT(*)", FieldType::Float},
        {"sum", "SUM(P.ID)", FieldType::Float},
        {"count in a subquery", "(SELECT COUNT(*) FROM T.ITEM I WHERE I.ID_PAI = P.ID)", FieldType::Float},
        {"arithmetic", "ID * 2 + 1", FieldType::Float},
        {"sysdate", "SYSDATE", FieldType::DateTime},
        {"a date plus days", "TRUNC(SYSDATE) + 1", FieldType::DateTime},
        {"days between dates", "SYSDATE - TO_DATE('01/01/2024', 'DD/MM/YYYY')", FieldType::Float},
        {"nvl of a sum", "NVL(SUM(P.ID), 0)", FieldType::Float},
        {"case giving text", "CASE ID WHEN 1 THEN 'um' ELSE 'outro' END", FieldType::String},
        {"case giving numbers", "CASE WHEN NOME = 'x' THEN NULL WHEN ID > 1 THEN 2 ELSE ID END", FieldType::Float},
        {"concatenation", "NOME || '-' || ID", FieldType::String},
        {"text function of a number", "TO_CHAR(ID)", FieldType::String},
        {"text literal", "'x'", FieldType::String},
        {"number literal", "1", FieldType::Float},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first condition returns no rows and the second returns the rows of T.PAI. Both must
        // give the same type, so the type cannot depend on values read.
        for (const char* where : {"1 = 0", "1 = 1"}) {
            Query q;
            // Grouping by ID and NOME lets aggregates and plain columns stand in the same
            // template. The outer SELECT passes the expression on as column X of a subquery.
            q.setSql({QStringLiteral("SELECT * FROM (SELECT %1 X FROM T.PAI P WHERE %2 GROUP BY P.ID, P.NOME) D")
                          .arg(QString::fromUtf8(c.column), QString::fromLatin1(where))});
            q.open();
            EXPECT_EQ(q.field(0).dataType(), c.type) << where;
        }
    }
    // A column's value passed on: typed by what comes back.
    Query q;
    // With both columns filled in, X gives the name and Y the key, so the same two columns in
    // opposite order yield String and Float.
    q.setSqlText(QStringLiteral("SELECT NVL(NOME, ID) X, NVL(ID, NOME) Y FROM T.PAI WHERE ID = 1"));
    q.open();
    EXPECT_EQ(q.field(0).dataType(), FieldType::String);
    EXPECT_EQ(q.field(1).dataType(), FieldType::Float);

    // Oracle converts NVL's second value to the first one's type: a number where the text is missing
    // reads as its text, a text of digits where the number is missing as its number.
    conn->execute(QStringLiteral("INSERT INTO T.PAI (ID, NOME) VALUES (3, NULL)"));
    conn->execute(QStringLiteral("INSERT INTO T.ITEM (ID, ID_PAI, NOME, VALOR) VALUES (9, 3, '42', NULL)"));
    Query values;
    values.setSqlText(QStringLiteral("SELECT NVL(P.NOME, P.ID) X, NVL(I.VALOR, I.NOME) + 1 Y FROM T.PAI P, T.ITEM I "
                                     "WHERE P.ID = 3 AND I.ID = 9"));
    values.open();
    // NOME is missing, so the key 3 is read as the text "3". VALOR is missing too, so the text
    // '42' becomes 42, and adding 1 gives 43.
    EXPECT_EQ(values.field(0).asString(), QStringLiteral("3"));
    EXPECT_EQ(values.field(1).asFloat(), 43.0);
}

TEST_F(QueryTest, ParametersSurviveANewStatementByName)
{
    Query q;
    // One parameter has a name and the other a number, and both are reached through paramByName.
    // Asking for "id" finds :ID, so case does not matter.
    q.setSqlText(QStringLiteral("SELECT NOME FROM T.PAI WHERE ID = :ID AND :1 = '1'"));
    ASSERT_EQ(q.params().count(), 2);
    q.paramByName(QStringLiteral("id")).setAsFloat(2);
    q.paramByName(QStringLiteral("1")).setAsString(QStringLiteral("1"));
    // The new statement keeps :ID and drops :1. The value 2 set earlier has to carry over by name,
    // since it is not set again before open() finds "dois".
    q.setSql({QStringLiteral("SELECT NOME FROM T.PAI"), QStringLiteral("WHERE ID = :ID"),
              QStringLiteral("/* Clausula ORDER BY */")});
    ASSERT_EQ(q.params().count(), 1);
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("dois"));
    // An unknown name is an error; it does not add a parameter.
    EXPECT_THROW(q.paramByName(QStringLiteral("NADA")), DatabaseError);
}

TEST_F(QueryTest, NavigationLocateAndRecordValues)
{
    // The names differ in case on purpose: 'b' is record 2 and 'B' is record 3.
    conn->execNative(QStringLiteral("INSERT INTO \"T.ITEM\"(ID, ID_PAI, NOME) VALUES (1,1,'A'),(2,1,'b'),(3,2,'B')"));
    Query q;
    q.setSqlText(QStringLiteral("SELECT ID, NOME FROM T.ITEM ORDER BY ID"));
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    int seen = 0;
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // Skips the 'b' of record 2, so the comparison is case-sensitive.
    EXPECT_TRUE(q.locate(QStringLiteral("NOME"), QStringLiteral("B")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    // The cursor is on record 3 and the match is record 2, so the search is not limited to the
    // records after the current one.
    EXPECT_TRUE(q.locate(QStringLiteral("NOME"), QStringLiteral("b")));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_FALSE(q.locate(QStringLiteral("NOME"), QStringLiteral("c")));
    EXPECT_EQ(q.recNo(), 2);   // a failed locate does not move
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(q.recNo(), 1);
    // A dataset without update object cannot be changed.
    q.edit();
    q.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("z"));
    // Editing and setting the field are allowed; the refusal comes at post().
    EXPECT_THROW(q.post(), DatabaseError);
}

TEST_F(QueryTest, TransactionsCommitAndRollBack)
{
    Query ins;
    ins.setSqlText(QStringLiteral("INSERT INTO T.PAI (ID, NOME) VALUES (:ID, :NOME)"));
    db->startTransaction();
    EXPECT_TRUE(db->inTransaction());
    ins.paramByName(QStringLiteral("ID")).setAsFloat(5);
    ins.paramByName(QStringLiteral("NOME")).setAsString(QStringLiteral("cinco"));
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);
    db->rollback();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 5")).toInt(), 0);
    db->startTransaction();
    // The parameters keep their values through the rollback, so this inserts the same row 5 again,
    // this time to be committed.
    ins.execSql();
    db->commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 5")).toInt(), 1);
    // Outside a transaction each statement commits on its own.
    ins.paramByName(QStringLiteral("ID")).setAsFloat(6);
    ins.execSql();
    // A second session sees only committed rows. Counting through the first one would also find a
    // row that was still uncommitted.
    auto other = Connection::open({path});
    EXPECT_EQ(other->queryValueNative(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 6")).toInt(), 1);
}

TEST_F(QueryTest, DatabaseBindsHandlesAndOpensItsOwnSession)
{
    // Bound: parameters cannot change; unbound they can.
    EXPECT_TRUE(db->isBound());
    // Parameters describe a session to open, so they are refused while the database works on one
    // it was given.
    EXPECT_THROW(db->setParams({QStringLiteral("LANGUAGE=2")}), DatabaseError);
    Query q;
    q.setSqlText(QStringLiteral("SELECT NOME FROM T.PAI WHERE ID = 1"));
    q.open();
    db->close();   // closes the datasets on it and releases the host's session
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(conn->isOpen());   // the host's session itself stays open
    // The pointer is a valid address but not a session handle, and must be refused with an error.
    EXPECT_THROW(db->bindHandle(reinterpret_cast<void*>(&q)), SqlError);

    // Without a handle, the first query opens an own session from the parameters, once, as USER NAME.
    // On a server the login is the address's user when it names one; this address names none, so
    // USER NAME logs in, as a role of the server that may read the tables.
    QString server = path;
    if (testdb::onPostgres()) {
        // Roles belong to the whole server, not to one database, so operador may already exist or
        // be created by another test at the same moment. Both errors are swallowed, and the grants
        // then run in this database.
        conn->execScriptNative(QStringLiteral(
            "DO $$ BEGIN CREATE ROLE operador LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
            "GRANT USAGE ON SCHEMA vorta_ora, t TO operador;"
            "GRANT SELECT ON ALL TABLES IN SCHEMA vorta_ora, t TO operador;"));
        QUrl url(path);
        // Without a user in the address, the login has to come from USER NAME.
        url.setUserName(QString());
        server = url.toString();
    }
    db->setParams({QStringLiteral("SERVER NAME=") + server, QStringLiteral("USER NAME=operador")});
    int connects = 0;
    db->afterConnect = [&connects](Database&) { ++connects; };
    // Opening the query is what connects. Closing it leaves the session open, so the second open()
    // reuses it and the count stays at 1.
    q.open();
    q.close();
    q.open();
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(db->isBound());
    Query u;
    // Asks the session itself who is logged in. The name comes back in capitals, as Oracle gives
    // it.
    u.setSqlText(QStringLiteral("select user \"USER\" from dual"));
    u.open();
    EXPECT_EQ(u.field(0).asString(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(Database::find(QStringLiteral("DATA_BASE")), db.get());

    // A user named in the server's address is the login: USER NAME does not replace it.
    if (testdb::onPostgres()) {
        auto other = Connection::open({.path = path, .user = QStringLiteral("operador")});
        EXPECT_EQ(other->userName(), QUrl(path).userName().toUpper());
        // Rules out a test address whose own user happens to be operador, which would make the
        // check above prove nothing.
        EXPECT_NE(other->userName(), QStringLiteral("OPERADOR"));
    }
}

TEST_F(QueryTest, InsideAnOpenTransactionAnApplyUndoesOnlyItselfAndAFailedSaveUndoesTheWhole)
{
    struct Case {
        const char* name;
        bool save;   // postInTransaction of one new item, else applyUpdates of two (cached)
        bool fails;   // the last item names no parent
        bool ownerStillOpen;
        const char* stored;   // the parents above 2 and the items, after the owner commits what is left
    };
    // The owner first stores parent 50. A failing apply takes back both its items but leaves 50,
    // giving "50|". A failing save rolls back the owner's transaction as well, so nothing is left:
    // "|". A good save stores one item, hence "50|2".
    const Case cases[] = {
        {"an apply", false, false, true, "50|1,2"},
        {"a failing apply", false, true, true, "50|"},
        {"a save", true, false, true, "50|2"},
        {"a failing save", true, true, false, "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->startTransaction();
        conn->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (50, 'antes')"));   // the owner's work
        Query q;
        UpdateSql upd;
        setupItems(q, upd);
        // Opened inside the owner's transaction, so the apply or save that follows finds one
        // already running.
        q.open();
        if (!c.save)
            addItem(q, 1, QStringLiteral("um"));
        q.append();
        q.fieldByName(QStringLiteral("ID")).setAsInteger(2);
        // The bad parent goes to the last item. In the apply cases a valid item 1 comes before it
        // and has to be undone with it.
        q.fieldByName(QStringLiteral("ID_PAI")).setAsInteger(c.fails ? 99 : 1);
        // The save gets the record while it is still being inserted; the apply needs it posted to
        // the cache first.
        if (c.save) {
            EXPECT_EQ(failureOf([&] { postInTransaction(q); }).isEmpty(), !c.fails);
        } else {
            q.post();
            EXPECT_EQ(failureOf([&] { q.applyUpdates(); }).isEmpty(), !c.fails);
        }
        EXPECT_EQ(db->inTransaction(), c.ownerStillOpen);
        // After a failing save there is no transaction left to commit.
        if (db->inTransaction())
            db->commit();
        EXPECT_EQ(joined(QStringLiteral("SELECT ID FROM \"T.PAI\" WHERE ID > 2")) + QLatin1Char('|')
                      + joined(QStringLiteral("SELECT ID FROM \"T.ITEM\" ORDER BY ID")),
                  QString::fromLatin1(c.stored));
        // Each case starts from the same tables. Items go first because they refer to parents;
        // parents 1 and 2 stay for the next case.
        conn->execScriptNative(QStringLiteral("DELETE FROM \"T.ITEM\"; DELETE FROM \"T.PAI\" WHERE ID > 2"));
    }
}
