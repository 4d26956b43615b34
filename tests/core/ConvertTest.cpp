/*
 * Checks how a connected TDB converts between text and typed Variant values. It covers parsing
 * user text by field type under the default QLocale, formatting values for display, the
 * locale-free stored text form, and period starts from StartOfThe. One CatalogFixture and one TDB
 * are built once for the whole suite and shared by every test. Each case sets the default locale
 * before its call, and TearDown restores the locale captured when the test object was made.
 * Failures are checked through ERROR_TEXT_OF against exact messages, most of them built by
 * convertError.
 */
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/DateSerial.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/Printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Russian formats use a comma as the decimal separator and a no-break space for grouping, and
// dates look like "31.01.2024".
const QLocale Russian(QLocale::Russian, QLocale::Russia);
const QLocale English(QLocale::English, QLocale::UnitedStates); // "." as decimal separator
// The grouping character that Russian display output contains, so expected strings are built by
// concatenation rather than typed with an invisible space.
const QString Nbsp = QString(QChar(0x00A0));

// One connected gateway for all conversion tests (the error messages name field types from FLDTYPE).
class Convert : public ::testing::Test
{
protected:
    // Runs once before the suite's first test. The fixture must exist before its path is given to
    // the database, and Connect must succeed before any conversion method is called.
    static void SetUpTestSuite()
    {
        fixture = std::make_unique<CatalogFixture>();
        db = std::make_unique<TDB>();
        db->SetDatabaseName(fixture->path());
        db->Connect();
    }
    static void TearDownTestSuite()
    {
        // The connection is released before the catalog fixture whose path it uses.
        db.reset();
        fixture.reset();
    }
    // Every case calls QLocale::setDefault, so without this restore the last case's locale would
    // leak into the next test.
    void TearDown() override { QLocale::setDefault(saved); }

    static std::unique_ptr<CatalogFixture> fixture;
    static std::unique_ptr<TDB> db;
    // Default-constructed when the test object is made, so it holds the default locale as it was
    // before the test changed it.
    QLocale saved;
};

std::unique_ptr<CatalogFixture> Convert::fixture;
std::unique_ptr<TDB> Convert::db;

// Builds the expected date-time through the same DateSerial encoding that the conversions return.
// The time defaults to midnight.
Variant date(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return Variant::fromDateTime(DateSerial::fromDateTime(QDate(y, m, d), QTime(h, mi, s)));
}

// A fixed-point value given as a scaled integer, for example dec(123457, 2) is 1234.57.
Variant dec(qint64 scaled, int decimals)
{
    return Variant::fromScaled(scaled, decimals);
}

// The exact message expected when text cannot be parsed into a field type, with both arguments
// taken as UTF-8.
QString convertError(const char *text, const char *type)
{
    return QStringLiteral("Ошибка преобразования строки \"%1\" в тип поля \"%2\".")
        .arg(QString::fromUtf8(text), QString::fromUtf8(type));
}

} // namespace

TEST_F(Convert, TypedTextToValues)
{
    // A non-null typeName marks a case that must fail; otherwise the result must equal expected in
    // value and kind.
    struct Case { const QLocale *locale; const char *text; TFldType type; Variant expected; const char *typeName; };
    const Variant fail; // Unassigned: the conversion must fail with the message naming `typeName`
    // Numbers are rounded once to the type's decimals, with ties away from zero. For example,
    // "1234,565" gives 123457 at two decimals and "-1234,565" gives -123457. Under English, commas
    // are dropped, so "1,5" reads as 15, which is 1500 at two decimals. Two-digit English years up
    // to 49 land in the 2000s and 50 lands in 1950.
    const Case cases[] = {
        {&Russian, "", ftNum182, Variant::null(), nullptr},
        {&Russian, "", ftStr, Variant::null(), nullptr},
        {&Russian, " текст ", ftStr, " текст ", nullptr},
        {&Russian, "1", ftBool, 1, nullptr},
        {&Russian, "0", ftBool, 0, nullptr},
        {&Russian, "да", ftBool, fail, "Логическое"},
        {&Russian, "1 234,567", ftNum182, dec(123457, 2), nullptr},
        {&Russian, "1\u00A0234,567", ftNum182, dec(123457, 2), nullptr},
        {&Russian, "1234,565", ftNum182, dec(123457, 2), nullptr},
        {&Russian, "-1234,565", ftNum182, dec(-123457, 2), nullptr},
        {&Russian, "1,00495", ftNum182, dec(100, 2), nullptr}, // rounded once, not via four decimals
        {&Russian, "0,0005", ftNum183, dec(1, 3), nullptr},
        {&Russian, "0,00049", ftNum183, dec(0, 3), nullptr},
        {&Russian, "12,34565", ftNum184, dec(123457, 4), nullptr},
        {&Russian, ",5", ftNum182, dec(50, 2), nullptr},
        {&Russian, "1.5", ftNum182, fail, "Число (2 знака)"},
        {&Russian, "1,2,3", ftNum182, fail, "Число (2 знака)"},
        {&Russian, "-", ftNum183, fail, "Число (3 знака)"},
        {&Russian, "12 345", ftInteg, 12345, nullptr},
        {&Russian, "-7", ftFK, -7, nullptr},
        {&Russian, "2147483647", ftPK, 2147483647, nullptr},
        {&Russian, "2147483648", ftInteg, fail, "Целое"},
        {&Russian, "1,5", ftInteg, fail, "Целое"},
        {&Russian, "31.01.2024", ftDate, date(2024, 1, 31), nullptr},
        {&Russian, "1.2.24", ftDate, date(2024, 2, 1), nullptr},
        {&Russian, "29.02.2023", ftDate, fail, "Дата"},
        {&Russian, "31.01.2024 10:00", ftDate, fail, "Дата"},
        {&Russian, "31.01.2024 13:45", ftDateTime, date(2024, 1, 31, 13, 45), nullptr},
        {&Russian, "31.01.2024 13:45:30", ftDateTime, date(2024, 1, 31, 13, 45, 30), nullptr},
        {&Russian, "31.01.2024", ftDateTime, date(2024, 1, 31), nullptr},
        {&Russian, "31.01.2024 25:00", ftDateTime, fail, "Дата и время"},
        {&Russian, "x", ftNone, fail, "не указано"},
        {&English, "1,234.567", ftNum182, dec(123457, 2), nullptr},
        {&English, "1,5", ftNum182, dec(1500, 2), nullptr}, // thousands separators are dropped wherever they are
        {&English, "1234,56.5", ftNum184, dec(1234565000, 4), nullptr},
        {&English, "-0.125", ftNum182, dec(-13, 2), nullptr},
        {&English, "12,345", ftInteg, 12345, nullptr},
        {&English, "1/31/2024", ftDate, date(2024, 1, 31), nullptr},
        {&English, "1/31/49", ftDate, date(2049, 1, 31), nullptr},
        {&English, "1/31/50", ftDate, date(1950, 1, 31), nullptr},
        {&English, "31/1/2024", ftDate, fail, "Дата"},
        {&English, "1/31/2024 1:45 PM", ftDateTime, date(2024, 1, 31, 13, 45), nullptr},
        {&English, "1/31/2024 12:05 am", ftDateTime, date(2024, 1, 31, 0, 5), nullptr},
        {&English, "1/31/2024 13:05 PM", ftDateTime, fail, "Дата и время"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Parsing reads the default locale, so it is set before every call and not once per test.
        QLocale::setDefault(*c.locale);
        if (c.typeName) {
            // A failure case only checks the message; there is no value to compare, hence the
            // continue.
            EXPECT_EQ(ERROR_TEXT_OF(db->StrToVarByFldType(QString::fromUtf8(c.text), c.type)),
                      convertError(c.text, c.typeName));
            continue;
        }
        const Variant v = db->StrToVarByFldType(QString::fromUtf8(c.text), c.type);
        EXPECT_EQ(v, c.expected);
        // The kind is compared separately so that each case also fixes which representation comes
        // back, such as null rather than an empty string for empty text.
        EXPECT_EQ(v.kind(), c.expected.kind());
    }
}

TEST_F(Convert, ValuesToDisplayText)
{
    struct Case { const QLocale *locale; Variant value; TFldType type; bool format; QString expected; };
    // With format true, Russian numbers are grouped and padded to the type's decimals, so 1234.5
    // becomes "1 234,50". With format false, there is no grouping and no trailing zeros, so it
    // becomes "1234,5". A scaled value with more decimals is rounded on output: dec(-12345678, 4)
    // is -1234.5678 and shows as "-1234,57". ftDate drops the time of day.
    const Case cases[] = {
        {&Russian, 1234.5, ftNum182, true, QStringLiteral("1") + Nbsp + QStringLiteral("234,50")},
        {&Russian, 1234.5, ftNum182, false, QStringLiteral("1234,5")},
        {&Russian, dec(12345, 1), ftNum183, true, QStringLiteral("1") + Nbsp + QStringLiteral("234,500")},
        {&Russian, 1.005, ftNum182, false, QStringLiteral("1,01")}, // the number as written, not its binary value
        {&Russian, -0.005, ftNum182, true, QStringLiteral("-0,01")},
        {&Russian, dec(-12345678, 4), ftNum182, false, QStringLiteral("-1234,57")},
        {&Russian, 7, ftNum184, false, QStringLiteral("7")},
        {&Russian, 1234567, ftInteg, true, QStringLiteral("1") + Nbsp + QStringLiteral("234") + Nbsp + QStringLiteral("567")},
        {&Russian, 1234567, ftPK, false, QStringLiteral("1234567")},
        {&Russian, 1, ftBool, false, QStringLiteral("Да")},
        {&Russian, false, ftBool, true, QStringLiteral("Нет")},
        {&Russian, Variant::null(), ftNum182, true, QString()},
        {&Russian, "Текст", ftStr, true, QStringLiteral("Текст")},
        {&Russian, date(2024, 1, 31, 13, 45, 30), ftDate, true, QStringLiteral("31.01.2024")},
        {&Russian, date(2024, 1, 31, 13, 45, 30), ftDateTime, true, QStringLiteral("31.01.2024 13:45")},
        {&English, 1234.5, ftNum182, true, QStringLiteral("1,234.50")},
        {&English, dec(-1, 4), ftNum184, false, QStringLiteral("-0.0001")},
        {&English, date(2024, 1, 31, 13, 45), ftDate, false, QStringLiteral("1/31/2024")},
        {&English, date(2024, 1, 31, 13, 45), ftDateTime, false, QStringLiteral("1/31/2024 1:45 PM")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QLocale::setDefault(*c.locale);
        EXPECT_EQ(db->VarToStrByFldType(c.value, c.type, c.format), c.expected);
    }
    // A boolean field accepts only 1 or 0 (or false) here, and the value 2 is rejected with its
    // own message.
    EXPECT_EQ(ERROR_TEXT_OF(db->VarToStrByFldType(2, ftBool, false)),
              QStringLiteral("TDB.VarToStrByFldType: Невозможно конвертировать логическое значение в строку"));
    EXPECT_EQ(ERROR_TEXT_OF(db->VarToStrByFldType(1, ftNone, false)),
              QStringLiteral("TMain.VarToStrByFldType: Для типа поля \"не указано\" преобразование невозможно."));
}

TEST_F(Convert, DisplayedValuesReadBackUnderBothLocales)
{
    // Each value fits its type's decimals, so display and parse lose nothing. For example, dec(5,
    // 3) is 0.005 at three decimals.
    const std::pair<Variant, TFldType> values[] = {
        {dec(-123456789, 2), ftNum182}, {dec(5, 3), ftNum183},     {dec(99999999, 4), ftNum184},
        {-2147483647, ftInteg},         {date(1999, 12, 31), ftDate}, {date(2031, 7, 4, 23, 59), ftDateTime},
    };
    // For each locale and both formatting modes, the displayed text must parse back to the
    // identical value.
    for (const QLocale *locale : {&Russian, &English}) {
        QLocale::setDefault(*locale);
        for (const auto &[value, type] : values)
            for (bool format : {false, true})
                EXPECT_EQ(db->StrToVarByFldType(db->VarToStrByFldType(value, type, format), type), value)
                    << locale->name().toStdString() << ' ' << value.debugText().toStdString();
    }
}

TEST_F(Convert, StoredTextIsLocaleFree)
{
    // Russian is set as the default to show that stored text ignores it: it uses "." and no
    // grouping.
    QLocale::setDefault(Russian);
    struct Case { Variant value; TFldType type; Variant stored; };
    // ftDate stores only the whole day part of the serial, so 45322.75 becomes "45322", while
    // ftDateTime keeps the whole fraction. Null stays null, and integers and strings keep their
    // kind.
    const Case cases[] = {
        {dec(12345, 1), ftNum182, "1234.5"},
        {0.1, ftNum183, "0.1"},
        {-3, ftNum184, "-3"},
        {Variant::fromDateTime(45322.75), ftDate, "45322"},
        {Variant::fromDateTime(45322.123456789), ftDateTime, "45322.123456789"},
        {Variant::null(), ftNum182, Variant::null()},
        {5, ftInteg, 5},
        {"abc", ftStr, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.debugText().toStdString());
        const Variant stored = db->VarToDBStrByFldType(c.value, c.type);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(stored.kind(), c.stored.kind());
        if (c.type != ftDate) { // a stored date keeps the day only
            EXPECT_EQ(db->DBStrToVarByFldType(stored, c.type), c.value);
        }
    }
    // Reading stored text accepts only the locale-free form. A comma decimal or a dotted date
    // fails even though the default locale is Russian.
    EXPECT_EQ(db->DBStrToVarByFldType("45322", ftDate), Variant::fromDateTime(45322));
    EXPECT_EQ(db->DBStrToVarByFldType("1", ftBool), Variant(1));
    EXPECT_TRUE(db->DBStrToVarByFldType("", ftInteg).isNull());
    EXPECT_EQ(ERROR_TEXT_OF(db->DBStrToVarByFldType("1,5", ftNum182)), convertError("1,5", "Число (2 знака)"));
    EXPECT_EQ(ERROR_TEXT_OF(db->DBStrToVarByFldType("31.01.2024", ftDate)), convertError("31.01.2024", "Дата"));
}

TEST_F(Convert, StartOfThePeriod)
{
    struct Case { QDate date; TDateGrp grp; int lag; QDate expected; };
    // A lag shifts the start by that many periods. Weeks start on Monday, and decades start on the
    // 1st, 11th and 21st, with the third decade running to the month's end. For example,
    // 2024-12-25 is in the decade starting 21 December, 36 decades is twelve months (2025-12-21),
    // and one more gives 2026-01-01.
    const Case cases[] = {
        {QDate(2024, 2, 28), dgDay, 2, QDate(2024, 3, 1)},
        {QDate(2024, 1, 31), dgWeek, 0, QDate(2024, 1, 29)},
        {QDate(2024, 1, 28), dgWeek, 0, QDate(2024, 1, 22)}, // a Sunday belongs to the week from Monday
        {QDate(2024, 1, 31), dgWeek, -1, QDate(2024, 1, 22)},
        {QDate(2024, 1, 10), dgDecade, 0, QDate(2024, 1, 1)},
        {QDate(2024, 1, 11), dgDecade, 0, QDate(2024, 1, 11)},
        {QDate(2024, 1, 31), dgDecade, 0, QDate(2024, 1, 21)},
        {QDate(2024, 1, 31), dgDecade, 1, QDate(2024, 2, 1)},
        {QDate(2024, 2, 29), dgDecade, 2, QDate(2024, 3, 11)},
        {QDate(2024, 3, 1), dgDecade, -1, QDate(2024, 2, 21)},
        {QDate(2024, 2, 15), dgDecade, -1, QDate(2024, 2, 1)},
        {QDate(2024, 1, 5), dgDecade, -3, QDate(2023, 12, 1)},
        {QDate(2024, 12, 25), dgDecade, 37, QDate(2026, 1, 1)},
        {QDate(2024, 1, 31), dgMonth, 1, QDate(2024, 2, 1)},
        {QDate(2024, 1, 31), dgMonth, -13, QDate(2022, 12, 1)},
        {QDate(2024, 5, 17), dgQuarter, 0, QDate(2024, 4, 1)},
        {QDate(2024, 5, 17), dgQuarter, -2, QDate(2023, 10, 1)},
        {QDate(2024, 6, 30), dgHalfyear, 0, QDate(2024, 1, 1)},
        {QDate(2024, 6, 30), dgHalfyear, 1, QDate(2024, 7, 1)},
        {QDate(2024, 12, 31), dgYear, -1, QDate(2023, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " lag " + std::to_string(c.lag));
        // Each date is passed at noon and compared with a midnight serial, so the time of day must
        // be dropped.
        const double noon = DateSerial::fromDateTime(c.date, QTime(12, 0));
        EXPECT_EQ(db->StartOfThe(noon, c.grp, c.lag), DateSerial::fromDate(c.expected));
    }
    EXPECT_EQ(ERROR_TEXT_OF(db->StartOfThe(45000, dgNone, 0)),
              QStringLiteral("TMain.StartOfThe: Не указана группировка даты."));
    // A value outside the enum gets a different message from dgNone.
    EXPECT_EQ(ERROR_TEXT_OF(db->StartOfThe(45000, TDateGrp(42), 0)),
              QStringLiteral("TMain.StartOfThe: Неизвестная группировка даты."));
}

TEST_F(Convert, DecadeLagsMatchSteppingOneAtATime)
{
    // The decade arithmetic against the calendar rule, over two years of starting days and lags of both signs.
    auto step = [](QDate d, int dir) {
        if (dir > 0)
            return d.day() == 21 ? QDate(d.year(), d.month(), 1).addMonths(1) : d.addDays(10);
        return d.day() == 1 ? d.addDays(-1).addDays(21 - d.addDays(-1).day()) : d.addDays(-10);
    };
    // Every third day across 2023 and 2024 reaches all decade positions in both leap and non-leap
    // Februaries.
    for (QDate d(2023, 1, 1); d < QDate(2025, 1, 1); d = d.addDays(3)) {
        for (int lag : {-40, -7, -1, 1, 5, 40}) {
            // The lag 0 result is the base for stepping; that result is itself checked in
            // StartOfThePeriod.
            QDate expected = DateSerial::toDate(db->StartOfThe(DateSerial::fromDate(d), dgDecade, 0));
            for (int i = 0; i < std::abs(lag); ++i)
                expected = step(expected, lag > 0 ? 1 : -1);
            // ASSERT_EQ stops at the first mismatch instead of reporting hundreds of failures.
            ASSERT_EQ(db->StartOfThe(DateSerial::fromDate(d), dgDecade, lag), DateSerial::fromDate(expected))
                << d.toString(Qt::ISODate).toStdString() << " lag " << lag;
        }
    }
}
