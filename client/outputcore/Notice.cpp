/*
 * Runs at most one TNoticeThread at a time. Start stops the old thread, rebuilds the pair list and
 * starts a new thread only when the list is not empty; Stop interrupts the thread, waits for it
 * and frees it. A generation number captured by each queued report lets reports from a stopped
 * thread be dropped.
 */
#include "client/outputcore/Notice.h"

#include "client/core/DB.h"
#include "client/outputcore/NoticeThread.h"
#include "foundation/firebird/FbDatabase.h"

TNotice::TNotice(QObject *AParent) : QObject(AParent) {}

TNotice::~TNotice()
{
    Stop();
}

void TNotice::Start(const QString &ADatabaseName)
{
    Stop();
    BuildFldPairList(FldPairList);
    // With no notice field there is no thread, so Thread() stays null and Update does nothing.
    if (FldPairList.empty())
        return;
    m_thread = std::make_unique<TNoticeThread>(ADatabaseName, DB().Database().params(), FldPairList,
                                               DB().CurrentUserId);
    TNoticeThread *thread = m_thread.get();
    const int generation = ++m_generation;
    // Queued to this object's thread; a report of a thread that has been stopped meanwhile is dropped.
    connect(thread, &TNoticeThread::Notify, this, [this, generation](int ACount, bool ANew) {
        if (m_thread && m_generation == generation && OnNotify)
            OnNotify(ACount, ANew);
    }, Qt::QueuedConnection);
    connect(thread, &TNoticeThread::Failed, this, [this, generation](const QString &AMessage) {
        if (m_thread && m_generation == generation && OnFail)
            OnFail(AMessage);
    }, Qt::QueuedConnection);
    thread->start();
}

void TNotice::Stop()
{
    if (!m_thread)
        return;
    m_thread->requestInterruption();
    m_thread->wait();
    m_thread.reset();
    ++m_generation;
}

void TNotice::Update()
{
    if (m_thread)
        m_thread->Update();
}
