#pragma once

#include "client/outputcore/FldPair.h"
#include "foundation/Variant.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <utility>
#include <vector>

// The worker that counts the current user's due reminders: records whose notice field holds a moment that has
// come, among the records the user owns (or all records of an object without an owner field) and may see in the
// object's grid (row rights and hidden filters, as `dbadmin notices` counts them: NoticeSelectNew). It has its own
// attachment to the database (the same location and parameters as the main one; embedded databases allow several
// attachments in one process) and never touches the gateway or the catalog: the statement texts and the values of
// their parameters (but the moment) are made from the pair list in the constructor, on the UI thread, for the
// gateway's current user; hidden filters on the common clock are thereby evaluated at the start.
//
// A counting pass runs at start, about every 5 minutes (30 rounds of 10 seconds) and within 100 ms after Update.
// Moments that fall due within the next 5 minutes are kept in memory and counted, between passes, within 10
// seconds after they pass. Each pass reads in a read-committed transaction of its own, ended before the wait, so
// rows committed later are always seen. Counts are reported through Notify (queued to the receiver's thread);
// an error ends the thread and is reported through Failed.
//
//   TNoticeThread t(DB().GetDatabaseName(), DB().Database().params(), pairs, DB().CurrentUserId);
//   QObject::connect(&t, &TNoticeThread::Notify, ...);
//   t.start();
//   ...
//   t.requestInterruption(); t.wait();
class TNoticeThread : public QThread
{
    Q_OBJECT
public:
    TNoticeThread(const QString &ADatabaseName, const QStringList &AParams, const TFldPairList &AFldPairList,
                  qint64 AUserId, QObject *AParent = nullptr);
    ~TNoticeThread() override;

    // Asks for a new counting pass at once (any thread).
    void Update() { NeedUpdate = true; }
    std::atomic<bool> NeedUpdate{false};
    // Reminders found by the last report.
    std::atomic<int> NoticeCount{0};
    // The length of one waiting step and the number of steps per round (for tests; 100 ms and 100 steps).
    int StepMs = 100;
    int StepsPerRound = 100;

signals:
    void Notify(int ANoticeCount, bool ANew);
    void Failed(const QString &AMessage);

protected:
    void run() override;

private:
    struct TQuery
    {
        QString SQL, MomentParam;
        QList<std::pair<QString, Variant>> Params;
        int DateCol = 0;
    };
    // Returns false when termination was asked.
    bool Wait();
    void Count(class FbDatabase &ADb);
    void Report(bool ANew);

    QString m_databaseName;
    QStringList m_params;
    std::vector<TQuery> m_queries;
    std::vector<double> m_dateList;
    int m_count = 0;
    int m_lastCount = 0;
};
