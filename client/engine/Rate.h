#pragma once

#include "foundation/Variant.h"

#include <QHash>

#include <memory>
#include <utility>
#include <vector>

class FbStatement;
class TDB;

// One rate read: a currency, the day asked for (a day serial) and the rate valid on it (four decimals, scaled by
// 10,000).
struct TCurrRate
{
    qint64 Curr = 0;
    double Date = 0;
    qint64 Value = 0;
};

// The rates one record needs for its formulas (ffRate): read from CURRATE on demand and kept for the life of the
// table, so that every distinct (currency, day) costs one query and the base currency (CURR_BASE = 1) one query in
// all. A rate entered while the table lives is seen only for days not asked yet. Reads through a statement on the
// gateway's read transaction; UI thread only.
class TCurrRateTable
{
public:
    explicit TCurrRateTable(TDB &ADB);
    ~TCurrRateTable();
    TCurrRateTable(const TCurrRateTable &) = delete;
    TCurrRateTable &operator=(const TCurrRateTable &) = delete;

    // The rate of currency ACurr (its CURR_ID) on day ADate relative to the base currency, as a currency value:
    // 1 for the base currency, else the rate of the latest CURRATE_DATE on or before the day. Null when either
    // argument is Null. Raises "Невозможно получить курс, т.к. не указана базовая валюта." without a base currency
    // and "Курс не найден для валюты с кодом \"%d\" на дату \"%s\"." (the day in the user's short date format)
    // when no rate is that old.
    Variant GetRate(const Variant &ACurr, const Variant &ADate);

    // The base currency's key once read, else Null.
    const Variant &BaseValuteCode() const { return m_base; }
    const std::vector<TCurrRate> &Items() const { return m_items; }

private:
    TDB &m_db;
    std::unique_ptr<FbStatement> m_q;
    Variant m_base = Variant::null();
    std::vector<TCurrRate> m_items;
    QHash<std::pair<qint64, qint64>, size_t> m_index; // (currency, day) -> position in m_items
};
