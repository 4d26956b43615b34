#pragma once

#include "client/workspace/MDI.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QToolButton;
class TDB;
class TMDIPlacement;
class TNotice;

// The main window: the MDI frame with the menu, the status bar (login label, notice item, progress bar) and the
// one database gateway. Right after it is first shown it runs the login sequence.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    static const QString VendorName;   // "Norvalex"
    static const QString AppTitle;     // "Norvalex Platform"

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    TDB &db() const { return *m_db; }

    // Puts the window on the left (AHalf 0) or right (1) half of the primary screen's work area, for several
    // clients side by side ("--place left|right"); the place is not remembered for the next start.
    void PlaceOnScreenHalf(int AHalf);

    // Opens the window of this kind for this object, or brings the open one to the front.
    TMDI *ShowMDI(TObj *AObj, TMDIType AType);
    QMdiArea *mdiArea() const { return m_mdi; }

    void DoLogin();
    // Closes every work window, newest first, and ends the session; false (the session left open) when a window
    // refuses to close, unless AForce.
    bool CloseSession(bool AForce = false);
    void HideMenus();
    void NoticeNotify(int ANoticeCount, bool ANew);
    // The reminders' thread stopped on an error: the item says so instead of showing a stale count.
    void NoticeFailed(const QString &AMessage);
    // A click on the notice item: normal look, a new count at once, the notices window with fresh lists.
    void tbNoticeClick();
    // Builds the reminders anew from the catalog (after the notice fields changed) for the signed-in user.
    void RestartNotices();
    TNotice *Notice() const { return m_notice; }
    void ShowAbout();

    QString Configuration() const { return m_configuration; }
    void SetConfiguration(const QString &value);

    void RegWrite(const QString &name, const QString &value);
    QString RegRead(const QString &name) const;

    bool Inited() const { return m_inited; }
    QString ServerAddr() const { return m_serverAddr; }
    // The address "Домашняя страница" opens ("client.ini" [Info] HomePage); the item is hidden while it is empty.
    QString HomePageAddr() const { return m_homePage; }

    // After a successful login: the menus the user's rights allow, the login label.
    void InitMenus();
    // "Данные": one item per object the user has in the menu, reference books after a separator.
    void BuildDataMenu();
    // Edits the PARAMS record; confirming renames the main window after the configuration.
    void EditParams();
    // The last login typed successfully in this session (the registry keeps it between sessions).
    QString LastLogin() const { return m_lastLogin; }

    // Menu items, named as the rest of the system refers to them.
    QMenu *miFile, *miData, *miService, *miRep, *miSettings, *miHelp;
    QAction *miLogin, *miExit, *miImport, *miSumTable, *miConf, *miAcc, *miFltr, *miTmplDoc, *miParams,
        *miHomePage, *miAbout;
    QLabel *lbLogin;
    QToolButton *tbNotice;
    QProgressBar *pb;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void ReadSettings();
    // Size, position and maximised state as the user left them; on the first start a usable part of the screen.
    void RestorePlacement();
    void StorePlacement();
    void CreateMenus();
    void miLoginClick();
    void PlaceProgress(int left);
    void RemoveProgress();
    // Ends the session and the connections; false when a window refused to close (see CloseSession).
    bool TearDown(bool AForce = false);
    // The login dialog with up to three attempts; true when the user signed in.
    bool LoginDialog();

    std::unique_ptr<TDB> m_db;
    TNotice *m_notice = nullptr;
    bool m_placedOnHalf = false;
    QMdiArea *m_mdi;
    QString m_serverAddr;
    QString m_homePage;
    std::unique_ptr<TMDIPlacement> m_placement;
    QString m_configuration;
    QString m_lastLogin;
    bool m_inited = false;
    bool m_shown = false;
    bool m_noticeAlert = false;
};
