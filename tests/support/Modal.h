#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Lets the event loop run until ACondition holds or AMs milliseconds passed; returns whether it holds.
inline bool WaitFor(const std::function<bool()> &ACondition, int AMs = 5000)
{
    const QDeadlineTimer deadline(AMs);
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs AAction on the next modal window that is shown, from the event loop of whatever runs it modally (the code
// under test calls exec() and waits for a person). Chain the next call inside AAction when a dialog opens another
// one or is shown again.
//
//   OnNextModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
//   form.DoLogin();
inline void OnNextModal(std::function<void(QWidget *)> AAction, int ATimeoutMs = 20000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(ATimeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, AAction, deadline] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            AAction(w);
            // A failed check inside AAction leaves the window open: close it, so that the test ends with the
            // failure instead of waiting for a person.
            QPointer<QWidget> guard(w);
            QTimer::singleShot(200, [guard] {
                if (guard && guard->isVisible() && ::testing::Test::HasFailure())
                    if (auto *d = qobject_cast<QDialog *>(guard.data()))
                        d->reject();
            });
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window was shown";
        }
    });
    timer->start();
}

// OnNextModal for a window of class T: runs AAction once a modal window of that class is the active one (a card
// opens an editor over itself, which opens a dialog in turn).
//
//   OnModalOf<TFmFrml>([](TFmFrml *fm) { ... fm->accept(); });
template <class T>
void OnModalOf(std::function<void(T *)> AAction, int ATimeoutMs = 20000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(ATimeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, AAction, deadline] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            AAction(w);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected window was not shown";
        }
    });
    timer->start();
}
