#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until `done` holds or the time is up; returns whether it holds. Sleeps in the event loop
// between events (a short timer wakes it to look at the clock), so sockets, timers and posted messages run
// meanwhile.
template<typename F>
bool RunUntil(F &&done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
