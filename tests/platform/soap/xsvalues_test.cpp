/*
 * Runs tables of texts through the decimal and date-time value classes and compares what they
 * write back. A null expected text marks input that must be refused, by an exception from the
 * constructor or the setter and, for decimals, by an empty optional as well. The last lines of the
 * tests cover default-constructed values and the time zone.
 */
#include <xsdatetime.h>
#include <xsdecimal.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorta::soap;

namespace {

TEST(XSDecimal, KeepsTheCanonicalForm)
{
    struct Case {
        const char* text;
        const char* canonical;   // null: not a decimal
    };
    // Sign, leading and trailing zeros go when they carry nothing: +001.500 becomes 1.5 and -0.0
    // becomes 0. The 39-digit case has more digits than a double can hold, so the value cannot
    // pass through one.
    const Case cases[] = {
        {"0", "0"},
        {"+001.500", "1.5"},
        {"-0.0", "0"},
        {".5", "0.5"},
        {"12.", "12"},
        {"-12.340", "-12.34"},
        {"123456789012345678901234567890.000000001", "123456789012345678901234567890.000000001"},
        {"", nullptr},
        {".", nullptr},
        {"1e3", nullptr},
        {"1,5", nullptr},
        {"--1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = XSDecimal::canonical(QString::fromLatin1(c.text));
        if (c.canonical) {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, QString::fromLatin1(c.canonical));
            EXPECT_EQ(XSDecimal(QString::fromLatin1(c.text)).decimalString(), QString::fromLatin1(c.canonical));
        } else {
            EXPECT_FALSE(value.has_value());
            EXPECT_THROW(XSDecimal(QString::fromLatin1(c.text)), std::invalid_argument);
        }
    }
    EXPECT_EQ(XSDecimal().decimalString(), "0");
}

TEST(XSDateTime, ReadsAndWritesTheLexicalForm)
{
    struct Case {
        const char* text;
        const char* written;   // null: rejected
    };
    // An offset of +00:00 is written as Z, and hour 24 becomes midnight of the next day, here
    // crossing into 2025.
    const Case cases[] = {
        {"2024-05-01T08:30:00", "2024-05-01T08:30:00"},
        {"2024-05-01T08:30:00Z", "2024-05-01T08:30:00Z"},
        {"2024-05-01T08:30:00.250-03:00", "2024-05-01T08:30:00.250-03:00"},
        {"2024-05-01T08:30:00+00:00", "2024-05-01T08:30:00Z"},
        {"2024-12-31T24:00:00Z", "2025-01-01T00:00:00Z"},
        {"2024-02-30T00:00:00", nullptr},
        {"2024-05-01 08:30:00", nullptr},
        {"2024-05-01T25:00:00", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XSDateTime value;
        if (c.written) {
            value.setXSText(QString::fromLatin1(c.text));
            EXPECT_EQ(value.xsText(), QString::fromLatin1(c.written));
        } else {
            EXPECT_THROW(value.setXSText(QString::fromLatin1(c.text)), std::invalid_argument);
        }
    }
    XSDateTime zoned;
    zoned.setXSText("2024-05-01T08:30:00-03:00");
    EXPECT_TRUE(zoned.hasTimeZone());
    // 08:30 at three hours behind UTC is 11:30 UTC.
    EXPECT_EQ(zoned.asDateTime().toUTC().time().hour(), 11);
    // A value that was not set writes an empty text instead of failing.
    EXPECT_EQ(XSDateTime().xsText(), QString());
}

}   // namespace
