#include "client/workspace/App.h"

#include "foundation/MsgDlg.h"

#include <QWidget>

TApp::TApp(int &argc, char **argv) : QApplication(argc, argv)
{
    installEventFilter(&FWheelToGrid);
}

void ShowCurrentException(QWidget *fallback)
{
    const std::exception_ptr e = std::current_exception();
    try {
        ShowException(e, fallback ? fallback : QApplication::activeWindow());
    } catch (...) {
        // Showing the error failed (no dialog handler): nothing better can be done here.
    }
}

bool TApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}
