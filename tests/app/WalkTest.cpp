// A new user's first session, driven through the real windows: sign in, open orders from "Данные", add an order in
// its card (the client chosen in the selection dialog, the date picked in the calendar), see the client's order
// count follow, change the order, enter a payment of another order by hand (date and sum typed) and see its debt
// follow, delete the new order, sign out and in again. Screenshots of each step go to the folder
// "walk-shots" beside the test program (or NORVALEX_SHOTS), for a person to look at; they are not compared.
#include "client/app/MainForm.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/DB.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinDetBk.h"
#include "foundation/DateSerial.h"
#include "tests/app/AppSession.h"
#include "tests/app/WalkSteps.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using walk::cell;
using walk::clickRow;
using walk::edit;
using walk::findRow;

QString shotsDir()
{
    const QString dir = qEnvironmentVariableIsSet("NORVALEX_SHOTS")
                            ? qEnvironmentVariable("NORVALEX_SHOTS")
                            : QCoreApplication::applicationDirPath() + QStringLiteral("/walk-shots");
    QDir().mkpath(dir);
    return dir;
}

void shot(QWidget *w, const QString &name)
{
    w->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TPnTbl *openData(TMainForm &form, const QString &item)
{
    for (QAction *a : form.miData->actions())
        if (a->text() == item) {
            a->trigger();
            auto *data = qobject_cast<TMDIData *>(form.mdiArea()->activeSubWindow()->widget());
            return data ? data->PnGrpTbl()->PnTbl() : nullptr;
        }
    return nullptr;
}

// Runs AAction on the card of that table once it is the modal window (building a card may run the event loop while
// it asks the service for the date, with the card that opens it still on top).
void onNextCardOf(const char *ATable, std::function<void(TFmCrd *)> AAction)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    const QString table = QString::fromLatin1(ATable);
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, [timer, AAction, table, deadline] {
        auto *fm = qobject_cast<TFmCrd *>(QApplication::activeModalWidget());
        if (fm && fm->isVisible() && fm->Obj() && fm->Obj()->Table() == table) {
            timer->stop();
            timer->deleteLater();
            AAction(fm);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no card of " << table.toStdString() << " was shown";
        }
    });
    timer->start();
}

void signIn(const QString &login)
{
    OnNextModal([login](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        shot(fm, QStringLiteral("01-login"));
        QLineEdit *l = edit(fm, "USR_LOGIN");
        l->selectAll();
        QTest::keyClick(l, Qt::Key_Backspace);
        QTest::keyClicks(l, login);
        QTest::keyClick(edit(fm, "USR_PAS"), Qt::Key_Return);
    });
}

} // namespace

TEST(Walk, ANewUsersFirstSession)
{
    // A user with Russian regional settings.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{previous};
    AppSession session;
    ScriptedDialogs dialogs;
    auto form = session.NewForm();
    form->resize(1100, 700);

    // The window signs in by itself once it is shown.
    signIn(QStringLiteral("admin"));
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Inited(); }, 30000));
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
    shot(form.get(), QStringLiteral("02-main"));

    TPnTbl *clients = openData(*form, QStringLiteral("Клиенты"));
    ASSERT_NE(clients, nullptr);
    const int vector = findRow(clients, QStringLiteral("Название"), QStringLiteral("АО «Вектор»"));
    ASSERT_GE(vector, 0);
    EXPECT_EQ(cell(clients, vector, QStringLiteral("Количество заказов")), QStringLiteral("1"));

    TPnTbl *orders = openData(*form, QStringLiteral("Заказы"));
    ASSERT_NE(orders, nullptr);

    form->mdiArea()->activeSubWindow()->showMaximized();
    shot(form.get(), QStringLiteral("03-orders"));
    const int before = orders->Grid()->model()->rowCount();

    // Insert opens the card of a new order.
    QDate picked;
    bool cardSeen = false;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        cardSeen = true;
        EXPECT_EQ(fm->windowTitle(), QStringLiteral("Заказ (добавление)"));
        QTest::keyClicks(edit(fm, "ORD_NUM"), QStringLiteral("2024-100"));

        // The client is chosen in the selection dialog (F2 in the link's box), by a double click on its row.
        OnNextModal([&](QWidget *d) {
            auto *sel = qobject_cast<TFmSelVal *>(d);
            ASSERT_NE(sel, nullptr) << d->metaObject()->className();
            shot(sel, QStringLiteral("05-select-client"));
            TPnTbl *pn = sel->PnGrpTbl()->PnTbl();
            const int row = findRow(pn, QStringLiteral("Название"), QStringLiteral("АО «Вектор»"));
            ASSERT_GE(row, 0);
            clickRow(pn, row, true);
        });
        QLineEdit *client = edit(fm, "CLIENT_ID");
        ASSERT_NE(client, nullptr);
        client->setFocus();
        QTest::keyClick(client, Qt::Key_F2);
        EXPECT_EQ(client->text(), QStringLiteral("АО «Вектор»"));

        // The date: the calendar opens from the date box; the day after the shown one is picked with the keys.
        TWinCtrl *dateCtrl = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_DATE"));
        ASSERT_NE(dateCtrl, nullptr);
        auto *picker = qobject_cast<TDatePicker *>(dateCtrl->WinControl());
        ASSERT_NO_FATAL_FAILURE(walk::pickNextDay(picker, picked));
        EXPECT_TRUE(picker->Checked());
        EXPECT_EQ(picker->DateTime().date(), picked);
        shot(fm, QStringLiteral("04-order-card"));
        QTest::keyClick(edit(fm, "ORD_NUM"), Qt::Key_Return);
    });
    orders->Grid()->setFocus();
    QTest::keyClick(orders->Grid(), Qt::Key_Insert);
    ASSERT_TRUE(cardSeen);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString() << "\nservice: "
                                         << session.service().log().toStdString();

    // The new order is in the grid, focused, and the client's order count (kept by the database) went up.
    EXPECT_EQ(orders->Grid()->model()->rowCount(), before + 1);
    const int added = findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-100"));
    ASSERT_GE(added, 0);
    EXPECT_EQ(orders->Grid()->currentIndex().row(), added);
    EXPECT_EQ(cell(orders, added, QStringLiteral("Клиент")), QStringLiteral("АО «Вектор»"));
    EXPECT_EQ(cell(orders, added, QStringLiteral("Дата")), picked.toString(QStringLiteral("dd.MM.yyyy")));
    shot(form.get(), QStringLiteral("06-order-added"));
    clients->Reopen();
    EXPECT_EQ(cell(clients, findRow(clients, QStringLiteral("Название"), QStringLiteral("АО «Вектор»")),
                   QStringLiteral("Количество заказов")),
              QStringLiteral("2"));

    // F2 changes it.
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->windowTitle(), QStringLiteral("Заказ (изменение)"));
        QLineEdit *num = edit(fm, "ORD_NUM");
        EXPECT_EQ(num->text(), QStringLiteral("2024-100"));
        num->selectAll();
        QTest::keyClicks(num, QStringLiteral("2024-101"));
        QTest::keyClick(num, Qt::Key_Return);
    });
    form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(orders->window()->parentWidget()));
    orders->Grid()->setFocus();
    QTest::keyClick(orders->Grid(), Qt::Key_F2);
    EXPECT_GE(findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-101")), 0);
    EXPECT_LT(findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-100")), 0);

    // Order 2024-003 owes 25 960,00. A payment of 1 000,00 is entered in its card, date and sum typed by hand; the
    // card and the grid show the debt that is left.
    const QString nbsp = QString(QChar(0x00A0)); // the Russian thousands separator
    const int third = findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-003"));
    ASSERT_GE(third, 0);
    EXPECT_EQ(cell(orders, third, QStringLiteral("Долг")), (QStringLiteral("25") + nbsp + QStringLiteral("960,00")));
    bool paid = false;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        TPnTbl *pays = nullptr;
        for (int i = 0; i < fm->WinDetBk()->Count(); ++i)
            if (auto *det = dynamic_cast<TWinDetTbl *>(fm->WinDetBk()->Items(i));
                det && det->Dep()->ChildFld()->Obj()->Table() == QLatin1String("PAYMENT"))
                pays = det->PnTbl();
        ASSERT_NE(pays, nullptr);
        fm->WinDetBk()->pc()->SetActiveTabShIndex(1);
        onNextCardOf("PAYMENT", [&](TFmCrd *p) {
            auto *date =
                qobject_cast<TDatePicker *>(p->PnCtrl()->GetWinCtrlByField(QStringLiteral("PAYMENT_DATE"))->WinControl());
            ASSERT_NE(date, nullptr);
            QTest::mouseClick(date->Editor(), Qt::LeftButton, {}, QPoint(4, date->Editor()->height() / 2));
            QApplication::processEvents();
            QTest::keyClicks(date->Editor(), QStringLiteral("21.3.24"));
            QLineEdit *sum = edit(p, "PAYMENT_SUM");
            sum->setFocus();
            QTest::keyClicks(sum, QStringLiteral("1000.00"));
            EXPECT_EQ(sum->text(), QStringLiteral("1000,00"));
            shot(p, QStringLiteral("07-payment-card"));
            QTest::keyClick(sum, Qt::Key_Return);
            paid = true;
        });
        pays->Grid()->setFocus();
        TMyToolBtn *add = pays->MyToolBar()->GetByBtnType(TBtnType::btAdd);
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(WaitFor([&] { return add->isEnabled(); })) << "the payments' add button stays disabled";
        QTest::keyClick(pays->Grid(), Qt::Key_Insert);
        EXPECT_TRUE(paid) << (dialogs.shown.isEmpty() ? std::string("no message")
                                                      : dialogs.shown.last().message.toStdString());
        EXPECT_EQ(fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_PAID"))->Edit()->text(), (QStringLiteral("1") + nbsp + QStringLiteral("000,00")));
        EXPECT_EQ(fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_DEBT"))->Edit()->text(), (QStringLiteral("24") + nbsp + QStringLiteral("960,00")));
        shot(fm, QStringLiteral("08-order-paid"));
        QTest::keyClick(edit(fm, "ORD_NUM"), Qt::Key_Return);
    });
    clickRow(orders, third, true);
    ASSERT_TRUE(paid);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
    orders->Reopen();
    const int paidRow = findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-003"));
    EXPECT_EQ(cell(orders, paidRow, QStringLiteral("Долг")), (QStringLiteral("24") + nbsp + QStringLiteral("960,00")));
    EXPECT_EQ(form->db()
                  .SelVals(QStringLiteral("count(*)"), QStringLiteral("PAYMENT"),
                           {QStringLiteral("ORD_ID"), QStringLiteral("PAYMENT_DATE"), QStringLiteral("PAYMENT_SUM")},
                           {qint64(3), Variant::fromDateTime(DateSerial::fromDate(QDate(2024, 3, 21))),
                            Variant::fromScaled(100000, 2)})
                  .toInt(),
              1);

    // Delete asks and removes it; the client's count goes back.
    dialogs.answers << mrYes;
    clickRow(orders, findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-101")));
    QTest::keyClick(orders->Grid(), Qt::Key_Delete);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last().type, TMsgDlgType::mtConfirmation);
    EXPECT_LT(findRow(orders, QStringLiteral("Номер"), QStringLiteral("2024-101")), 0);
    EXPECT_EQ(orders->Grid()->model()->rowCount(), before);
    clients->Reopen();
    EXPECT_EQ(cell(clients, findRow(clients, QStringLiteral("Название"), QStringLiteral("АО «Вектор»")),
                   QStringLiteral("Количество заказов")),
              QStringLiteral("1"));
    EXPECT_EQ(form->db()
                  .SelVals(QStringLiteral("count(ORD_ID)"), QStringLiteral("ORD"), {QStringLiteral("ORD_NUM")},
                           {QStringLiteral("2024-101")})
                  .toInt(),
              0);

    // Signing in again closes the windows and opens a new session.
    signIn(QStringLiteral("admin"));
    form->miLogin->trigger();
    ASSERT_TRUE(WaitFor([&] { return form->Inited(); }, 30000));
    EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(form->miData->menuAction()->isVisible());
    shot(form.get(), QStringLiteral("09-signed-in-again"));
}
