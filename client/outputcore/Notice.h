#pragma once

#include "client/outputcore/FldPair.h"

#include <QObject>

#include <functional>
#include <memory>

class TNoticeThread;

// The reminders of the signed-in user: the list of notice fields of the catalog and the worker thread that counts
// the due reminders (TNoticeThread). Owned by the main window; Start after each login, Stop at each logout before
// the catalog is cleared, so that the thread never outlives the catalog entries its list refers to.
//
// Counts arrive on the UI thread through OnNotify (the count and whether it grew); when the thread stops on an
// error, OnFail gets the error's text and no more counts arrive until the next Start. UI thread only.
class TNotice : public QObject
{
    Q_OBJECT
public:
    explicit TNotice(QObject *AParent = nullptr);
    ~TNotice() override;

    // Builds the pair list from the loaded catalog and, when there is a notice field, starts the thread on its own
    // attachment to ADatabaseName with the gateway's connection parameters, for the gateway's current user.
    void Start(const QString &ADatabaseName);
    // Ends the thread (waiting for it) and frees it; reports that arrive later are dropped.
    void Stop();
    // Asks the thread for a new count at once.
    void Update();

    TNoticeThread *Thread() const { return m_thread.get(); }
    TFldPairList FldPairList;
    std::function<void(int ANoticeCount, bool ANew)> OnNotify;
    std::function<void(const QString &AMessage)> OnFail;

private:
    std::unique_ptr<TNoticeThread> m_thread;
    // Counts the threads started, so that a late report of a stopped thread is known as such.
    int m_generation = 0;
};
