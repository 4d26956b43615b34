#pragma once

#include "client/workspace/WheelToGrid.h"

#include <QApplication>

// The desktop program's application object. Errors that escape an event handler are shown the one way the system
// shows errors (an "Ошибка" box with the message and its inner messages, centred over the control the error
// names); a wheel turned over a grid scrolls that grid even when it has no focus.
class TApp : public QApplication
{
    Q_OBJECT
public:
    TApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    TWheelToGrid FWheelToGrid;
};

// Shows the error currently being handled (call from a catch block) over `fallback` when the error names no control.
void ShowCurrentException(QWidget *fallback = nullptr);
