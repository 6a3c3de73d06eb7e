// Amounts as exact decimals: the arithmetic of the server's routines, and what processing and undo store
// and sum, on either engine.

#include "servertestdb.h"

#include "server/engine/decimal.h"
#include "platform/db/sqlerror.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace servertest;
using vorta::server::Decimal;

namespace {

// Decimal is checked first by itself, in parsing, rounding, products and conversion to double, and
// then through the tables that the processing block fills and the undo block reverts. Expected
// values are kept as text and compared through toString() or by exact equality in SQL, so no
// tolerance hides a wrong last digit. dec() builds most of the operands; it dereferences the
// result of parse() unchecked, so it takes only texts that parse() accepts. The last test depends
// on its order: set the balance, process, compare, undo, compare again.
Decimal dec(const char* text, int scale)
{
    return *Decimal::parse(QString::fromLatin1(text), scale);
}

}   // namespace

TEST(Decimal, ReadsRoundsAndMultipliesAsDecimalsDo)
{
    // The values are worked out while the table is built, so an error thrown by one entry ends the
    // test before any comparison. Of the products, 33.333 × 5.89 is 196.33137 and rounds once to
    // 196.33; the large one multiplies 99999999999 by 9999999999 units, about 10^21, which passes
    // 64 bits although the rounded result fits.
    const struct {
        const char* name;
        Decimal value;
        const char* expected;
    } cases[] = {
        {"0.1 + 0.2", dec("0.1", 3) + dec("0.2", 3), "0.300"},
        {"half a cent rounds away from zero", dec("1000.555", 2), "1000.56"},
        {"so does a negative one", dec("-1000.555", 2), "-1000.56"},
        {"just under half a cent stays", dec("1000.5549999", 2), "1000.55"},
        // The double nearest 1000.555 lies below it; read as the decimal it stands for, it rounds up.
        {"a double read as its decimal", *Decimal::fromVariant(1000.555, 2), "1000.56"},
        {"the largest litres a line holds", dec("99999999.999", 3), "99999999.999"},
        {"a decimal comma", dec("2061,5", 2), "2061.50"},
        {"an exponent", dec("1.5e-2", 3), "0.015"},
        {"leading zeros", dec("000.0050", 2), "0.01"},
        {"a text read from the server", *Decimal::fromVariant(QStringLiteral("995783680.723"), 3), "995783680.723"},
        {"an integer", *Decimal::fromVariant(qlonglong(42), 2), "42.00"},
        {"a scale that grows", dec("1.5", 1).rescaled(4), "1.5000"},
        {"quantity times price, rounded once", Decimal::product(dec("33.333", 3), dec("5.89", 4), 2), "196.33"},
        {"2.675 × 1 is 2.68, not the binary 2.67", Decimal::product(dec("2.675", 3), dec("1", 4), 2), "2.68"},
        {"a product past 64 bits before rounding", Decimal::product(dec("99999999.999", 3), dec("999999.9999", 4), 2),
         "99999999989000.00"},
        {"a negative product", Decimal::product(dec("-1.005", 3), dec("1", 0), 2), "-1.01"},
        {"a difference", dec("30000", 3) - dec("350.125", 3), "29649.875"},
    };
    // Comparing the text checks the scale too: 42 at scale 2 must read 42.00, not 42.
    for (const auto& k : cases)
        EXPECT_EQ(k.value.toString(), QLatin1String(k.expected)) << k.name;
}

TEST(Decimal, RefusesWhatIsNotANumberOrDoesNotFit)
{
    // A malformed text gives an empty result from parse(), not an exception.
    for (const char* text : {"", "-", ".", "1.2.3", "12a", "1 000", "e5", "1e"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(text), 2)) << '"' << text << '"';
    // NULL and blank text give an empty result, while other text that is no number throws; a
    // caller of fromVariant() has both outcomes to handle.
    EXPECT_FALSE(Decimal::fromVariant(QVariant(), 2));
    EXPECT_FALSE(Decimal::fromVariant(QStringLiteral("  "), 2)) << "an empty text is NULL";
    // Nine characters are the length of the ORA code, so the wording of the message stays free.
    EXPECT_EQ(errorOf([] { Decimal::fromVariant(QStringLiteral("doze"), 2); }).left(9), QLatin1String("ORA-01722"));
    EXPECT_EQ(errorOf([] { Decimal::parse(u"1e20", 3); }).left(9), QLatin1String("ORA-01438"));
    // Each operand is 9×10^18 thousandths, just under the signed 64-bit limit of about 9.22×10^18;
    // their sum, 1.8×10^19, is past it.
    EXPECT_EQ(errorOf([] { (void)(dec("9000000000000000", 3) + dec("9000000000000000", 3)); }).left(9),
              QLatin1String("ORA-01438"));
}

TEST(Decimal, GoesOutAsTheDoubleNearestTheDecimal)
{
    for (const char* text : {"1000.56", "0.3", "995783680.723", "99999999.999", "0.001", "-126.9"}) {
        const Decimal d = dec(text, 3);
        // Exact equality is meant: both sides must be the same double, not merely close ones.
        EXPECT_EQ(d.toDouble(), QString::fromLatin1(text).toDouble()) << text;
        // The shortest form that reads back as the same double must be the text itself, so no tail
        // such as 0.30000000000000004 appears. The texts have no trailing zeros because that form
        // drops them.
        EXPECT_EQ(QString::number(d.toDouble(), 'g', QLocale::FloatingPointShortest), QString::fromLatin1(text))
            << text;
    }
}

// What processing stores for amounts that binary arithmetic gets wrong, and what undo gives back.
TEST(ExactAmounts, ProcessingAndUndoStoreAndSumAmountsExactly)
{
    TestDatabase db;
    auto& c = db.conn();
    // Without a WHERE every stock row starts at the same balance, large enough for the five lines,
    // which take 100001034.187 together.
    c.execNative(QStringLiteral("UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 300000000.5"));
    const struct {
        const char* name;
        double quantity, total;
        const char* storedTotal;
    } cases[] = {
        {"a tenth", 0.1, 0.1, "0.10"},
        {"two tenths", 0.2, 0.2, "0.20"},
        {"half a cent", 1000.555, 1000.555, "1000.56"},
        {"the largest line", 99999999.999, 99999999.99, "99999999.99"},
        {"litres with thousandths", 33.333, 196.33, "196.33"},
    };
    std::vector<Fuelling> lines;
    // The lines share plate and product, so they all draw on the one stock row read below.
    for (const auto& k : cases)
        lines.push_back({QStringLiteral("ABC1D23"), QStringLiteral("001"), k.quantity, k.total, {}});
    const qint64 id = insertImport(c, 1, QStringLiteral("I"), lines);
    runImportBlock(c, "PROCESSAR_IMPORTACAO", id);

    const auto scalar = [&](const QString& sql, const QVariantList& args = {}) {
        return c.queryValueNative(sql, args);
    };
    // Adds up the totals after rounding, as they are stored: 0.10 + 0.20 + 1000.56 + 99999999.99 +
    // 196.33 = 100001197.18.
    Decimal sum = Decimal::fromUnits(0, 2);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Decimal expected = dec(k.storedTotal, 2);
        sum += expected;
        // Found by its value: what is stored is the decimal itself.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" WHERE VALOR = ?1"),
                         {expected.toVariant()})
                      .toInt(),
                  1);
        // Both amounts are looked for in one row, so a total stored beside another line's quantity
        // is not counted.
        EXPECT_EQ(
            scalar(QStringLiteral(
                       "SELECT count(*) FROM \"VORTA_MAT.ITEM_REQUISICAO\" WHERE VALOR_TOTAL = ?1 AND QUANTIDADE = ?2"),
                   {expected.toVariant(), Decimal::fromVariant(k.quantity, 3)->toVariant()})
                .toInt(),
            1);
    }
    // The ledger's sum is the sum of the lines' totals to the cent, and the balance is the start less
    // the litres, to the thousandth.
    EXPECT_EQ(Decimal::fromVariant(
                  scalar(QStringLiteral("SELECT ROUND(SUM(VALOR), 2) FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\"")), 2)
                  ->toString(),
              sum.toString());
    // 300000000.5 - 100001034.187 leaves 199998966.313.
    Decimal balance = dec("300000000.5", 3);
    for (const auto& k : cases)
        balance -= *Decimal::fromVariant(k.quantity, 3);
    EXPECT_EQ(Decimal::fromVariant(scalar(QStringLiteral("SELECT QUANTIDADE_SALDO FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" "
                                                         "WHERE CODIGO_EMPRESA = 1 AND CODIGO_MATERIAL = 101")),
                                   3)
                  ->toString(),
              balance.toString());
    // Reading at scale 3 could round a stray binary tail away; equality in SQL cannot. A count of
    // 1 also shows that no other stock row moved by the same amount.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" WHERE QUANTIDADE_SALDO = ?1"),
                     {balance.toVariant()})
                  .toInt(),
              1);

    // Undo gives every litre and cent back.
    runImportBlock(c, "DESFAZER_IMPORTACAO", id);
    // Company and material are named here because the other stock rows hold this same starting
    // balance.
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT count(*) FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" WHERE CODIGO_EMPRESA = 1 AND CODIGO_MATERIAL = 101 "
                "AND QUANTIDADE_SALDO = ?1"),
            {dec("300000000.5", 3).toVariant()})
            .toInt(),
        1);
    // Only documents whose debits and credits differ pass the HAVING, so a balanced ledger returns
    // no row, which is read as a null QVariant.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT count(*) FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" "
                  "GROUP BY DOCUMENTO HAVING SUM(CASE WHEN DEBITO_CREDITO = 'D' THEN VALOR ELSE -VALOR END) <> 0")),
              QVariant())
        << "every requisition's entries cancel out";
}
