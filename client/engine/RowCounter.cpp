#include "client/engine/RowCounter.h"

#include "client/core/DB.h"
#include "client/engine/SQL.h"
#include "foundation/DBFactory.h"
#include "foundation/DbAttachSpec.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::atomic<int> liveWorkers{0};

// How often a cancel is sent again while a stopped worker has not ended.
constexpr int CancelAgainMs = 20;

} // namespace

// One count: what the worker needs (taken on the counter's thread) and what both threads share under Lock.
struct TRowCounter::TJob
{
    quint64 Ticket = 0;
    QString SQL;
    QList<std::pair<QString, Variant>> Params;
    DbAttachSpec Attach;
    std::unique_ptr<QThread> Thread;

    std::mutex Lock;
    // The worker's attachment while it may run a statement; the cancel goes there.
    FbDatabase *Db = nullptr;
    bool Cancelled = false;

    TJob() { ++liveWorkers; }
    ~TJob() { --liveWorkers; }

    void Cancel()
    {
        std::lock_guard lock(Lock);
        Cancelled = true;
        if (Db) {
            try {
                Db->cancelOperation();
            } catch (...) {
                // The attachment broke; the worker's own call fails and ends the job.
            }
        }
    }
    bool IsCancelled()
    {
        std::lock_guard lock(Lock);
        return Cancelled;
    }
    // Makes the attachment reachable by Cancel (null: no longer); false, leaving it unreachable, when the count was
    // already cancelled. A cancel must never meet the attachment's other calls: Firebird's cancel and detach on one
    // attachment at the same time lock each other up.
    bool Publish(FbDatabase *ADb)
    {
        std::lock_guard lock(Lock);
        if (ADb && Cancelled)
            return false;
        Db = ADb;
        return true;
    }
};

TRowCounter::TRowCounter(QObject *AParent) : QObject(AParent)
{
    connect(this, &TRowCounter::WorkerDone, this, &TRowCounter::Done, Qt::QueuedConnection);
    m_cancelTimer.setInterval(CancelAgainMs);
    connect(&m_cancelTimer, &QTimer::timeout, this, &TRowCounter::CancelAgain);
}

TRowCounter::~TRowCounter()
{
    m_current = nullptr;
    for (const auto &job : m_jobs)
        job->Cancel();
    for (const auto &job : m_jobs)
        while (!job->Thread->wait(CancelAgainMs))
            job->Cancel();
}

int TRowCounter::LiveWorkers()
{
    return liveWorkers;
}

void TRowCounter::Start(TSQL &ASQL)
{
    Start(ASQL.GetSelectSQL(false, true), ASQL.FltrParams());
}

void TRowCounter::Start(const QString &ASQL, const QList<std::pair<QString, Variant>> &AParams)
{
    Cancel();
    auto job = std::make_unique<TJob>();
    job->Ticket = ++m_lastTicket;
    job->SQL = ASQL;
    job->Params = AParams;
    job->Attach = DbAttachSpec::Of(DB().Database());
    TJob *j = job.get();
    job->Thread.reset(QThread::create([this, j] { Run(*j); }));
    m_jobs.push_back(std::move(job));
    m_current = j;
    j->Thread->start();
}

void TRowCounter::Cancel()
{
    if (!m_current)
        return;
    m_current->Cancel();
    m_current = nullptr;
    m_cancelTimer.start();
}

// Firebird answers a cancel that comes between two calls of the worker with "nothing to cancel" and forgets it,
// so a worker that had just checked its flag could run a whole long count; the cancel is repeated until it ends.
void TRowCounter::CancelAgain()
{
    bool waiting = false;
    for (const auto &job : m_jobs) {
        if (job.get() != m_current && job->IsCancelled()) {
            job->Cancel();
            waiting = true;
        }
    }
    if (!waiting)
        m_cancelTimer.stop();
}

void TRowCounter::Run(TJob &AJob)
{
    qint64 count = -1;
    std::exception_ptr error;
    try {
        std::unique_ptr<FbDatabase> db = AJob.Attach.Attach();
        std::unique_ptr<FbTransaction> tr = ReadTrNew(*db);
        tr->start();
        FbStatement q(*db, tr.get());
        q.setSQL(AJob.SQL);
        for (const auto &[name, value] : AJob.Params)
            q.setParam(name, value);
        // Cancels reach the attachment only while the statement runs and gives its row.
        if (AJob.Publish(db.get())) {
            struct Unpublish
            {
                TJob &job;
                ~Unpublish() { job.Publish(nullptr); }
            } unpublish{AJob};
            q.execQuery();
            count = q.eof() ? 0 : q.field(0).toInt();
        }
        q.close();
        tr->commit();
    } catch (...) {
        if (!AJob.IsCancelled()) {
            try {
                RaiseErr(QStringLiteral("Не удалось подсчитать записи."));
            } catch (...) {
                error = std::current_exception();
            }
        }
    }
    if (AJob.IsCancelled())
        count = -1;
    emit WorkerDone(AJob.Ticket, count, error, QPrivateSignal());
}

void TRowCounter::Done(quint64 ATicket, qint64 ACount, std::exception_ptr AError)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [ATicket](const auto &j) { return j->Ticket == ATicket; });
    if (it == m_jobs.end())
        return;
    const bool current = it->get() == m_current;
    (*it)->Thread->wait();
    m_jobs.erase(it);
    if (!current)
        return;
    m_current = nullptr;
    if (AError)
        emit Failed(AError);
    else
        emit Counted(ACount);
}
