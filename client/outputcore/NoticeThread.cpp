/*
 * Counts due reminders on a worker thread with its own database attachment. The constructor turns
 * each pair into statement text, parameter values and the moment parameter's name on the caller's
 * thread. run then loops over counting, reporting and waiting until interruption is asked or an
 * exception is caught. Count and Wait share m_dateList and m_count, so moments a pass keeps ahead
 * are counted by the waits that follow it.
 */
#include "client/outputcore/NoticeThread.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/SQL.h"
#include "client/outputcore/NoticeFltr.h"
#include "foundation/DBFactory.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

namespace {

constexpr int Rounds = 30;
constexpr qint64 AheadMs = 5 * 60 * 1000;

double LocalNow(qint64 AShiftMs = 0)
{
    return DateSerial::fromDateTime(QDateTime::currentDateTime().addMSecs(AShiftMs));
}

} // namespace

TNoticeThread::TNoticeThread(const QString &ADatabaseName, const QStringList &AParams,
                             const TFldPairList &AFldPairList, qint64 AUserId, QObject *AParent)
    : QThread(AParent), m_databaseName(ADatabaseName), m_params(AParams)
{
    for (const auto &pair : AFldPairList) {
        TSQL sql;
        const TNoticeSelect sel = NoticeSelectNew(sql, *pair, AUserId);
        TQuery query;
        query.SQL = sql.GetSelectSQL(false, false);
        query.MomentParam = QString::number(sel.Moment->ParamIndex);
        query.Params = sql.FltrParams();
        query.DateCol = sel.DateCol;
        m_queries.push_back(std::move(query));
    }
}

TNoticeThread::~TNoticeThread()
{
    requestInterruption();
    wait();
}

void TNoticeThread::run()
{
    try {
        FbDatabase db;
        db.setDatabaseName(m_databaseName);
        db.setParams(m_params);
        db.open();
        for (;;) {
            Count(db);
            // ANew is true when this pass found more than the last report; the first pass compares
            // with 0, so any reminder at start is reported as new.
            Report(m_count > m_lastCount);
            if (!Wait())
                return;
        }
    } catch (...) {
        emit Failed(ErrorText(std::current_exception()));
    }
}

void TNoticeThread::Count(FbDatabase &ADb)
{
    // Cleared first, so an Update that arrives during the pass asks for one more pass.
    NeedUpdate = false;
    m_count = 0;
    m_dateList.clear();
    const double now = LocalNow();
    auto tr = ReadTrNew(ADb);
    tr->start();
    FbStatement q(ADb, tr.get());
    for (const TQuery &query : m_queries) {
        q.setSQL(query.SQL);
        for (const auto &[name, value] : query.Params)
            q.setParam(name, value);
        // The bound moment is now plus five minutes: at 10:00 a row at 10:03 is fetched and kept
        // in m_dateList, while a row at 9:58 is counted at once; empty values count as neither.
        q.setParam(query.MomentParam, Variant::fromDateTime(LocalNow(AheadMs)));
        for (q.execQuery(); !q.eof(); q.next()) {
            const Variant v = q.field(query.DateCol);
            if (v.isEmpty())
                continue;
            if (v.toDateTime() > now)
                m_dateList.push_back(v.toDateTime());
            else
                ++m_count;
        }
        q.close();
    }
    tr->commit();
}

void TNoticeThread::Report(bool ANew)
{
    NoticeCount = m_count;
    m_lastCount = m_count;
    emit Notify(m_count, ANew);
}

bool TNoticeThread::Wait()
{
    for (int round = 0; round < Rounds; ++round) {
        // Each round waits up to StepsPerRound steps of StepMs (100 steps of 100 ms, about 10
        // seconds) and is cut short by Update.
        for (int step = 0; step < StepsPerRound && !NeedUpdate; ++step) {
            if (isInterruptionRequested())
                return false;
            msleep(StepMs);
        }
        if (isInterruptionRequested())
            return false;
        const double now = LocalNow();
        // Walks backward so that erase leaves a valid iterator; each kept moment that has passed
        // is counted and reported on its own, always as new.
        for (auto it = m_dateList.end(); it != m_dateList.begin();) {
            --it;
            if (*it <= now) {
                it = m_dateList.erase(it);
                ++m_count;
                Report(true);
            }
        }
        if (NeedUpdate)
            return true;
    }
    return true;
}
