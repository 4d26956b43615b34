/*
 * Serves currency rates from a cache that lasts as long as the table. The first lookup reads the
 * base currency and then sets the rate query's text on the same statement, which later calls
 * reuse. A (currency, day) pair found in the index is answered from memory; otherwise it is
 * queried, appended to m_items and its position indexed. The base currency answers 1 without a
 * query.
 */
#include "client/engine/Rate.h"

#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Closes the statement however the read ends.
struct Closer
{
    FbStatement &q;
    // Errors from closing are swallowed so they never replace the exception of the read that is
    // unwinding.
    ~Closer()
    {
        try {
            q.close();
        } catch (...) {
            // The read's own error matters more.
        }
    }
};

} // namespace

TCurrRateTable::TCurrRateTable(TDB &ADB) : m_db(ADB) {}

TCurrRateTable::~TCurrRateTable() = default;

Variant TCurrRateTable::GetRate(const Variant &ACurr, const Variant &ADate)
{
    if (ACurr.isEmpty() || ADate.isEmpty())
        return Variant::null();
    if (!m_q)
        m_q = m_db.CreateIBSQLS();
    FbStatement &q = *m_q;
    // m_base stays Null until a base read succeeds, so that read and the rate text are set once
    // per table; a failed base read is tried again on the next call.
    if (m_base.isNull()) {
        q.setSQL(QStringList{QStringLiteral("select CURR_ID"), QStringLiteral("from CURR"),
                             QStringLiteral("where CURR_BASE = 1")}
                     .join(CRLF));
        {
            Closer closer{q};
            q.execQuery();
            if (q.eof())
                RaiseErr(QStringLiteral("Невозможно получить курс, т.к. не указана базовая валюта."));
            m_base = q.field(0);
        }
        q.setSQL(QStringList{QStringLiteral("select C.CURRATE_VALUE"), QStringLiteral("from CURRATE C"),
                             QStringLiteral("where C.CURR_ID = :CURR_ID"),
                             QStringLiteral("and C.CURRATE_DATE <= :CURRATE_DATE"),
                             QStringLiteral("order by CURRATE_DATE desc")}
                     .join(CRLF));
    }
    const qint64 curr = ACurr.toInt();
    if (curr == m_base.toInt())
        return Variant::fromCurrencyScaled(Variant::CurrencyScale);

    // The key is the whole day, so 10:00 and 18:00 of one date share an entry.
    const qint64 day = DateSerial::dayOf(ADate.toDateTime());
    if (const auto it = m_index.constFind({curr, day}); it != m_index.cend())
        return Variant::fromCurrencyScaled(m_items[*it].Value);

    q.setParam(QStringLiteral("CURR_ID"), curr);
    q.setParam(QStringLiteral("CURRATE_DATE"), Variant::fromDateTime(double(day)));
    qint64 value = 0;
    {
        Closer closer{q};
        q.execQuery();
        // A missing rate raises before anything is cached, so the next call for that pair queries
        // again.
        if (q.eof())
            RaiseErrFmt(QStringLiteral("Курс не найден для валюты с кодом \"%d\" на дату \"%s\"."),
                        {curr, LocalFormat::DateText(double(day), LocalFormat::Settings::current())});
        value = q.field(0).toCurrencyScaled();
    }
    m_index.insert({curr, day}, m_items.size());
    m_items.push_back(TCurrRate{curr, double(day), value});
    return Variant::fromCurrencyScaled(value);
}
