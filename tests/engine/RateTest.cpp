/*
 * These tests check TCurrRateTable against a catalog fixture. Rates seeds three currencies, sets
 * currency 1 as the base, gives currency 2 two rates, and connects a TDB to the fixture file. The
 * tests look up the rate in force on a day, check that answers are cached per day, and check the
 * errors for a missing rate or a missing base currency. The base currency always answers
 * rate(10000), even when the rate table is gone.
 */
#include "client/core/DB.h"
#include "client/engine/Rate.h"
#include "foundation/DateSerial.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/Printers.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Midnight by default; the optional hour lets a case check a moment inside a day against a rate
// entered at that day's midnight.
Variant day(int y, int m, int d, int h = 0)
{
    return Variant::fromDateTime(DateSerial::fromDateTime(QDate(y, m, d), QTime(h, 0)));
}

Variant rate(qint64 scaled)
{
    return Variant::fromCurrencyScaled(scaled);
}

// Currencies 1 (base), 2 and 3 (no rates); rates of 2 from 1 March and 1 June 2024.
struct Rates
{
    // The CURR and CURRATE rows are committed before the TDB opens the file, so the connection
    // sees them.
    Rates()
    {
        const QStringList curr{"CURR_ID", "CURR_NAME", "CURR_BASE"};
        f.Insert(QStringLiteral("CURR"), curr, {1, "Рубль", 1});
        f.Insert(QStringLiteral("CURR"), curr, {2, "Доллар", 0});
        f.Insert(QStringLiteral("CURR"), curr, {3, "Юань", 0});
        const QStringList cols{"CURRATE_ID", "CURR_ID", "CURRATE_DATE", "CURRATE_VALUE"};
        f.Insert(QStringLiteral("CURRATE"), cols, {1, 2, day(2024, 3, 1), rate(905123)});
        f.Insert(QStringLiteral("CURRATE"), cols, {2, 2, day(2024, 6, 1), rate(871000)});
        f.Commit();
        db.SetDatabaseName(f.path());
        db.Connect();
    }
    CatalogFixture f;
    TDB db;
};

} // namespace

// Each case gives a currency, a date, and either the expected rate or the error text; the error's
// date only has the dd.MM.yyyy form because the Russian locale is set above.
TEST(CurrRateTable, RateOnADay)
{
    // The default locale is switched to Russian because the expected error texts show dates as
    // dd.MM.yyyy; it is put back at the end.
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Rates r;
    TCurrRateTable t(r.db);
    struct Case { Variant curr, date, expected; const char *error; };
    // A null currency or null date gives null, not an error. The rate used is the latest one on or
    // before the date, so 31 May at 18:00 still takes the 1 March rate. A date before the first
    // rate, or a currency with no rates, is an error.
    const Case cases[] = {
        {Variant::null(), day(2024, 5, 1), Variant::null(), nullptr},
        {2, Variant::null(), Variant::null(), nullptr},
        {1, day(1990, 1, 1), rate(10000), nullptr},
        {2, day(2024, 3, 1), rate(905123), nullptr},
        {2, day(2024, 5, 31, 18), rate(905123), nullptr},
        {2, day(2024, 6, 1), rate(871000), nullptr},
        {2, day(2030, 1, 1), rate(871000), nullptr},
        {2, day(2024, 2, 29), Variant(), "Курс не найден для валюты с кодом \"2\" на дату \"29.02.2024\"."},
        {3, day(2024, 5, 1), Variant(), "Курс не найден для валюты с кодом \"3\" на дату \"01.05.2024\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.debugText().toStdString());
        if (c.error) {
            EXPECT_EQ(ERROR_TEXT_OF(t.GetRate(c.curr, c.date)), QString::fromUtf8(c.error));
            continue;
        }
        const Variant v = t.GetRate(c.curr, c.date);
        EXPECT_EQ(v, c.expected);
        // The kind is checked as well as the value, so a result of another kind that happens to
        // compare equal still fails.
        EXPECT_EQ(v.kind(), c.expected.kind());
    }
    EXPECT_EQ(t.BaseValuteCode(), Variant(1));
    QLocale::setDefault(saved);
}

TEST(CurrRateTable, EachDayIsReadOnceAndTheBaseNeedsNoRates)
{
    Rates r;
    TCurrRateTable t(r.db);
    // This first request for 1 July stores that day's answer, the 1 June rate.
    EXPECT_EQ(t.GetRate(2, day(2024, 7, 1)), rate(871000));
    // A rate entered now is not seen for a day already asked, but is for a new one.
    r.f.Insert(QStringLiteral("CURRATE"), {"CURRATE_ID", "CURR_ID", "CURRATE_DATE", "CURRATE_VALUE"},
               {3, 2, day(2024, 7, 1), rate(880000)});
    r.f.Commit();
    // Noon on 1 July is the same day as the stored answer, so the rate committed since is not
    // read; 2 July is a new day and gets it. That gives two stored days in Items.
    EXPECT_EQ(t.GetRate(2, day(2024, 7, 1, 12)), rate(871000));
    EXPECT_EQ(t.GetRate(2, day(2024, 7, 2)), rate(880000));
    EXPECT_EQ(t.Items().size(), 2u);

    // Without any rate table at all, the base currency still has its rate.
    Rates bare;
    // With CURRATE dropped, only the base currency can still answer; currency 2 gets some error,
    // whose text is not checked.
    bare.f.Exec(QStringLiteral("drop table CURRATE"));
    bare.f.Commit();
    TCurrRateTable base(bare.db);
    EXPECT_EQ(base.GetRate(1, day(2024, 1, 1)), rate(10000));
    EXPECT_FALSE(ERROR_TEXT_OF(base.GetRate(2, day(2024, 1, 1))).isEmpty());
}

TEST(CurrRateTable, NoBaseCurrency)
{
    Rates r;
    // With no row marked as base, even currency 2, which has rates, is refused with the
    // base-currency error.
    r.f.Exec(QStringLiteral("update CURR set CURR_BASE = 0"));
    r.f.Commit();
    TCurrRateTable t(r.db);
    EXPECT_EQ(ERROR_TEXT_OF(t.GetRate(2, day(2024, 7, 1))),
              QStringLiteral("Невозможно получить курс, т.к. не указана базовая валюта."));
}
