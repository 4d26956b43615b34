// The main window and its work windows as on a desktop: usable first sizes, sizes and places remembered, titles that
// reach the window system exactly as given, windows that keep their state when chosen again, the About box, and a
// clear word after three wrong passwords (in LoginTest). Pictures of the main window with a data window and a card go
// to "windows-shots" beside the test program (or NORVALEX_SHOTS).
#include "client/app/AppSetup.h"
#include "client/app/MainForm.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldSave.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecFld.h"
#include "client/engine/RecObj.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/AppConfig.h"
#include "tests/app/AppSession.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QString shotPath(const QString &name)
{
    const QString dir = qEnvironmentVariableIsSet("NORVALEX_SHOTS")
                            ? qEnvironmentVariable("NORVALEX_SHOTS")
                            : QCoreApplication::applicationDirPath() + QStringLiteral("/windows-shots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

void shot(QWidget *w, const QString &name)
{
    w->grab().save(shotPath(name));
}

QMdiSubWindow *openData(TMainForm &form, const QString &item)
{
    for (QAction *a : form.miData->actions())
        if (a->text() == item) {
            a->trigger();
            QApplication::processEvents();
            return form.mdiArea()->activeSubWindow();
        }
    ADD_FAILURE() << "no item " << item.toStdString() << " under Данные";
    return nullptr;
}

TPnTbl *grid(QMdiSubWindow *sub)
{
    auto *data = sub ? qobject_cast<TMDIData *>(sub->widget()) : nullptr;
    return data ? data->PnGrpTbl()->PnTbl() : nullptr;
}

// A main window signed in as admin, shown at a desktop-like size.
std::unique_ptr<TMainForm> signedIn(AppSession &session)
{
    auto form = session.NewForm();
    form->setGeometry(20, 20, 1000, 700);
    OnNextModal([](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        QLineEdit *l = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_LOGIN"))->Edit();
        l->selectAll();
        QTest::keyClicks(l, QStringLiteral("admin"));
        QTest::keyClick(fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_PAS"))->Edit(), Qt::Key_Return);
    });
    form->show();
    if (!WaitFor([&] { return form->Inited(); }, 30000))
        ADD_FAILURE() << "the window did not sign in";
    return form;
}

} // namespace

TEST(Windows, TheMainWindowStartsAtAUsableSizeAndComesBackAsTheUserLeftIt)
{
    AppSession session;
    ScriptedDialogs dialogs;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    {
        auto form = session.NewForm();
        // Nothing stored yet: three quarters of the screen, on the screen.
        EXPECT_GE(form->width(), area.width() * 3 / 4 - 1);
        EXPECT_GE(form->height(), area.height() * 3 / 4 - 1);
        EXPECT_TRUE(area.contains(form->geometry())) << rectText(form->geometry());
        form->setGeometry(area.left() + 40, area.top() + 30, 640, 420);
        left = form->geometry();
        form->close();
    }
    {
        auto form = session.NewForm();
        EXPECT_EQ(form->geometry(), left);
        EXPECT_FALSE(form->isMaximized());
        form->setWindowState(Qt::WindowMaximized);
        form->close();
    }
    auto form = session.NewForm();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->normalGeometry(), left);
}

TEST(Windows, DataWindowsOpenUsableComeBackWhereTheyWereLeftAndKeepTheirStateWhenChosenAgain)
{
    AppSession session;
    ScriptedDialogs dialogs;
    auto form = signedIn(session);
    ASSERT_TRUE(form->Inited());
    const QRect area(QPoint(0, 0), form->mdiArea()->viewport()->size());

    QMdiSubWindow *orders = openData(*form, QStringLiteral("Заказы"));
    ASSERT_NE(orders, nullptr);
    EXPECT_GE(orders->width(), area.width() / 2) << rectText(orders->geometry());
    EXPECT_GE(orders->height(), area.height() / 2) << rectText(orders->geometry());
    EXPECT_TRUE(area.contains(orders->geometry())) << rectText(orders->geometry());
    EXPECT_EQ(orders->windowTitle(), QStringLiteral("Заказы"));

    // Where the user leaves it, it opens again.
    const QRect placed(30, 20, 520, 310);
    orders->setGeometry(placed);
    orders->close();
    QApplication::processEvents();
    orders = openData(*form, QStringLiteral("Заказы"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(rectText(orders->geometry()), rectText(placed));

    // A second window opens beside the first, not on top of its corner.
    QMdiSubWindow *clients = openData(*form, QStringLiteral("Клиенты"));
    ASSERT_NE(clients, nullptr);
    EXPECT_NE(clients->geometry().topLeft(), orders->geometry().topLeft());

    // Chosen again from "Данные", a maximised window stays maximised.
    orders = openData(*form, QStringLiteral("Заказы"));
    orders->showMaximized();
    QApplication::processEvents();
    openData(*form, QStringLiteral("Клиенты"));
    EXPECT_EQ(openData(*form, QStringLiteral("Заказы")), orders);
    EXPECT_TRUE(orders->isMaximized());
    EXPECT_EQ(form->mdiArea()->subWindowList().size(), 2);
    // Chosen again while it is the active window but the keyboard is elsewhere, its grid takes the keyboard (F5 and
    // the arrows answer at once).
    form->mdiArea()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(openData(*form, QStringLiteral("Заказы")), orders);
    EXPECT_EQ(form->focusWidget(), grid(orders)->Grid());

    // Opened while another one is maximised, a window left at its normal size comes up maximised as well, filling the
    // area.
    orders->showNormal();
    clients = openData(*form, QStringLiteral("Клиенты"));
    clients->showNormal();
    QApplication::processEvents();
    clients->close();
    QApplication::processEvents();
    orders = openData(*form, QStringLiteral("Заказы"));
    orders->showMaximized();
    QApplication::processEvents();
    clients = openData(*form, QStringLiteral("Клиенты"));
    ASSERT_NE(clients, nullptr);
    EXPECT_TRUE(clients->isMaximized());
    EXPECT_EQ(rectText(clients->geometry()), rectText(area)) << "maximised " << clients->isMaximized();
    clients->close();
    QApplication::processEvents();

    // Closed maximised, it opens maximised, and restoring brings back the size it had before.
    orders->close();
    QApplication::processEvents();
    orders = openData(*form, QStringLiteral("Заказы"));
    EXPECT_TRUE(orders->isMaximized());
    orders->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(rectText(orders->geometry()), rectText(placed));

    // The places belong to the login: signing in again as the same user keeps them.
    form->CloseSession();
    EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
}

TEST(Windows, TitlesReachTheWindowSystemAsGivenAndCardsAreDialogs)
{
    SetupApplication(*qApp, QStringLiteral("1.0"));
    // The window system gets a title with the application's display name appended only when one is set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_GE(QApplication::windowIcon().availableSizes().size(), 4);

    AppSession session;
    ScriptedDialogs dialogs;
    auto form = signedIn(session);
    ASSERT_TRUE(form->Inited());
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->title(), form->Configuration());

    QMdiSubWindow *orders = openData(*form, QStringLiteral("Заказы"));
    ASSERT_NE(orders, nullptr);
    TPnTbl *pn = grid(orders);
    ASSERT_NE(pn, nullptr);
    shot(form.get(), QStringLiteral("01-main-with-orders"));

    pn->Grid()->setCurrentIndex(pn->Grid()->model()->index(0, 0));
    QString cardTitle;
    Qt::WindowFlags cardFlags;
    OnNextModal([&](QWidget *w) {
        ASSERT_NE(w->windowHandle(), nullptr);
        cardTitle = w->windowHandle()->title();
        cardFlags = w->windowFlags();
        shot(w, QStringLiteral("02-order-card"));
        // The main window with the card over it, as on the screen.
        QPixmap desk = form->grab();
        QPainter p(&desk);
        p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0)), w->grab());
        p.end();
        desk.save(shotPath(QStringLiteral("03-main-with-card")));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(pn->Grid(), Qt::Key_F2);
    EXPECT_EQ(cardTitle, QStringLiteral("Заказ (изменение)"));
    EXPECT_FALSE(cardFlags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(cardFlags & Qt::WindowMinimizeButtonHint);
}

TEST(Windows, AboutNamesTheProductAndTheHomePageItemNeedsAnAddress)
{
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    AppConfig::setConfigDir(dir.path());
    struct Restore
    {
        ~Restore() { AppConfig::setConfigDir(QString()); }
    } restore;
    {
        TMainForm form;
        EXPECT_FALSE(form.miHomePage->isVisible());
        QStringList texts;
        QString closeCaption;
        Qt::WindowFlags flags;
        OnNextModal([&](QWidget *w) {
            flags = w->windowFlags();
            EXPECT_EQ(w->windowTitle(), QStringLiteral("О программе"));
            for (QLabel *l : w->findChildren<QLabel *>())
                texts << l->text();
            auto *strip = w->findChild<TPnBotBtns *>();
            ASSERT_NE(strip, nullptr);
            ASSERT_NE(strip->GetButton(TBotBtnType::bbtClose), nullptr);
            closeCaption = strip->GetButton(TBotBtnType::bbtClose)->text();
            EXPECT_EQ(strip->GetButton(TBotBtnType::bbtClose)->geometry().bottom(), strip->height() - 9);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        form.ShowAbout();
        EXPECT_TRUE(texts.contains(QStringLiteral("Norvalex Platform"))) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Версия:")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Конфигурация:")));
        EXPECT_EQ(closeCaption, QStringLiteral("Закрыть"));
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    }
    QFile ini(dir.filePath(QStringLiteral("client.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Info]\nHomePage=https://example.org/norvalex\n");
    ini.close();
    TMainForm form;
    EXPECT_TRUE(form.miHomePage->isVisible());
    EXPECT_EQ(form.HomePageAddr(), QStringLiteral("https://example.org/norvalex"));
}

TEST(Windows, AnObjectMadeWhileSignedInIsInTheDataMenuAtOnceAndItsRemindersCount)
{
    AppSession session;
    ScriptedDialogs dialogs;
    auto form = signedIn(session);
    ASSERT_TRUE(form->Inited());
    EXPECT_FALSE(form->tbNotice->isVisible());

    // What the object and field cards save: an object with a name and a moment.
    TRecObj obj;
    obj.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    obj.SetDefaultValues();
    obj.RecItemByField(QStringLiteral("OBJ_NAME"))->SetValue(QStringLiteral("Задача"));
    obj.RecItemByField(QStringLiteral("OBJ_NAME2"))->SetValue(QStringLiteral("Задачи"));
    TObj *tasks = SaveObj(obj);
    auto addFld = [&](const QString &AName, TFldType AType) {
        TRecFld rec;
        rec.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
        rec.SetDefaultValues();
        rec.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(tasks->Id());
        rec.RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(AName);
        rec.RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(DB().FldTypeToCode(AType));
        return SaveFld(rec);
    };
    addFld(QStringLiteral("Название"), ftStr);
    TFld *when = addFld(QStringLiteral("Когда"), ftDateTime);

    bool listed = false;
    for (QAction *a : form->miData->actions())
        listed = listed || a->text() == QStringLiteral("Задачи");
    EXPECT_TRUE(listed);

    // A task due an hour ago; marking the moment as a reminder shows it in the status bar without a new login.
    DB().StartTransaction();
    DB().ExecSQL(QStringLiteral("insert into %s (%s, %s) values (gen_id(%s, 1), '%s')"),
                 {tasks->Table(), tasks->PKFld->Field(), when->Field(), tasks->PKFld->Field(),
                  QDateTime::currentDateTime().addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    DB().CommitTransaction();
    TRecFld rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
    rec.SetRecId(when->Id());
    rec.RecItemByField(QStringLiteral("FLD_NOTICE"))->SetValue(true);
    SaveFld(rec);
    EXPECT_TRUE(form->tbNotice->isVisible());
    EXPECT_TRUE(WaitFor([&] { return form->tbNotice->text() == QStringLiteral("Напоминаний: 1"); }, 20000))
        << form->tbNotice->text().toStdString();
    shot(form.get(), QStringLiteral("new-object-menu"));

    // A second task saved as due already is counted at once, not at the next round five minutes later.
    DB().StartTransaction();
    DB().ExecSQL(QStringLiteral("insert into %s (%s, %s) values (gen_id(%s, 1), '%s')"),
                 {tasks->Table(), tasks->PKFld->Field(), when->Field(), tasks->PKFld->Field(),
                  QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    DB().CommitTransaction();
    EXPECT_TRUE(WaitFor([&] { return form->tbNotice->text() == QStringLiteral("Напоминаний: 2"); }, 3000))
        << form->tbNotice->text().toStdString();

    // Deleted, it leaves the menu and its reminders end.
    DropObj(tasks);
    for (QAction *a : form->miData->actions())
        EXPECT_NE(a->text(), QStringLiteral("Задачи"));
    EXPECT_TRUE(WaitFor([&] { return !form->tbNotice->isVisible(); }));
    form->CloseSession();
}
