#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class TDB;

// Where the work windows of the main window open: each at the size and position the signed-in user left it (kept
// per database, per user id and per window key in the user's settings store, like the last login), or, the first
// time, at a usable size inside the MDI area, cascaded after the windows already open. A maximised window opens
// maximised again. Storing happens when a window closes; a failure to store is ignored.
//
//   TMDIPlacement placement(mdiArea, db);
//   placement.Place(mdiArea->addSubWindow(w), w->LayoutKey());   // shows the window
//
// UI thread only.
class TMDIPlacement : public QObject
{
    Q_OBJECT
public:
    TMDIPlacement(QMdiArea *AArea, TDB &ADB);

    // Gives the window its size and position and shows it; remembers it under AKey when it closes.
    void Place(QMdiSubWindow *ASub, const QString &AKey);

    // The stored text of a placement: "left,top,width,height,maximised".
    static QString ToText(const QRect &ANormal, bool AMaximized);
    // False when the text is no stored placement.
    static bool FromText(const QString &AText, QRect &ANormal, bool &AMaximized);
    // ARect moved and, when needed, shrunk so that it lies inside AArea (no smaller than a usable minimum).
    static QRect FitInto(const QRect &ARect, const QSize &AArea);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QString ValueName(const QString &AKey) const;
    void Store(QMdiSubWindow *ASub);

    QMdiArea *m_area;
    TDB &m_db;
};
