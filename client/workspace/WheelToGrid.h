#pragma once

#include <QObject>

// Application-wide event filter: a wheel turned over a grid or tree scrolls that grid, also when the pointer is over
// a cell editor inside it (the editor would otherwise take the turn). Each wheel event reaches the grid's viewport
// once; what the viewport leaves unused (the grid is already at its end) travels up to the grid and its parents as
// Qt passes it on, and is never sent back to the viewport.
//
//   TWheelToGrid wheel;
//   qApp->installEventFilter(&wheel);
//
// GUI thread only; raises nothing.
class TWheelToGrid : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FRedirecting = false;
};
