// The Oracle statements the library sends, run on the embedded server: translation, built-in
// functions, anonymous blocks, refusals and the wording of failures.

#include "dbfixture.h"

#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <thread>

using namespace vorta::db;

namespace {

/// First column of the first row of an Oracle SELECT, through a dataset.
QVariant selectOne(const QString& sql)
{
    Query q;
    q.setSqlText(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

/// An Oracle SELECT and what the first column of its first row must be (numbers compared as doubles).
struct ResultCase {
    const char* name;
    const char* sql;
    QVariant expected;
};

template <size_t N> void expectResults(const ResultCase (&cases)[N])
{
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant got = selectOne(QString::fromUtf8(c.sql));
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << got.toString().toStdString();
        else
            EXPECT_EQ(got.toString(), c.expected.toString());
    }
}

QString oraError(const std::function<void()>& run)
{
    try {
        run();
    } catch (const SqlError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}   // namespace

class DialectTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        conn->registerFunction(QStringLiteral("T.PKG.GET_CODE"), 0,
                               [](Connection&, const RoutineArgs&) { return QVariant(42); });
        conn->registerFunction(QStringLiteral("T.PKG.DOUBLE_IT"), 1,
                               [](Connection&, const RoutineArgs& a) { return QVariant(a.value(0).toDouble() * 2); });
        conn->registerProcedure(QStringLiteral("T.PKG.ADD_PAI"), [](Connection& c, const RoutineArgs& a) {
            c.execNative(QStringLiteral("INSERT INTO \"T.PAI\"(ID, NOME) VALUES (?1, ?2)"), {a.value(0), a.value(1)});
            return QVariant();
        });
        conn->registerProcedure(QStringLiteral("T.FAIL"), [](Connection&, const RoutineArgs&) -> QVariant {
            throw SqlError::oracle(20005, QStringLiteral("falhou de propósito"));
        });
        conn->createSequence(QStringLiteral("T.SQ_PAI"), 10);
    }
};

TEST_F(DialectTest, ExpressionsGiveOracleResults)
{
    const ResultCase cases[] = {
        {"dual", "select 1 X from dual", QVariant(1.0)},
        {"nvl", "select NVL(null, 7) X from DUAL", QVariant(7.0)},
        {"empty text is null", "select NVL('', 'vazio') X from dual", QVariant(QStringLiteral("vazio"))},
        {"concat skips null", "select 'a' || NULL || 'b' X from dual", QVariant(QStringLiteral("ab"))},
        {"concat all null is null", "select NVL(NULL || NULL, 'nulo') X from dual", QVariant(QStringLiteral("nulo"))},
        {"concat with function operands", "select UPPER('x') || LPAD('7', 3, '0') X from dual",
         QVariant(QStringLiteral("X007"))},
        {"concat of column and text", "select ID || '-' || NOME X from T.PAI where ID = 1",
         QVariant(QStringLiteral("1-um"))},
        {"rpad blanks", "select length(rpad(' ', 30)) X from dual", QVariant(30.0)},
        {"lpad truncates", "select LPAD('abcdef', 3) X from dual", QVariant(QStringLiteral("abc"))},
        {"upper accented", "select UPPER('ação') X from dual", QVariant(QStringLiteral("AÇÃO"))},
        {"lower accented", "select LOWER('ÁGUA') X from dual", QVariant(QStringLiteral("água"))},
        {"substr oracle start 0", "select SUBSTR('abcdef', 0, 2) X from dual", QVariant(QStringLiteral("ab"))},
        {"substr from end", "select SUBSTR('abcdef', -2) X from dual", QVariant(QStringLiteral("ef"))},
        {"like is case sensitive", "select count(*) X from T.PAI where NOME like 'U%'", QVariant(0.0)},
        {"like asterisk is ordinary", "select count(*) X from dual where '*BDE*LANGUAGE' like '*BDE*%'", QVariant(1.0)},
        {"to_date is a date", "select TO_DATE('31/12/1899', 'DD/MM/YYYY') X from dual",
         QVariant(QDateTime(QDate(1899, 12, 31), QTime(0, 0)))},
        {"date arithmetic",
         "select TO_DATE('01-01-2024','DD-MM-YYYY') + 0.5 - TO_DATE('01-01-2024','DD-MM-YYYY') X from dual",
         QVariant(0.5)},
        {"package function without parentheses", "select T.PKG.GET_CODE X from dual", QVariant(42.0)},
        {"package function mixed case", "select t.pkg.Get_Code X from dual", QVariant(42.0)},
        {"package function with argument", "select T.PKG.DOUBLE_IT(21) X from dual", QVariant(42.0)},
        {"nvl around a package function", "SELECT NVL(T.PKG.GET_CODE,0) X from DUAL", QVariant(42.0)},
        {"schema qualified table with alias", "SELECT P.NOME FROM T.PAI P WHERE P.ID = 2",
         QVariant(QStringLiteral("dois"))},
        {"schema qualified star", "SELECT T.* FROM T.PAI T WHERE T.ID = 2", QVariant(2.0)},
        {"replace removes with empty text", "select REPLACE('ABC 1D23', ' ', '') X from dual",
         QVariant(QStringLiteral("ABC1D23"))},
        {"replace with two arguments removes", "select REPLACE('A B C', ' ') X from dual",
         QVariant(QStringLiteral("ABC"))},
        {"replace inside concat and nvl", "select NVL(REPLACE(' ', ' ', ''), 'vazio') || 'x' X from dual",
         QVariant(QStringLiteral("vaziox"))},
        {"decode", "select DECODE(2, 1, 'um', 2, 'dois', 'outro') X from dual", QVariant(QStringLiteral("dois"))},
        {"minus", "select count(*) X from (select ID from T.PAI minus select 1 from dual)", QVariant(1.0)},
        {"case when", "select case when 1 = 1 then 'sim' else 'nao' end X from dual", QVariant(QStringLiteral("sim"))},
        {"division is exact", "select 7/2 X from DUAL", QVariant(3.5)},
        {"count divided", "select COUNT(*)/4 X from T.PAI", QVariant(0.5)},
        {"division before addition", "select 1 + 6/4*2 X from dual", QVariant(4.0)},
        {"divisions in a row", "select 7/2/2 X from dual", QVariant(1.75)},
        {"add_months to a shorter month",
         "select TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY') X from dual",
         QVariant(QStringLiteral("29/02/2024"))},
        {"add_months of a last day",
         "select TO_CHAR(ADD_MONTHS(TO_DATE('29/02/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY') X from dual",
         QVariant(QStringLiteral("31/03/2024"))},
        {"add_months back keeps the time",
         "select TO_CHAR(ADD_MONTHS(TO_DATE('15/03/2024 10:30:00','DD/MM/YYYY HH24:MI:SS'), -14.7), 'DD/MM/YYYY HH24:MI:SS') X from dual",
         QVariant(QStringLiteral("15/01/2023 10:30:00"))},
        {"last_day",
         "select TO_CHAR(LAST_DAY(TO_DATE('10/02/2023 08:15:00','DD/MM/YYYY HH24:MI:SS')), 'DD/MM/YYYY HH24:MI') X from dual",
         QVariant(QStringLiteral("28/02/2023 08:15"))},
        {"months_between same day",
         "select MONTHS_BETWEEN(TO_DATE('15/03/2024','DD/MM/YYYY'), TO_DATE('15/01/2024 18:00','DD/MM/YYYY HH24:MI')) X from dual",
         QVariant(2.0)},
        {"months_between last days",
         "select MONTHS_BETWEEN(TO_DATE('29/02/2024','DD/MM/YYYY'), TO_DATE('31/01/2024','DD/MM/YYYY')) X from dual",
         QVariant(1.0)},
        {"months_between fraction",
         "select MONTHS_BETWEEN(TO_DATE('02-02-1995','MM-DD-YYYY'), TO_DATE('01-01-1995','MM-DD-YYYY')) X from dual",
         QVariant(1.0 + 1.0 / 31.0)},
        {"months_between backwards",
         "select MONTHS_BETWEEN(TO_DATE('01/01/2024','DD/MM/YYYY'), TO_DATE('16/02/2024','DD/MM/YYYY')) X from dual",
         QVariant(-1.0 - 15.0 / 31.0)},
        {"instr from a position", "select INSTR('CORPORATE FLOOR', 'OR', 3) X from dual", QVariant(5.0)},
        {"instr second occurrence", "select INSTR('CORPORATE FLOOR', 'OR', 3, 2) X from dual", QVariant(14.0)},
        {"instr backwards from the end", "select INSTR('CORPORATE FLOOR', 'OR', -3, 2) X from dual", QVariant(2.0)},
        {"instr occurrence not there", "select INSTR('CORPORATE FLOOR', 'OR', 1, 4) X from dual", QVariant(0.0)},
        {"instr position past the end", "select INSTR('CORPORATE FLOOR', 'OR', 20) X from dual", QVariant(0.0)},
        {"rownum <= n", "select count(*) X from (select ID from T.PAI where ROWNUM <= 1)", QVariant(1.0)},
        {"rownum < n", "select count(*) X from (select ID from T.PAI where ROWNUM < 2)", QVariant(1.0)},
        {"rownum < fraction", "select count(*) X from (select ID from T.PAI where ROWNUM < 1.5)", QVariant(1.0)},
        {"rownum = 1", "select count(*) X from (select ID from T.PAI where ROWNUM = 1)", QVariant(1.0)},
        {"rownum = 2 finds nothing", "select count(*) X from (select ID from T.PAI where ROWNUM = 2)", QVariant(0.0)},
        {"rownum <= 0 finds nothing", "select count(*) X from (select ID from T.PAI where ROWNUM <= 0)", QVariant(0.0)},
        {"rownum <= null finds nothing", "select count(*) X from (select ID from T.PAI where ROWNUM <= NULL)",
         QVariant(0.0)},
        {"rownum < null finds nothing", "select count(*) X from (select ID from T.PAI where ROWNUM < NULL)",
         QVariant(0.0)},
        {"rownum after a condition", "select ID X from T.PAI where NOME = 'dois' and ROWNUM <= 1", QVariant(2.0)},
        {"rownum before a condition", "select ID X from T.PAI where ROWNUM <= 1 and NOME = 'dois'", QVariant(2.0)},
        {"rownum of a sorted subquery", "select ID X from (select ID from T.PAI order by ID desc) where ROWNUM <= 1",
         QVariant(2.0)},
    };
    expectResults(cases);
}

// Oracle's own results for its date expressions, date units and names, the DATE literal, NEXT_DAY,
// REMAINDER, TO_NUMBER with a mask, TRIM ... FROM, ROWNUM beside a sort, a grouping or DISTINCT, and a
// division by zero, each read as vorta-sql prints it (the fields' text, columns joined by " | ", rows by
// " / "): a date as the session shows dates. Three items, inserted in an order that is not their names'.
TEST_F(DialectTest, OracleStatementsGiveOraclesResults)
{
    conn->execNative(QStringLiteral("INSERT INTO \"T.ITEM\" (ID, ID_PAI, NOME, DATA) VALUES (1, 1, 'Gasolina', ?1), "
                                    "(2, 1, 'Arla', ?2), (3, 2, 'Diesel', ?3)"),
                     {toDays(QDate(2024, 3, 5), QTime(10, 30)), toDays(QDate(2024, 3, 20), QTime(18, 0)),
                      toDays(QDate(2024, 8, 16), QTime(12, 0))});
    conn->invalidateCatalog();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    struct Case {
        const char* sql;
        QString printed;   // or the start of the error
    };
    const Case cases[] = {
        // a date expression prints as a date, with its time when it has one
        {"SELECT TRUNC(SYSDATE) FROM DUAL", today},
        {"SELECT ADD_MONTHS(DATE '2003-10-31', 1) FROM DUAL", QStringLiteral("30/11/2003")},
        {"SELECT TO_CHAR(DATE '2024-03-05') FROM DUAL", QStringLiteral("05/03/2024")},
        {"SELECT TO_CHAR(DATA) FROM T.ITEM WHERE ID = 1", QStringLiteral("05/03/2024")},
        {"SELECT MIN(DATA) + 1, MAX(DATA) - 1 FROM T.ITEM",
         QStringLiteral("06/03/2024 10:30:00 | 15/08/2024 12:00:00")},
        {"SELECT DATE '2024-02-29' + 1, TIMESTAMP '2024-02-29 18:00:00' - DATE '2024-02-29' FROM DUAL",
         QStringLiteral("01/03/2024 | 0,75")},
        // ROUND and TRUNC to a unit
        {"SELECT ROUND(DATA, 'MM'), ROUND(DATA, 'YYYY'), ROUND(DATA), ROUND(DATA, 'HH') FROM T.ITEM WHERE ID = 3",
         QStringLiteral("01/09/2024 | 01/01/2025 | 17/08/2024 | 16/08/2024 12:00:00")},
        {"SELECT ROUND(DATE '2024-05-16', 'Q'), ROUND(DATE '2024-05-15', 'Q'), ROUND(DATE '2024-06-30', 'YEAR') "
         "FROM DUAL",
         QStringLiteral("01/07/2024 | 01/04/2024 | 01/01/2024")},
        {"SELECT TRUNC(DATA, 'Q'), TRUNC(DATA, 'DAY'), TRUNC(DATA, 'IW'), TRUNC(DATA, 'HH'), TRUNC(DATA + 1/96, 'MI') "
         "FROM T.ITEM WHERE ID = 1",
         QStringLiteral("01/01/2024 | 03/03/2024 | 04/03/2024 | 05/03/2024 10:00:00 | 05/03/2024 10:45:00")},
        {"SELECT ROUND(2.5), TRUNC(-2.7) FROM DUAL", QStringLiteral("3 | -2")},
        {"SELECT TRUNC(DATA, 'XX') FROM T.ITEM", QStringLiteral("ORA-01821")},
        // month and day names: the session's language (Portuguese), or the one named
        {"SELECT TO_CHAR(DATA, 'DD-MON-YYYY'), TO_CHAR(DATA, 'Mon'), TO_CHAR(DATA, 'mon') FROM T.ITEM WHERE ID = 1",
         QStringLiteral("05-MAR-2024 | Mar | mar")},
        {"SELECT TO_CHAR(DATA, 'DD \"de\" Month \"de\" YYYY'), TO_CHAR(DATA, 'FMDD \"de\" Month \"de\" YYYY') "
         "FROM T.ITEM WHERE ID = 1",
         QStringLiteral("05 de Março     de 2024 | 5 de Março de 2024")},
        {"SELECT TO_CHAR(DATA, 'Dy, DD Mon YYYY', 'NLS_DATE_LANGUAGE = ENGLISH'), TO_CHAR(DATA, 'FMDay') "
         "FROM T.ITEM WHERE ID = 3",
         QStringLiteral("Fri, 16 Aug 2024 | Sexta-Feira")},
        {"SELECT TO_DATE('05-DEZ-2024', 'DD-MON-YYYY'), TO_DATE('5 de março de 2024', 'DD \"de\" MONTH \"de\" YYYY'), "
         "TO_DATE('05-Dec-2024', 'DD-Mon-YYYY', 'NLS_DATE_LANGUAGE=ENGLISH') FROM DUAL",
         QStringLiteral("05/12/2024 | 05/03/2024 | 05/12/2024")},
        {"SELECT TO_DATE('05-Dec-2024', 'DD-Mon-YYYY') FROM DUAL", QStringLiteral("ORA-01843")},
        // NEXT_DAY (5 March 2024 is a Tuesday), REMAINDER against MOD, TO_NUMBER with a mask, TRIM ... FROM
        {"SELECT NEXT_DAY(DATA, 'SEXTA'), NEXT_DAY(DATA, 'terça-feira') FROM T.ITEM WHERE ID = 1",
         QStringLiteral("08/03/2024 10:30:00 | 12/03/2024 10:30:00")},
        {"SELECT NEXT_DAY(DATE '2024-03-05', 'FRIDAY') FROM DUAL", QStringLiteral("ORA-01846")},
        {"SELECT REMAINDER(11, 4), REMAINDER(10, 4), REMAINDER(-11, 4), MOD(11, 4) FROM DUAL",
         QStringLiteral("-1 | 2 | 1 | 3")},
        {"SELECT TO_NUMBER('1.234,56', '9G999D99'), TO_NUMBER('$1,234.50', '$9,999.99'), TO_NUMBER('1234-', '9999MI'), "
         "TO_NUMBER('-7', 'S9') FROM DUAL",
         QStringLiteral("1234,56 | 1234,5 | -1234 | -7")},
        {"SELECT TO_NUMBER('12,34', '9G999') FROM DUAL", QStringLiteral("ORA-01722")},
        {"SELECT TRIM('x' FROM 'xxabcxx'), TRIM(LEADING '0' FROM '00120'), TRIM(TRAILING FROM '  a  ') || '|', "
         "TRIM(BOTH FROM '  b ') FROM DUAL",
         QStringLiteral("abc | 120 |   a| | b")},
        {"SELECT TRIM('ab' FROM 'abc') FROM DUAL", QStringLiteral("ORA-30001")},
        // ROWNUM numbers the rows as the WHERE clause lets them through, before a sort, grouping or DISTINCT
        {"SELECT ROWNUM, NOME FROM T.ITEM ORDER BY NOME", QStringLiteral("2 | Arla / 3 | Diesel / 1 | Gasolina")},
        {"SELECT NOME FROM T.ITEM WHERE ROWNUM <= 2 ORDER BY NOME", QStringLiteral("Arla / Gasolina")},
        {"SELECT COUNT(*), MAX(NOME) FROM T.ITEM WHERE ROWNUM < 3", QStringLiteral("2 | Gasolina")},
        {"SELECT ID_PAI, COUNT(*) FROM T.ITEM WHERE ROWNUM <= 2 GROUP BY ID_PAI", QStringLiteral("1 | 2")},
        {"SELECT DISTINCT I.ID_PAI FROM T.ITEM I WHERE I.NOME <> 'Arla' AND ROWNUM <= 1", QStringLiteral("1")},
        {"SELECT I.NOME, ROWNUM * 10 FROM T.ITEM I WHERE ROWNUM = 1 ORDER BY I.NOME DESC",
         QStringLiteral("Gasolina | 10")},
        // a division by zero fails as Oracle's does
        {"SELECT 1/0 FROM DUAL", QStringLiteral("ORA-01476")},
        {"SELECT ID / (ID - 1) FROM T.PAI ORDER BY ID", QStringLiteral("ORA-01476")},
        {"SELECT 7 / 2, NVL(1 / NULL, -1) FROM DUAL", QStringLiteral("3,5 | -1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QString printed;
        const QString error = oraError([&] {
            Query q;
            q.setSqlText(QString::fromUtf8(c.sql));
            q.open();
            QStringList rows;
            for (q.first(); !q.eof(); q.next()) {
                QStringList values;
                for (int i = 0; i < q.fieldCount(); ++i)
                    values << q.field(i).asString();
                rows << values.join(QStringLiteral(" | "));
            }
            printed = rows.join(QStringLiteral(" / "));
        });
        if (c.printed.startsWith(QLatin1String("ORA-")))
            EXPECT_TRUE(error.startsWith(c.printed)) << error.toStdString();
        else
            EXPECT_EQ(printed, c.printed) << error.toStdString();
    }
    // ROWNUM alone as a column keeps its name.
    Query q;
    q.setSqlText(QStringLiteral("SELECT ROWNUM, NOME FROM T.ITEM ORDER BY NOME"));
    q.open();
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("ROWNUM"));
}

// A date given to a text function reads as the session shows dates (the regional short date), so a
// search on the upper-cased text of a date column finds it; numbers and texts are left as they are.
TEST_F(DialectTest, UpperAndLowerOfADateReadAsTheSessionShowsIt)
{
    conn->execNative(
        QStringLiteral("INSERT INTO \"T.ITEM\" (ID, ID_PAI, NOME, VALOR, DATA) VALUES (1, 1, 'Óleo', 2.5, ?1)"),
        {toDays(QDateTime(QDate(2024, 3, 5), QTime(10, 30)))});
    conn->invalidateCatalog();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    struct Case {
        const char* name;
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"sysdate", "SELECT UPPER(SYSDATE) X FROM DUAL", today},
        {"to_date", "SELECT LOWER(TO_DATE('05/03/2024 10:30', 'DD/MM/YYYY HH24:MI')) X FROM DUAL",
         QStringLiteral("05/03/2024")},
        {"add_months", "SELECT UPPER(ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1)) X FROM DUAL",
         QStringLiteral("29/02/2024")},
        {"date column", "SELECT UPPER(DATA) X FROM T.ITEM", QStringLiteral("05/03/2024")},
        {"date column by its alias", "SELECT LOWER(I.DATA) X FROM T.ITEM I", QStringLiteral("05/03/2024")},
        {"lookup search on a derived table",
         "SELECT ID X FROM (SELECT ID, DATA FROM T.ITEM) WHERE Upper(\"DATA\") LIKE '%05/03/2024%'",
         QStringLiteral("1")},
        {"number column", "SELECT UPPER(VALOR) X FROM T.ITEM", QStringLiteral("2.5")},
        {"text column", "SELECT UPPER(NOME) X FROM T.ITEM", QStringLiteral("ÓLEO")},
        {"null date", "SELECT NVL(UPPER(TO_DATE(NULL)), 'nulo') X FROM DUAL", QStringLiteral("nulo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectOne(QString::fromUtf8(c.sql)).toString(), c.expected);
    }
    RegionalSettings::instance().setShortDateFormat(QStringLiteral("yyyy/mm/dd"));
    RegionalSettings::instance().setDateSeparator(QLatin1Char('-'));
    EXPECT_EQ(selectOne(QStringLiteral("SELECT UPPER(DATA) X FROM T.ITEM")).toString(), QStringLiteral("2024-03-05"));
    RegionalSettings::instance().useBrazilian();
}

// A value is stored in the embedded engine by one mapping of its kind, whether it comes as a
// statement's parameter or as a routine's result: a whole number of any integer kind is a number, a
// date its day count, an invalid date NULL as much as an empty text is.
TEST_F(DialectTest, ParametersAndRoutineResultsStoreValuesAlike)
{
    if (testdb::onPostgres())
        GTEST_SKIP() << "the server's values go as texts of their parameters' types (pgstatement.cpp)";
    struct Case {
        const char* name;
        QVariant value;
        QVariant expected;   // a double: a number; invalid: NULL
    };
    const Case cases[] = {
        {"short", QVariant::fromValue<short>(-7), QVariant(-7.0)},
        {"unsigned short", QVariant::fromValue<ushort>(7), QVariant(7.0)},
        {"unsigned long", QVariant::fromValue<ulong>(9), QVariant(9.0)},
        {"long long", QVariant(qlonglong(1) << 40), QVariant(double(qlonglong(1) << 40))},
        {"bool", QVariant(true), QVariant(1.0)},
        {"whole double", QVariant(3.0), QVariant(3.0)},
        {"fraction", QVariant(2.5), QVariant(2.5)},
        {"date", QVariant(QDate(2024, 3, 15)), QVariant(toDays(QDate(2024, 3, 15), QTime(0, 0)))},
        {"date and time", QVariant(QDateTime(QDate(2024, 3, 15), QTime(12, 0))),
         QVariant(toDays(QDate(2024, 3, 15), QTime(12, 0)))},
        {"text", QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("abc"))},
        {"bytes", QVariant(QByteArray("xyz")), QVariant(QByteArray("xyz"))},
        {"empty text", QVariant(QString()), QVariant()},
        {"invalid date", QVariant(QDate()), QVariant()},
        {"invalid date and time", QVariant(QDateTime()), QVariant()},
        {"no value", QVariant(), QVariant()},
    };
    conn->registerFunction(QStringLiteral("T.PKG.VALUE_OF"), 1,
                           [&cases](Connection&, const RoutineArgs& a) { return cases[a.value(0).toInt()].value; });
    const auto expectStored = [](const QVariant& got, const QVariant& expected) {
        if (!expected.isValid()) {
            EXPECT_TRUE(!got.isValid() || got.isNull()) << got.toString().toStdString();
        } else if (expected.typeId() == QMetaType::Double) {
            EXPECT_TRUE(got.typeId() == QMetaType::Double || got.typeId() == QMetaType::LongLong)
                << got.typeName() << " " << got.toString().toStdString();
            EXPECT_DOUBLE_EQ(got.toDouble(), expected.toDouble());
        } else {
            EXPECT_EQ(got, expected);
        }
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        expectStored(selectOne(QStringLiteral("select T.PKG.VALUE_OF(%1) X from dual").arg(k)), c.expected);
        Query q;
        q.setSqlText(QStringLiteral("select :V X from dual"));
        q.paramByName(QStringLiteral("V")).setValue(c.value);
        q.open();
        expectStored(q.field(0).value(), c.expected);
    }
}

TEST_F(DialectTest, SessionFunctionsAndSequences)
{
    EXPECT_EQ(selectOne(QStringLiteral("select user \"USER\" from dual")).toString(), QStringLiteral("VORTA"));
    Query clock;
    clock.setSqlText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    clock.open();
    const QDateTime now = clock.fieldByName(QStringLiteral("Data")).asDateTime();
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(now.time().msec(), 0);
    EXPECT_EQ(selectOne(QStringLiteral("SELECT T.SQ_PAI.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(), 10);
    EXPECT_EQ(selectOne(QStringLiteral("SELECT T.SQ_PAI.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(), 11);
    EXPECT_EQ(selectOne(QStringLiteral("SELECT T.SQ_PAI.CURRVAL X FROM DUAL")).toInt(), 11);
    EXPECT_TRUE(oraError([] {
                    selectOne(QStringLiteral("SELECT T.NO_SUCH.NEXTVAL SEQUENCIAL FROM DUAL"));
                }).startsWith(QLatin1String("ORA-02289")));
}

TEST_F(DialectTest, SequenceValuesInATransactionAreWrittenWhenItCommits)
{
    if (testdb::onPostgres())
        GTEST_SKIP() << "the embedded engine keeps sequences in a table of its own; the server's sequences are "
                        "Oracle's kind, checked in ServerSequencesAreNotUndone";
    auto next = [] { return selectOne(QStringLiteral("SELECT T.SQ_PAI.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(); };
    auto other = Connection::open({path});
    auto storedLast = [&] {
        return other->queryValueNative(QStringLiteral("SELECT last_value FROM ora_sequences WHERE name = 'T.SQ_PAI'"))
            .toInt();
    };

    // Values taken in a transaction that rolls back are given out again, as the sequence's row would.
    conn->begin();
    EXPECT_EQ(next(), 10);
    EXPECT_EQ(next(), 11);
    EXPECT_EQ(storedLast(), 9) << "nothing is written before the commit";
    conn->rollback();
    EXPECT_EQ(next(), 10) << "outside a transaction each value is written at once";
    EXPECT_EQ(storedLast(), 10);

    // Committed: another session goes on after the last value taken.
    conn->begin();
    EXPECT_EQ(next(), 11);
    EXPECT_EQ(next(), 12);
    conn->commit();
    EXPECT_EQ(storedLast(), 12);
    EXPECT_EQ(other->nextVal(QStringLiteral("T.SQ_PAI")), 13);

    // A block that commits inside itself writes them too; one that fails takes nothing away.
    Query block;
    block.setSqlText(
        QStringLiteral("BEGIN INSERT INTO T.PAI (ID, NOME) VALUES (T.SQ_PAI.NEXTVAL, 'seq'); COMMIT; END;"));
    block.execSql();
    EXPECT_EQ(storedLast(), 14);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 14")).toInt(), 1);

    // A commit that does not come through the session (here, the engine's own COMMIT) cannot lose
    // counted values: it is refused and the transaction is rolled back.
    conn->begin();
    EXPECT_EQ(next(), 15);
    EXPECT_THROW(conn->execScriptNative(QStringLiteral("COMMIT")), SqlError);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(next(), 15);
}

// On the server a sequence behaves as Oracle's: a value once taken is gone, whatever becomes of the
// transaction, and every session goes on after the last value any session took.
TEST_F(DialectTest, ServerSequencesAreNotUndone)
{
    if (!testdb::onPostgres())
        GTEST_SKIP()
            << "the embedded engine's sequences follow its transactions (SequenceValuesInATransactionAreWrittenWhenItCommits)";
    auto next = [] { return selectOne(QStringLiteral("SELECT T.SQ_PAI.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(); };
    auto other = Connection::open({path});
    conn->begin();
    EXPECT_EQ(next(), 10);
    EXPECT_EQ(next(), 11);
    EXPECT_EQ(other->nextVal(QStringLiteral("T.SQ_PAI")), 12) << "another session does not wait for the transaction";
    conn->rollback();
    EXPECT_EQ(next(), 13);

    // A block that commits inside itself, and one that fails: neither gives a value twice.
    Query block;
    block.setSqlText(
        QStringLiteral("BEGIN INSERT INTO T.PAI (ID, NOME) VALUES (T.SQ_PAI.NEXTVAL, 'seq'); COMMIT; END;"));
    block.execSql();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 14")).toInt(), 1);
    Query failing;
    failing.setSqlText(
        QStringLiteral("BEGIN INSERT INTO T.PAI (ID, NOME) VALUES (T.SQ_PAI.NEXTVAL, 'seq'); T.FAIL; END;"));
    EXPECT_THROW(failing.execSql(), SqlError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\" WHERE ID = 15")).toInt(), 0);
    EXPECT_EQ(other->nextVal(QStringLiteral("T.SQ_PAI")), 16);
    EXPECT_EQ(selectOne(QStringLiteral("SELECT T.SQ_PAI.CURRVAL X FROM DUAL")).toInt(), 15)
        << "CURRVAL is the session's own";
}

TEST_F(DialectTest, StatementsAreCompiledOnce)
{
    // Data sets, direct statements, blocks and sequences run again without compiling again.
    auto run = [] {
        Query q;
        q.setSqlText(QStringLiteral("SELECT NOME FROM T.PAI WHERE ID = :ID"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(1);
        q.open();
        Query ins;
        ins.setSqlText(
            QStringLiteral("BEGIN INSERT INTO T.ITEM (ID, ID_PAI, NOME) VALUES (T.SQ_PAI.NEXTVAL, 1, 'x'); END;"));
        ins.execSql();
        return q.field(0).asString();
    };
    EXPECT_EQ(run(), QStringLiteral("um"));
    const qint64 compiled = conn->compileCount();
    for (int i = 0; i < 50; ++i)
        run();
    EXPECT_EQ(conn->compileCount(), compiled);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 51);
    // The same text twice at once gets a statement of its own.
    auto a = conn->prepare(QStringLiteral("SELECT ID FROM T.PAI ORDER BY ID"));
    auto b = conn->prepare(QStringLiteral("SELECT ID FROM T.PAI ORDER BY ID"));
    a->execute();
    b->execute();
    ASSERT_TRUE(a->next());
    ASSERT_TRUE(b->next());
    ASSERT_TRUE(a->next());
    EXPECT_EQ(a->value(0).toInt(), 2);
    EXPECT_EQ(b->value(0).toInt(), 1);
}

TEST_F(DialectTest, ASequenceValueWaitsForAnotherSessionsLock)
{
    // Another session writes for a moment: the next value waits for it instead of failing at once.
    auto other = Connection::open({path});
    other->begin();
    other->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (80, 'outra')"));
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->commit();
    });
    QVariant value;
    const QString error = oraError(
        [&] { value = selectOne(QStringLiteral("SELECT T.SQ_PAI.NEXTVAL SEQUENCIAL FROM DUAL")); });
    release.join();
    EXPECT_EQ(error, QStringLiteral("<no error>"));
    EXPECT_EQ(value.toInt(), 10);

    // Held longer than this session waits: a clear busy message. The embedded engine locks the whole
    // file and gives the value back; the server locks the row the insert waits for (the key it is about
    // to write) and, as Oracle, does not give a taken value back.
    auto impatient = Connection::open({path, false, {}, {}, 200});
    other->begin();
    other->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (11, 'outra')"));
    const QString busy = oraError(
        [&] { impatient->execute(QStringLiteral("INSERT INTO T.PAI (ID, NOME) VALUES (T.SQ_PAI.NEXTVAL, 'x')")); });
    EXPECT_TRUE(busy.startsWith(QLatin1String("ORA-00054: banco de dados ocupado"))) << busy.toStdString();
    other->rollback();
    EXPECT_EQ(impatient->nextVal(QStringLiteral("T.SQ_PAI")), testdb::onPostgres() ? 12 : 11);
}

TEST_F(DialectTest, BlocksRunCallsDmlAndCommitAtomically)
{
    // DELETE without FROM, parameters shared by the block's statements, a procedure call, commit.
    Query q;
    q.setSql({QStringLiteral("  begin"), QStringLiteral("    delete T.PAI P"),
              QStringLiteral("     where ID =  :ID ; "), QStringLiteral("    T.PKG.ADD_PAI(:ID + 100, 'novo');"),
              QStringLiteral("    commit ;"), QStringLiteral("  end ;")});
    q.paramByName(QStringLiteral("ID")).setAsFloat(2);
    q.execSql();
    EXPECT_EQ(joined(QStringLiteral("SELECT ID FROM \"T.PAI\" ORDER BY ID")), QStringLiteral("1,102"));
    EXPECT_FALSE(conn->inTransaction());

    // A failure half way undoes what the block did.
    Query bad;
    bad.setSqlText(QStringLiteral("BEGIN DELETE T.PAI; T.FAIL; END;"));
    const QString failed = oraError([&] { bad.execSql(); });
    EXPECT_TRUE(failed.startsWith(QStringLiteral("ORA-20005: falhou de propósito"))) << failed.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\"")).toInt(), 2);

    // Inside an explicit transaction the failure undoes only the block.
    db->startTransaction();
    conn->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (50, 'antes')"));
    EXPECT_THROW(bad.execSql(), SqlError);
    EXPECT_TRUE(db->inTransaction());
    db->commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\"")).toInt(), 3);
}

TEST_F(DialectTest, UnsupportedFormsAreRefusedByName)
{
    struct Case {
        const char* sql;
        const char* mentions;
    };
    const Case cases[] = {
        {"CREATE TABLE X (A NUMBER)", "CREATE"},
        {"DROP TABLE T.PAI", "DROP"},
        {"MERGE INTO T.PAI USING DUAL ON (1=1) WHEN MATCHED THEN UPDATE SET NOME='x'", "MERGE"},
        {"DECLARE X NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
        {"BEGIN X := 1; END;", "assignments"},
        {"BEGIN T.PKG.ADD_PAI(P_ID => 1); END;", "named arguments"},
        {"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", "ORA-00911"},
        {"SELECT P.ID FROM T.PAI P, T.ITEM I WHERE ROWNUM <= 1 ORDER BY P.ID", "ROWNUM"},
        {"SELECT COUNT(*) FROM T.PAI P JOIN T.ITEM I ON I.ID_PAI = P.ID WHERE ROWNUM <= 1", "ROWNUM"},
        {"SELECT ID FROM T.PAI WHERE ID = 1 OR ROWNUM <= 1", "ROWNUM"},
        {"UPDATE T.PAI SET NOME = ROWNUM", "ROWNUM"},
        {"DELETE T.PAI WHERE ROWNUM <= 1", "ROWNUM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString msg = oraError([&] {
            Query q;
            q.setSqlText(QString::fromUtf8(c.sql));
            q.execSql();
        });
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.mentions))) << msg.toStdString();
        EXPECT_TRUE(msg.startsWith(QLatin1String("ORA-"))) << msg.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.PAI\"")).toInt(), 2);
}

TEST_F(DialectTest, FailuresCarryOracleShapedMessages)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* prefix;
    };
    const Case cases[] = {
        {"duplicate key", "INSERT INTO T.PAI (ID, NOME) VALUES (1, 'x')", "ORA-00001"},
        {"missing parent", "INSERT INTO T.ITEM (ID, ID_PAI) VALUES (1, 99)", "ORA-02291"},
        {"value too large", "UPDATE T.PAI SET NOME = 'nome longo demais' WHERE ID = 1",
         "ORA-12899: value too large for column \"T\".\"PAI\".\"NOME\" (maximum: 10)"},
        {"unknown table", "SELECT * FROM T.NADA", "ORA-00942"},
        {"unknown column", "SELECT NADA FROM T.PAI", "ORA-00904"},
        {"unknown procedure", "BEGIN T.PKG.NADA; END;", "ORA-06550"},
        {"not a number", "SELECT TO_NUMBER('abc') FROM DUAL", "ORA-01722"},
        {"not a date", "SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01847"},
        {"date text with letters", "SELECT TO_DATE('xx/02/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01858"},
        {"syntax", "SELECT FROM WHERE", "ORA-00900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString msg = oraError([&] {
            Query q;
            q.setSqlText(QString::fromUtf8(c.sql));
            if (q.sqlText().startsWith(QLatin1String("SELECT")))
                q.open();
            else
                q.execSql();
        });
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.prefix))) << msg.toStdString();
    }
    conn->execNative(QStringLiteral("INSERT INTO \"T.ITEM\"(ID, ID_PAI) VALUES (1, 1)"));
    EXPECT_TRUE(oraError([] {
                    Query q;
                    q.setSqlText(QStringLiteral("delete T.PAI where ID = 1"));
                    q.execSql();
                }).startsWith(QLatin1String("ORA-02292")));
}

// The edges of the built-ins' arguments on both engines: what is just inside still works; what is
// beyond is the error Oracle gives, never a wrapped-around number, another date or a text that grows
// without bound. A built text holds at most 32767 characters (PL/SQL's VARCHAR2).
TEST_F(DialectTest, BuiltinsAtTheEdgesOfTheirArguments)
{
    const ResultCase results[] = {
        {"rpad to the longest text", "select LENGTH(RPAD('x', 32767, 'ab')) X from dual", QVariant(32767.0)},
        {"lpad to the longest text", "select SUBSTR(LPAD('x', 32767, 'ab'), 32765) X from dual",
         QVariant(QStringLiteral("abx"))},
        {"substr of a length up to 32 bits", "select SUBSTR('abc', 2, 2147483647) X from dual",
         QVariant(QStringLiteral("bc"))},
        {"substr from the first 32-bit position", "select NVL(SUBSTR('abc', -2147483647), 'nulo') X from dual",
         QVariant(QStringLiteral("nulo"))},
        {"instr from the last 32-bit position", "select INSTR('abc', 'b', 2147483647) X from dual", QVariant(0.0)},
        {"instr backwards from the first 32-bit position", "select INSTR('abc', 'b', -2147483647) X from dual",
         QVariant(0.0)},
        {"instr of the last 32-bit occurrence", "select INSTR('abc', 'b', 1, 2147483647) X from dual", QVariant(0.0)},
        {"add_months to December 9999",
         "select TO_CHAR(ADD_MONTHS(TO_DATE('31/01/9999', 'DD/MM/YYYY'), 11), 'DD/MM/YYYY') X from dual",
         QVariant(QStringLiteral("31/12/9999"))},
        {"add_months back 6000 years",
         "select TO_CHAR(ADD_MONTHS(TO_DATE('15/03/2024', 'DD/MM/YYYY'), -72000), 'DD/MM') X from dual",
         QVariant(QStringLiteral("15/03"))},
        {"last_day of December 9999",
         "select TO_CHAR(LAST_DAY(TO_DATE('01/12/9999', 'DD/MM/YYYY')), 'DD/MM/YYYY') X from dual",
         QVariant(QStringLiteral("31/12/9999"))},
        {"a date plus days up to December 9999",
         "select TO_CHAR(TO_DATE('30/12/9999', 'DD/MM/YYYY') + 1, 'DD/MM/YYYY') X from dual",
         QVariant(QStringLiteral("31/12/9999"))},
        {"trunc to more places than a number has", "select TRUNC(1234.5, 400) X from dual", QVariant(1234.5)},
        {"trunc to more places before the point than a number has", "select TRUNC(1234.5, -400) X from dual",
         QVariant(0.0)},
        {"replace growing to the longest text", "select LENGTH(REPLACE(RPAD('a', 16383, 'a'), 'a', 'bb')) X from dual",
         QVariant(32766.0)},
    };
    expectResults(results);

    struct Refusal {
        const char* name;
        const char* sql;
        const char* prefix;
    };
    const Refusal refusals[] = {
        {"rpad to the largest integer", "select RPAD('x', 2147483647, 'ab') X from dual", "ORA-06502"},
        {"lpad past the longest text", "select LPAD('x', 32768) X from dual", "ORA-06502"},
        {"lpad of a huge length", "select LPAD('x', 1e300, '-') X from dual", "ORA-06502"},
        {"replace growing past the longest text", "select REPLACE(RPAD('a', 32767, 'a'), 'a', 'bb') X from dual",
         "ORA-06502"},
        {"substr from a huge position", "select SUBSTR('abc', 1e300) X from dual",
         "ORA-01428: argument '1e+300' is out of range"},
        {"substr of a length past 32 bits", "select SUBSTR('abc', 1, 2147483648) X from dual",
         "ORA-01428: argument '2147483648' is out of range"},
        {"instr from the smallest 64-bit position", "select INSTR('abc', 'b', -9223372036854775808) X from dual",
         "ORA-01428"},
        {"instr of a huge occurrence", "select INSTR('abc', 'b', 1, 1e20) X from dual",
         "ORA-01428: argument '1e+20' is out of range"},
        {"add_months of a huge count", "select ADD_MONTHS(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 1e300) X from dual",
         "ORA-01428"},
        {"add_months past December 9999", "select ADD_MONTHS(TO_DATE('31/12/9999', 'DD/MM/YYYY'), 1) X from dual",
         "ORA-01841"},
        {"add_months a million months on",
         "select ADD_MONTHS(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 1000000) X from dual", "ORA-01841"},
        {"add_months to before 4712 BC", "select ADD_MONTHS(TO_DATE('15/03/2024', 'DD/MM/YYYY'), -84000) X from dual",
         "ORA-01841"},
        {"add_months up to the largest integer",
         "select ADD_MONTHS(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 2147483647) X from dual", "ORA-01841"},
        {"a date plus days past December 9999",
         "select TO_CHAR(TO_DATE('31/12/9999', 'DD/MM/YYYY') + 1, 'DD/MM/YYYY') X from dual", "ORA-01841"},
        {"a date plus a huge count of days", "select TO_CHAR(SYSDATE + 1e300, 'YYYY') X from dual", "ORA-01841"},
        {"a date less days before 4712 BC",
         "select TO_CHAR(TO_DATE('01/01/2000', 'DD/MM/YYYY') - 2500000, 'YYYY') X from dual", "ORA-01841"},
        {"trunc to a huge number of places", "select TRUNC(1234.5, 1e300) X from dual", "ORA-01428"},
        {"decode without arguments", "select DECODE() X from dual", "ORA-00938"},
        {"decode of one argument", "select DECODE(1) X from dual", "ORA-00938"},
        {"decode without a result", "select DECODE('a', 'a') X from dual", "ORA-00938"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        const QString msg = oraError([&] { selectOne(QString::fromUtf8(c.sql)); });
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.prefix))) << msg.toStdString();
    }
}

// Day counts stand for dates on the embedded engine, so any number reaches the date functions: one
// outside Oracle's dates (4712 BC to 9999) is ORA-01841 there, and so is such a number stored in a
// DATE column when it is read.
TEST_F(DialectTest, DayCountsOutsideOraclesDatesAreRefused)
{
    if (testdb::onPostgres())
        GTEST_SKIP() << "the server's dates are timestamps, which hold no such value";
    conn->execNative(QStringLiteral(
        "INSERT INTO \"T.ITEM\" (ID, ID_PAI, DATA) VALUES (1, 1, 1e300), (2, 1, -1e300), (3, 1, 2958466)"));
    conn->invalidateCatalog();
    const char* const statements[] = {
        "select LAST_DAY(1e300) X from dual",
        "select LAST_DAY(-1e300) X from dual",
        "select ADD_MONTHS(1e300, 1) X from dual",
        "select ADD_MONTHS(-9.3e18, 1) X from dual",
        "select MONTHS_BETWEEN(1e300, SYSDATE) X from dual",
        "select MONTHS_BETWEEN(SYSDATE, -1e300) X from dual",
        "select TO_CHAR(1e300, 'DD/MM/YYYY') X from dual",
        "select TO_CHAR(9.3e18, 'YYYY') X from dual",
        "select TRUNC(1e300, 'MM') X from dual",
        "select UPPER(DATA) X from T.ITEM where ID = 1",
        "select DATA X from T.ITEM where ID = 1",
        "select DATA X from T.ITEM where ID = 2",
        "select DATA X from T.ITEM where ID = 3",
        "select LAST_DAY(DATA) X from T.ITEM where ID = 3",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const QString msg = oraError([&] { selectOne(QString::fromUtf8(sql)); });
        EXPECT_TRUE(msg.startsWith(QLatin1String("ORA-01841"))) << msg.toStdString();
    }
    // The last millisecond of 9999 is still a date.
    EXPECT_EQ(
        selectOne(QStringLiteral("select TO_CHAR(2958465.99999, 'DD/MM/YYYY HH24:MI:SS') X from dual")).toString(),
        QStringLiteral("31/12/9999 23:59:59"));
}

// Parentheses nest up to 255 levels, as Oracle's subqueries do; a deeper statement is refused by name
// before it is translated, in time that grows with its length alone (not its square), and without
// going deeper into the stack for each level. An expression within that bound but deeper than an
// engine reads (a long chain of operators) is refused by name too, not as an internal error.
TEST_F(DialectTest, ParenthesesNestedTooDeeplyAreRefusedAtOnce)
{
    const auto nested = [](int levels, const char* open, const char* inner) {
        return QStringLiteral("select %1%2%3 X from dual")
            .arg(QString::fromLatin1(open).repeated(levels), QString::fromLatin1(inner),
                 QStringLiteral(")").repeated(levels));
    };
    EXPECT_DOUBLE_EQ(selectOne(nested(60, "(", "1")).toDouble(), 1.0);
    EXPECT_EQ(selectOne(nested(20, "UPPER(", "'a'")).toString(), QStringLiteral("A"));
    const char* const tooManyParentheses =
        "ORA-03001: unimplemented feature: nesting parentheses more than 255 levels deep";
    const char* const tooDeepForTheEngine =
        "ORA-03001: unimplemented feature: nesting expressions as deep as this statement's";
    // At the limit the translator lets the statement through; an engine may still find it too deep, and
    // then says so by name.
    const QString atLimit = oraError([&] { selectOne(nested(255, "(", "1")); });
    EXPECT_FALSE(atLimit.contains(QLatin1String("nesting parentheses"))) << atLimit.toStdString();
    EXPECT_TRUE(atLimit == QLatin1String("<no error>") || atLimit.startsWith(QLatin1String(tooDeepForTheEngine)))
        << atLimit.toStdString();

    const auto chain = [](int terms, const char* first, const char* next) {
        return QStringLiteral("select %1%2 X from dual")
            .arg(QString::fromLatin1(first), QString::fromLatin1(next).repeated(terms));
    };
    struct Case {
        const char* name;
        QString sql;
        const char* refusal;
    };
    const Case cases[] = {
        {"one level too many", nested(256, "(", "1"), tooManyParentheses},
        {"nested calls", nested(300, "NVL(", "1"), tooManyParentheses},
        {"100000 levels", nested(100000, "(", "1"), tooManyParentheses},
        {"a sum of 10000 terms", chain(10000, "1", " + 1"), tooDeepForTheEngine},
        {"a concatenation of 10000 texts", chain(10000, "'a'", " || 'b'"), tooDeepForTheEngine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const QString msg = oraError([&] { selectOne(c.sql); });
        EXPECT_TRUE(msg.startsWith(QLatin1String(c.refusal))) << msg.left(300).toStdString();
        EXPECT_LT(clock.elapsed(), 10000) << "refused in " << clock.elapsed() << " ms";
    }
}

// Statements a program still holds when their session closes (a data module closing its own session
// before its data sets go): using one says the session is gone, and letting it go frees nothing twice.
TEST_F(DialectTest, StatementsOutlivingTheirSessionGoQuietly)
{
    auto session = Connection::open({path});
    auto held = session->prepare(QStringLiteral("SELECT NOME FROM T.PAI WHERE ID = :ID"));
    held->bind(QStringLiteral("ID"), 1);
    held->execute();
    ASSERT_TRUE(held->next());
    // The same text twice at once: the second is a copy beside the connection's cache.
    auto twin = session->prepare(QStringLiteral("SELECT NOME FROM T.PAI WHERE ID = :ID"));
    session->close();
    EXPECT_TRUE(oraError([&] { held->execute(); }).startsWith(QLatin1String("ORA-03114"))) << "the session is gone";
    held.reset();
    twin.reset();
    EXPECT_FALSE(session->isOpen());
}

TEST_F(DialectTest, SessionsAndFiles)
{
    // A handle that is not a live session is refused.
    int notAConnection = 0;
    EXPECT_EQ(Connection::fromHandle(&notAConnection), nullptr);
    EXPECT_EQ(Connection::fromHandle(conn->handle()), conn);

    // A second writer that cannot get the lock in time gets a clear error, and nothing is half written.
    auto other = Connection::open({path, false, {}, {}, 100});
    conn->begin();
    conn->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (70, 'lock')"));
    const QString locked = oraError(
        [&] { other->execute(QStringLiteral("INSERT INTO T.PAI (ID, NOME) VALUES (70, 'x')")); });
    EXPECT_TRUE(locked.startsWith(QLatin1String("ORA-00054"))) << locked.toStdString();
    conn->rollback();
    EXPECT_EQ(other->queryValueNative(QStringLiteral("SELECT count(*) FROM \"T.PAI\"")).toInt(), 2);

    // A full disk fails clearly and keeps what was there.
    if (testdb::onPostgres())
        conn->execScriptNative(QStringLiteral(
            "CREATE FUNCTION t_disk_full() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION 'could not extend file' USING ERRCODE = 'disk_full'; END $$;"
            "CREATE TRIGGER t_disk_full BEFORE INSERT ON \"T.ITEM\" FOR EACH ROW EXECUTE FUNCTION t_disk_full()"));
    else   // the file may not grow
        conn->execScriptNative(QStringLiteral("PRAGMA max_page_count = %1")
                                   .arg(conn->queryValueNative(QStringLiteral("PRAGMA page_count")).toInt()));
    const QString full = oraError([&] {
        Query q;
        // A memo longer than a built-in may build (RPAD stops at 32767 characters): bound.
        q.setSqlText(QStringLiteral("INSERT INTO T.ITEM (ID, ID_PAI, OBS) VALUES (1000, 1, :OBS)"));
        q.paramByName(QStringLiteral("OBS")).setAsMemo(QString(200000, QLatin1Char('x')));
        q.execSql();
    });
    EXPECT_TRUE(full.startsWith(QLatin1String("ORA-01653"))) << full.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"T.ITEM\"")).toInt(), 0);
    conn->execScriptNative(testdb::onPostgres() ? QStringLiteral("DROP TRIGGER t_disk_full ON \"T.ITEM\"")
                                                : QStringLiteral("PRAGMA max_page_count = 1073741823"));

    // A closed session answers "not connected".
    other->close();
    EXPECT_TRUE(
        oraError([&] { other->execute(QStringLiteral("SELECT 1 FROM DUAL")); }).startsWith(QLatin1String("ORA-03114")));
}

TEST_F(DialectTest, FilesThatAreNotDatabases)
{
    if (testdb::onPostgres()) {
        // On a server the counterpart of a missing file is a database that is not there.
        const QString missing = QString(path).replace(QRegularExpression(QStringLiteral("/vorta_t_[^?]*")),
                                                      QStringLiteral("/vorta_no_such_db"));
        ASSERT_NE(missing, path);
        EXPECT_TRUE(oraError([&] { Connection::open({missing}); }).startsWith(QLatin1String("ORA-01034")));
        GTEST_SKIP() << "files, their journals and their contents are the embedded engine's";
    }
    // A file that is not a database.
    const QString junk = dir.filePath(QStringLiteral("junk.vdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_TRUE(oraError([&] { Connection::open({junk}); }).startsWith(QLatin1String("ORA-01157")));
    // A refused file is left as it was (no journal switched on, nothing written).
    QFile again(junk);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(4096, 'x'));
    EXPECT_FALSE(QFile::exists(junk + QStringLiteral("-wal")));
    EXPECT_TRUE(oraError([&] {
                    Connection::open({dir.filePath(QStringLiteral("missing.vdb"))});
                }).startsWith(QLatin1String("ORA-01034")));
}

TEST(ConnectOptionsTest, TheWaitForTheWriteLockIsASetting)
{
    struct Case {
        const char* value;   // of VORTA_DB_BUSY_TIMEOUT_MS; nullptr: not set
        int expected;
    };
    const Case cases[] = {{nullptr, 10000}, {"2500", 2500}, {"0", 0}, {"-1", 10000}, {"dez", 10000}, {"1.5", 10000}};
    const QByteArray before = qgetenv("VORTA_DB_BUSY_TIMEOUT_MS");
    const bool wasSet = qEnvironmentVariableIsSet("VORTA_DB_BUSY_TIMEOUT_MS");
    for (const Case& c : cases) {
        if (c.value)
            qputenv("VORTA_DB_BUSY_TIMEOUT_MS", c.value);
        else
            qunsetenv("VORTA_DB_BUSY_TIMEOUT_MS");
        EXPECT_EQ(ConnectOptions::fromSettings(QStringLiteral("x.vdb")).busyTimeoutMs, c.expected)
            << (c.value ? c.value : "not set");
    }
    if (wasSet)
        qputenv("VORTA_DB_BUSY_TIMEOUT_MS", before);
    else
        qunsetenv("VORTA_DB_BUSY_TIMEOUT_MS");
}
