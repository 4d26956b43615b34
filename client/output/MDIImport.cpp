/*
 * An MDI window holding an import panel without a close button, initialised over every importable
 * object. closeEvent lets the panel keep the window open.
 */
#include "client/output/MDIImport.h"

#include "client/output/PnImport.h"
#include "client/workspace/Align.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

TMDIImport::TMDIImport(QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtImport;
    setWindowTitle(QStringLiteral("Импорт"));
    resize(384, 400);
    m_pnImport = new TPnImport(this, false);
    m_pnImport->OnClose = [this] {
        // Inside the main window the sub-window frame is what closes.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    };
    m_pnImport->Init();
}

void TMDIImport::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open while the panel refuses to close.
    if (!m_pnImport->CanClose()) {
        event->ignore();
        return;
    }
    TMDI::closeEvent(event);
}

void RegisterMDIImport()
{
    // The factory ignores its object argument: one kind of window covers every object.
    RegisterMDIFactory(TMDIType::mtImport, [](TObj *) -> TMDI * { return new TMDIImport; });
}
