// A new user's first session, driven through the real windows: sign in, open orders from "Данные", add an order in
// its card (the client chosen in the selection dialog, the date picked in the calendar), see the client's order
// count follow, change and delete the order, sign out and in again. Screenshots of each step go to the folder
// "walk-shots" beside the test program (or NORVALEX_SHOTS), for a person to look at; they are not compared.
#include "client/app/MainForm.h"
#include "client/core/DB.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "tests/app/AppSession.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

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

QLineEdit *edit(TFmCrd *fm, const char *field)
{
    TWinCtrl *w = fm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(field));
    return w ? w->Edit() : nullptr;
}

// The grid row whose column captioned `header` shows `text`; -1 when none.
int findRow(TPnTbl *pn, const QString &header, const QString &text)
{
    QAbstractItemModel *m = pn->Grid()->model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != header)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, c), Qt::DisplayRole).toString() == text)
                return r;
    }
    return -1;
}

QString cell(TPnTbl *pn, int row, const QString &header)
{
    QAbstractItemModel *m = pn->Grid()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == header)
            return m->data(m->index(row, c), Qt::DisplayRole).toString();
    return QStringLiteral("<no column %1>").arg(header);
}

void clickRow(TPnTbl *pn, int row, bool twice = false)
{
    QTreeView *g = pn->Grid();
    const QModelIndex idx = g->model()->index(row, 0);
    g->scrollTo(idx);
    const QPoint at = g->visualRect(idx).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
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
        ASSERT_NE(picker, nullptr);
        QDateTimeEdit *de = picker->Editor();
        de->setFocus();
        // A click on the box's arrow opens the calendar.
        QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(de->width() - 6, de->height() / 2));
        QCalendarWidget *cal = de->calendarWidget();
        ASSERT_TRUE(WaitFor([cal] { return cal->isVisible(); })) << "the calendar did not open";
        picked = cal->selectedDate().addDays(1);
        QWidget *table = cal->findChild<QAbstractItemView *>();
        QTest::keyClick(table ? table : cal, Qt::Key_Right);
        QTest::keyClick(table ? table : cal, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([cal] { return !cal->isVisible(); })) << "the calendar did not close";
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
    shot(form.get(), QStringLiteral("07-signed-in-again"));
}
