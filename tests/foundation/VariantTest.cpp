/*
 * Tests of DateSerial and Variant. DateSerial converts between QDate/QTime and a serial count of
 * days from 30 December 1899, where the fraction is the time of day. Variant is a value with
 * unassigned and null states, integer, float and four-decimal currency kinds, and conversions that
 * throw ExceptionPos on text they cannot read.
 */
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Variant.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

TEST(DateSerial, ConvertsBothWaysExactly)
{
    struct Case { QDate date; QTime time; double serial; };
    // For negative serials the integer part picks the day and the fraction still counts forward
    // from midnight: -1.25 is 29 December 1899 at 06:00, and -36522 is 1 January 1800.
    const Case cases[] = {
        {QDate(1899, 12, 30), QTime(0, 0), 0.0},
        {QDate(1899, 12, 31), QTime(12, 0), 1.5},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25},
        {QDate(1800, 1, 1), QTime(0, 0), -36522.0},
        {QDate(1900, 1, 1), QTime(0, 0), 2.0},
        {QDate(2024, 2, 29), QTime(18, 0), 45351.75},
        {QDate(2026, 12, 13), QTime(23, 59, 59, 999), 46369.0 + 86399999.0 / 86400000.0},
        {QDate(1650, 7, 1), QTime(23, 59, 59), -91127.0 - 86399.0 / 86400.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(DateSerial::fromDateTime(c.date, c.time), c.serial);
        EXPECT_EQ(DateSerial::toDate(c.serial), c.date);
        EXPECT_EQ(DateSerial::toTime(c.serial), c.time);
    }
    // 1 January 1900 is 2, and adding 31 and 28 days gives 61, so no 29 February 1900 is counted.
    EXPECT_DOUBLE_EQ(DateSerial::fromDate(QDate(1900, 3, 1)), 61.0);
}

TEST(DateSerial, TimeRoundingToMidnightMovesToNextDay)
{
    // 0.99999999999 of a day is 86399999.999 ms, which rounds to 24:00, so the time becomes
    // midnight and the date moves on a day to match.
    const double almost = 45000.0 + 0.99999999999;
    EXPECT_EQ(DateSerial::toDate(almost), DateSerial::toDate(45001.0));
    EXPECT_EQ(DateSerial::toTime(almost), QTime(0, 0));
    // Day -2 is 28 December; its time rounds up to midnight, which moves the date to the 29th.
    const double beforeEpoch = -2.99999999999; // late on 28 December 1899
    EXPECT_EQ(DateSerial::toDate(beforeEpoch), QDate(1899, 12, 29));
    EXPECT_EQ(DateSerial::toTime(beforeEpoch), QTime(0, 0));
    EXPECT_EQ(DateSerial::toDateTime(1.5).timeSpec(), Qt::UTC);
}

TEST(Variant, StatesAndConversions)
{
    EXPECT_TRUE(Variant().isUnassigned());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_EQ(Variant::null(), Variant::null());
    // Null equals null but differs from an unassigned Variant.
    EXPECT_NE(Variant::null(), Variant());
    EXPECT_EQ(Variant(5), Variant(qint64(5)));
    EXPECT_EQ(Variant(5), Variant(5.0));
    // 12345 with two decimals is 123.45, the same as 1234500 at the currency scale of four implied
    // decimals.
    EXPECT_EQ(Variant::fromScaled(12345, 2), Variant::fromCurrencyScaled(1234500));
    EXPECT_EQ(Variant::fromScaled(12345, 2).toString(), QStringLiteral("123.45"));
    EXPECT_EQ(Variant::fromScaled(-5, 3).toString(), QStringLiteral("-0.005"));
    // Beyond the exact four-decimal range the value is approximated, never wrapped around.
    EXPECT_EQ(Variant::fromScaled(-123456789012345678LL, 2).kind(), Variant::Kind::Float);
    // Rescaling -123456789012345678 from two to four decimals means multiplying by 100, which
    // gives about -1.23e19 and passes the qint64 limit of about 9.22e18, so the value is kept as a
    // Float.
    EXPECT_DOUBLE_EQ(Variant::fromScaled(-123456789012345678LL, 2).toDouble(), -1234567890123456.78);
    EXPECT_EQ(Variant::fromCurrencyScaled(25000).toInt(), 3);   // 2.5 rounds away from zero
    EXPECT_EQ(Variant::fromCurrencyScaled(-25000).toInt(), -3);
    // Spaces around the digits are accepted.
    EXPECT_EQ(Variant(QStringLiteral(" 17 ")).toInt(), 17);
    EXPECT_TRUE(Variant(QStringLiteral("true")).toBool());
    EXPECT_DOUBLE_EQ(Variant::fromDateTime(1.5).toDateTime(), 1.5);
    EXPECT_THROW(Variant(QStringLiteral("abc")).toInt(), ExceptionPos);
    EXPECT_EQ(ERROR_TEXT_OF(Variant(QStringLiteral("abc")).toInt()),
              QStringLiteral("Значение \"abc\" нельзя преобразовать в целое число."));
    // Null refuses a numeric conversion, but its text form is the empty string.
    EXPECT_THROW(Variant::null().toDouble(), ExceptionPos);
    EXPECT_EQ(Variant::null().toString(), QString());
}
