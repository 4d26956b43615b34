#include "client/app/MainForm.h"

#include "client/admin/MDIConf.h"
#include "client/app/MDIPlacement.h"

#include "client/catalog/ObjList.h"
#include "client/catalog/UpdateDB.h"
#include "client/core/AfterCommit.h"
#include "client/core/ClientSettings.h"
#include "client/core/DB.h"
#include "client/core/Registry.h"
#include "client/engine/FldSave.h"
#include "client/engine/ObjSave.h"
#include "client/engine/SignIn.h"
#include "client/output/MDINotice.h"
#include "client/output/FmTmplDocList.h"
#include "client/output/MDITmplDoc.h"
#include "client/admin/MDIAcc.h"
#include "client/admin/MDIFltr.h"
#include "client/outputcore/Notice.h"
#include "client/workspace/App.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/Form.h"
#include "client/workspace/PnBotBtns.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QEvent::Type LoginEvent = QEvent::Type(QEvent::User + 1);

// Runs a menu command; an error is shown instead of leaving the event loop.
template<typename F>
void guarded(QWidget *w, F &&f)
{
    try {
        f();
    } catch (...) {
        ShowCurrentException(w);
    }
}

// The credentials and the upgrade rule of the attachment before the login card (client/engine/SignIn.h).
void PrepareAttach(TDB &ADb)
{
    if (!TSignIn::PersonAccounts(ADb.GetDatabaseName()))
        return;
    // Until the login card is answered the program knows nobody: it attaches as the installation's catalog reader
    // (or with the settings' database credentials where there is no reader), whatever account signed in before.
    ADb.Database().setParams(TSignIn::BeforeLoginParams());
    if (!TSignIn::ReaderConfigured()) {
        InstallCatalogUpgrade(ADb);
        return;
    }
    ADb.SetCatalogUpgrade([](TDB &gateway, int fromVersion, const TNotifyPosition &) {
        RaiseErr(QStringLiteral("База имеет версию %1, а программе нужна версия %2. Обновить базу может только "
                                "администратор на сервере: dbadmin upgrade %3")
                     .arg(fromVersion)
                     .arg(TDB::DbVersion)
                     .arg(gateway.GetDatabaseName()));
    });
}

} // namespace

const QString TMainForm::VendorName = QStringLiteral("Norvalex");
const QString TMainForm::AppTitle = QStringLiteral("Norvalex Platform");

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    ReadSettings();
    setWindowTitle(VendorName);
    RestorePlacement();

    m_db = std::make_unique<TDB>();
    InstallCatalogUpgrade(*m_db);
    m_db->SetCatalog(std::make_unique<TObjList>(*m_db));
    m_db->ServerAddr = m_serverAddr;
    m_db->ServerPort = ClientSettings::Read().Port;
    SetDB(m_db.get());

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    setCentralWidget(m_mdi);
    m_placement = std::make_unique<TMDIPlacement>(m_mdi, *m_db);

    pb = new QProgressBar;
    pb->setTextVisible(false);
    pb->hide();

    CreateMenus();

    QStatusBar *sb = statusBar();
    sb->setFixedHeight(25);
    lbLogin = new QLabel(QStringLiteral("Пользователь:"));
    lbLogin->setObjectName(QStringLiteral("lbLogin"));
    sb->addWidget(lbLogin);
    auto *tbSep = new QFrame;
    tbSep->setFrameShape(QFrame::VLine);
    tbSep->setFrameShadow(QFrame::Sunken);
    sb->addWidget(tbSep);
    tbNotice = new QToolButton;
    tbNotice->setObjectName(QStringLiteral("tbNotice"));
    tbNotice->setText(QStringLiteral("Оповещения"));
    tbNotice->setAutoRaise(true);
    sb->addWidget(tbNotice);
    connect(tbNotice, &QToolButton::clicked, this, [this] { guarded(this, [&] { tbNoticeClick(); }); });

    m_notice = new TNotice(this);
    m_notice->OnNotify = [this](int ACount, bool ANew) { NoticeNotify(ACount, ANew); };
    m_notice->OnFail = [this](const QString &AMessage) { NoticeFailed(AMessage); };
    RegisterMDINotice(m_notice);
    // Whatever was saved may be a reminder that is due already: it is counted at once, not at the next round.
    AfterCommit() = [this] { m_notice->Update(); };
    RegisterMDITmplDoc();
    // The configurator rebuilds the "Данные" menu whenever it adds, changes or deletes an object.
    RegisterMDIConf([this](qint64) {
        BuildDataMenu();
        miData->menuAction()->setVisible(!miData->actions().isEmpty());
    });
    RegisterMDIAcc();
    RegisterMDIFltr();
    RegisterTmplDocList();

    // A new object is in the data menu at once; a field marked or unmarked as a reminder counts at once.
    ObjListChanged() = [this] {
        if (m_inited)
            guarded(this, [&] { BuildDataMenu(); });
    };
    NoticeFldsChanged() = [this](bool ADropping) {
        if (!m_inited)
            return;
        if (!ADropping) {
            guarded(this, [&] { RestartNotices(); });
            return;
        }
        // The reminders let go of the notice field's table now and count again once the delete has ended.
        m_notice->Stop();
        QTimer::singleShot(0, this, [this] {
            if (m_inited)
                guarded(this, [&] { RestartNotices(); });
        });
    };

    HideMenus();
}

TMainForm::~TMainForm()
{
    ObjListChanged() = nullptr;
    NoticeFldsChanged() = nullptr;
    AfterCommit() = nullptr;
    // After a close whose tear-down failed (its error was shown then), the rest is released here; an error now
    // can no longer be shown, and one leaving a destructor would end the process.
    try {
        TearDown(true);
    } catch (...) {
    }
    // Work windows may still reach the gateway while the MDI area is destroyed.
    delete m_mdi;
    if (DBPtr() == m_db.get())
        SetDB(nullptr);
}

void TMainForm::ReadSettings()
{
    const ClientSettings settings = ClientSettings::Read();
    m_serverAddr = settings.ServerAddr;
    m_homePage = settings.HomePage;
}

namespace {

// Where the main window keeps its size, position and maximised state between runs (the user's own store).
QSettings PlacementStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, TMainForm::VendorName, QStringLiteral("client"));
}

const QString PlacementKey = QStringLiteral("MainWindow/Geometry");

} // namespace

void TMainForm::RestorePlacement()
{
    const QByteArray stored = PlacementStore().value(PlacementKey).toByteArray();
    if (!stored.isEmpty() && restoreGeometry(stored))
        return;
    // First start: three quarters of the screen, centred, and never smaller than the window's design size.
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const QSize size(std::min(area.width(), std::max(426, area.width() * 3 / 4)),
                     std::min(area.height(), std::max(336, area.height() * 3 / 4)));
    resize(size);
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TMainForm::PlaceOnScreenHalf(int AHalf)
{
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int width = area.width() / 2;
    // The window system adds its frame around the client area; the frame's width is known only once shown, so a
    // margin for it keeps the two windows from overlapping.
    constexpr int Frame = 8, TitleBar = 32;
    setGeometry(area.left() + AHalf * width + Frame, area.top() + TitleBar, width - 2 * Frame,
                area.height() - TitleBar - Frame);
    m_placedOnHalf = true;
}

void TMainForm::StorePlacement()
{
    // A window put on a half of the screen for a demonstration leaves the user's own place as it was.
    if (m_placedOnHalf)
        return;
    QSettings store = PlacementStore();
    store.setValue(PlacementKey, saveGeometry());
}

void TMainForm::CreateMenus()
{
    QMenuBar *mm = menuBar();
    miFile = mm->addMenu(QStringLiteral("Файл"));
    miLogin = miFile->addAction(QStringLiteral("Авторизация..."), this, [this] { miLoginClick(); });
    miExit = miFile->addAction(QStringLiteral("Выход"), this, &QWidget::close);

    miData = mm->addMenu(QStringLiteral("Данные"));

    miService = mm->addMenu(QStringLiteral("Сервис"));
    miImport = miService->addAction(QStringLiteral("Импорт"), this,
                                    [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtImport); }); });

    miRep = mm->addMenu(QStringLiteral("Отчеты"));
    miSumTable = miRep->addAction(QString(), this,
                                  [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtST); }); });

    miSettings = mm->addMenu(QStringLiteral("Настройки"));
    miConf = miSettings->addAction(QString(), this,
                                   [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtConfig); }); });
    miAcc = miSettings->addAction(QString(), this,
                                  [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtAcc); }); });
    miFltr = miSettings->addAction(QString(), this,
                                   [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtFltr); }); });
    miTmplDoc = miSettings->addAction(QString(), this,
                                      [this] { guarded(this, [&] { ShowMDI(nullptr, TMDIType::mtTmplDoc); }); });
    miParams = miSettings->addAction(QString(), this, [this] { guarded(this, [&] { EditParams(); }); });

    miHelp = mm->addMenu(QStringLiteral("Справка"));
    miHomePage = miHelp->addAction(QStringLiteral("Домашняя страница"), this,
                                   [this] { QDesktopServices::openUrl(QUrl(m_homePage)); });
    // Without an address the item would open nothing useful.
    miHomePage->setVisible(!m_homePage.isEmpty());
    miAbout = miHelp->addAction(QStringLiteral("О программе"), this, [this] { ShowAbout(); });
}

void TMainForm::HideMenus()
{
    miData->menuAction()->setVisible(false);
    miService->menuAction()->setVisible(false);
    miImport->setVisible(false);
    miRep->menuAction()->setVisible(false);
    miSettings->menuAction()->setVisible(false);
    tbNotice->setVisible(false);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        QCoreApplication::postEvent(this, new QEvent(LoginEvent));
    }
}

void TMainForm::customEvent(QEvent *event)
{
    if (event->type() != LoginEvent)
        return QMainWindow::customEvent(event);
    // Let the window paint before connecting.
    QCoreApplication::processEvents();
    miLoginClick();
}

void TMainForm::miLoginClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded(this, [this] {
        struct Restore { ~Restore() { QApplication::restoreOverrideCursor(); } } restore;
        DoLogin();
    });
}

void TMainForm::PlaceProgress(int left)
{
    QStatusBar *sb = statusBar();
    pb->setParent(sb);
    pb->setGeometry(left, 2, 150, sb->height() - 4);
    pb->show();
}

void TMainForm::RemoveProgress()
{
    pb->hide();
    pb->setParent(nullptr);
}

bool TMainForm::TearDown(bool AForce)
{
    if (m_inited && !CloseSession(AForce))
        return false;
    if (m_db->Loaded())
        m_db->Clear();
    if (m_db->Connected())
        m_db->Disconnect();
    if (m_db->ServerConnected())
        m_db->ServerDisconnect();
    return true;
}

void TMainForm::DoLogin()
{
    if (!TearDown())
        return;
    setWindowTitle(VendorName);
    try {
        lbLogin->setText(QStringLiteral("Подключение..."));
        miLogin->setEnabled(false);
        try {
            m_db->ServerConnect();
        } catch (...) {
            miLogin->setEnabled(true);
            throw;
        }
        miLogin->setEnabled(true);

        m_db->NotifyPosition = [this](int min, int max, int pos) {
            lbLogin->setText(QStringLiteral("Обновление ") + QString::number(pos) + QStringLiteral(":"));
            pb->setRange(min, max);
            pb->setValue(pos);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        PlaceProgress(lbLogin->fontMetrics().horizontalAdvance(QStringLiteral("Обновление ")) + 25);
        PrepareAttach(*m_db);
        try {
            m_db->Connect();
        } catch (...) {
            RemoveProgress();
            throw;
        }

        try {
            const Variant conf = m_db->SelVals(QStringLiteral("PARAMS_CONFNAME"), QStringLiteral("PARAMS"),
                                               {QStringLiteral("PARAMS_ID")}, {1});
            SetConfiguration(conf.toString());
            setWindowTitle(m_configuration);

            lbLogin->setText(QStringLiteral("Загрузка:"));
            PlaceProgress(lbLogin->fontMetrics().horizontalAdvance(lbLogin->text()) + 15);
            ObjList(*m_db).NotifyPosition = [this](int min, int max, int pos) {
                pb->setRange(min, max);
                pb->setValue(pos);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            };
            try {
                m_db->Load();
            } catch (...) {
                lbLogin->setText(QStringLiteral(" "));
                RemoveProgress();
                throw;
            }
            lbLogin->setText(QStringLiteral(" "));
            RemoveProgress();

            LoginDialog();
            if (!m_inited) {
                m_db->Clear();
                m_db->Disconnect();
                m_db->ServerDisconnect();
            }
        } catch (...) {
            if (m_db->Loaded())
                m_db->Clear();
            if (m_db->Connected())
                m_db->Disconnect();
            throw;
        }
    } catch (...) {
        lbLogin->setText(QStringLiteral(" "));
        if (m_db->ServerConnected())
            m_db->ServerDisconnect();
        throw;
    }
}

void TMainForm::RestartNotices()
{
    m_notice->Stop();
    // The reminders window's panels point into the pair list that Start builds anew: the window goes first.
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        auto *w = qobject_cast<TMDI *>(sub->widget());
        if (w && w->MDIType == TMDIType::mtNotice) {
            sub->close();
            delete sub;
        }
    }
    m_notice->Start(m_db->GetDatabaseName());
    m_noticeAlert = false;
    tbNotice->setStyleSheet(QString());
    tbNotice->setToolTip(QString());
    tbNotice->setText(QStringLiteral("Напоминаний: "));
    tbNotice->setVisible(!m_notice->FldPairList.empty());
}

bool TMainForm::CloseSession(bool AForce)
{
    // Every window is asked as its own close asks; one that refuses (a running import, whose loop is still on the
    // stack below this call) is never freed, and the session stays open.
    const auto windows = m_mdi->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->close() && !AForce)
            return false;
        delete *it;
    }
    m_notice->Stop();
    HideMenus();
    miData->clear();
    lbLogin->setText(QStringLiteral(" "));
    m_inited = false;
    return true;
}

TMDI *TMainForm::ShowMDI(TObj *AObj, TMDIType AType)
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        auto *w = qobject_cast<TMDI *>(sub->widget());
        if (w && w->MDIType == AType && w->Obj == AObj) {
            // A maximised or normal window keeps its state; only a minimised one comes back.
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            // Chosen again from a menu, the window takes the keyboard even when it was active already.
            w->FocusWork();
            return w;
        }
    }
    const TMDIFactory make = MDIFactory(AType);
    if (!make)
        RaiseErr(QStringLiteral("Неизвестный тип MDI-окна."));
    TMDI *w = make(AObj);
    w->MDIType = AType;
    w->Obj = AObj;
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_placement->Place(sub, w->LayoutKey());
    return w;
}

void TMainForm::SetConfiguration(const QString &value)
{
    m_configuration = value;
    RegWrite(QStringLiteral("Configuration"), value);
}

void TMainForm::RegWrite(const QString &name, const QString &value)
{
    Registry::RegWrite(VendorName, m_db->GuidStr, name, value, this);
}

QString TMainForm::RegRead(const QString &name) const
{
    return Registry::RegRead(VendorName, m_db->GuidStr, name);
}

void TMainForm::NoticeNotify(int ANoticeCount, bool ANew)
{
    if (ANoticeCount < 1) {
        m_noticeAlert = false;
    } else if (ANew) {
        QApplication::alert(this);
        m_noticeAlert = true;
        QApplication::beep();
    }
    tbNotice->setStyleSheet(m_noticeAlert ? QStringLiteral("QToolButton { background: red; color: white; }")
                                          : QString());
    tbNotice->setText(QStringLiteral("Напоминаний: ") + QString::number(ANoticeCount));
    tbNotice->setToolTip(QString());
}

void TMainForm::NoticeFailed(const QString &AMessage)
{
    m_noticeAlert = false;
    tbNotice->setStyleSheet(QString());
    tbNotice->setText(QStringLiteral("Напоминания недоступны"));
    tbNotice->setToolTip(AMessage);
}

void TMainForm::tbNoticeClick()
{
    m_noticeAlert = false;
    tbNotice->setStyleSheet(QString());
    m_notice->Update();
    if (auto *w = qobject_cast<TMDINotice *>(ShowMDI(nullptr, TMDIType::mtNotice)))
        w->RefreshAll();
}

void TMainForm::ShowAbout()
{
    std::unique_ptr<TForm> dlg(FormNew(true));
    dlg->setParent(this, dlg->windowFlags());
    dlg->setObjectName(QStringLiteral("fmAbout"));
    dlg->setWindowTitle(miAbout->text());
    auto *strip = new TPnBotBtns(dlg.get());
    strip->SetShowLine(true);
    strip->AddClose(nullptr);
    dlg->setFixedSize(320, strip->height() + 104);
    // The product first, then version and configuration on the rows below it.
    auto *product = new QLabel(AppTitle, dlg.get());
    product->setObjectName(QStringLiteral("lbProduct"));
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    product->move(8, 11);
    const QString rows[][2] = {
        {QStringLiteral("Версия:"), QCoreApplication::applicationVersion()},
        {QStringLiteral("Конфигурация:"), m_configuration},
    };
    for (int row = 0; row < 2; ++row) {
        auto *caption = new QLabel(rows[row][0], dlg.get());
        caption->move(8, (row + 1) * 22 + 11);
        auto *value = new QLabel(rows[row][1], dlg.get());
        value->setObjectName(row == 0 ? QStringLiteral("lbVersion") : QStringLiteral("lbConfiguration"));
        value->move(120, (row + 1) * 22 + 11);
    }
    CenterForm(this, dlg.get());
    dlg->ShowModal();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool closed = true;
    guarded(this, [&] { closed = TearDown(); });
    if (!closed) {
        event->ignore();
        return;
    }
    StorePlacement();
    QMainWindow::closeEvent(event);
}
