/*
 * Writes the derived window's edits through SaveChanges at two moments. On close, a failure is
 * shown and a confirmation decides whether the close goes ahead. When the MDI sub-window loses its
 * active state, a failure is only shown. The deactivation watch is connected once, on the first
 * show that finds a QMdiSubWindow parent.
 */
#include "client/admin/MDISaving.h"

#include "client/workspace/App.h"
#include "foundation/MsgDlg.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

TMDISaving::TMDISaving(QWidget *AParent) : TMDI(AParent) {}

void TMDISaving::closeEvent(QCloseEvent *event)
{
    try {
        SaveChanges();
    } catch (...) {
        ShowCurrentException(this);
        if (MsgDlg(QStringLiteral("Изменения прав не сохранены. Закрыть окно без сохранения?"),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo, this)
            != mrYes) {
            // The base closeEvent is skipped, so the window stays open with its unsaved edits.
            event->ignore();
            return;
        }
    }
    TMDI::closeEvent(event);
}

void TMDISaving::showEvent(QShowEvent *event)
{
    TMDI::showEvent(event);
    // Without this guard every later show would add another connection and save once per
    // connection.
    if (m_watching)
        return;
    // The sub-window exists once the window is shown in the MDI area.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        m_watching = true;
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates AOld, Qt::WindowStates ANew) {
            // Saves only on the change from active to inactive.
            if ((AOld & Qt::WindowActive) && !(ANew & Qt::WindowActive)) {
                try {
                    SaveChanges();
                } catch (...) {
                    ShowCurrentException(this);
                }
            }
        });
    }
}
