#pragma once

#include "foundation/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

class TSQL;

// Counts the rows of a grid's query away from the UI thread, so that counting a large table freezes nothing.
//
// Start takes the builder's count statement and the values of its filter parameters (the same values the grid binds
// with SetFltrParams, bound by type on the worker's statement, never written into the text) and the gateway's
// database location and connection parameters; a worker thread then attaches on its own (DbAttachSpec: a Firebird
// attachment must not serve the UI thread's fetches at the same time), reads the figure in a read-committed
// transaction of its own, detaches and reports through a queued signal. Only the count started last reports:
// starting again or Cancel stops the one running through Firebird's cancel of the running operation on its
// attachment, and its figure never arrives (a stale count never lands on a changed query). Destroying the counter
// stops and waits for every worker it started.
//
//   TRowCounter c;
//   QObject::connect(&c, &TRowCounter::Counted, [](qint64 n) { show(n); });
//   QObject::connect(&c, &TRowCounter::Failed, [](std::exception_ptr e) { ShowException(e); });
//   c.Start(grid.SelectSQL());
//   ...
//   c.Cancel();   // a second click
//
// Errors arrive through Failed as ExceptionPos "Не удалось подсчитать записи." with the cause (the server's text) as
// its inner error; a cancelled count reports nothing. Start, Cancel and the destructor belong to the thread the
// counter lives in (the UI thread); its signals come on that thread.
class TRowCounter : public QObject
{
    Q_OBJECT
public:
    explicit TRowCounter(QObject *AParent = nullptr);
    ~TRowCounter() override;

    // Counts the rows of the builder's select as it is now bound (the gateway's current user and clock).
    void Start(TSQL &ASQL);
    // Runs any statement whose one row's first column is the figure, with its parameters by name.
    void Start(const QString &ASQL, const QList<std::pair<QString, Variant>> &AParams);
    // Stops the count started last; nothing more arrives for it. Nothing happens when none runs.
    void Cancel();
    // A count was started and has not reported or been cancelled.
    bool Running() const { return m_current != nullptr; }

    // Worker threads of every counter in the process not yet ended and joined (each holds an attachment while it
    // runs).
    static int LiveWorkers();

signals:
    void Counted(qint64 ACount);
    void Failed(std::exception_ptr AError);
    // From a worker to the counter's thread (queued): AError null and ACount -1 for a cancelled count.
    void WorkerDone(quint64 ATicket, qint64 ACount, std::exception_ptr AError, QPrivateSignal);

private:
    struct TJob;
    void Run(TJob &AJob);
    void Done(quint64 ATicket, qint64 ACount, std::exception_ptr AError);
    void CancelAgain();

    std::vector<std::unique_ptr<TJob>> m_jobs;
    TJob *m_current = nullptr;
    quint64 m_lastTicket = 0;
    // Repeats the cancel of stopped counts until their workers end (see CancelAgain).
    QTimer m_cancelTimer;
};
