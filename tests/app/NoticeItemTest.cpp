/*
 * Checks the reminder flow end to end against a test database: a date-time field is added to the
 * order table and marked as a notice field, one order gets a moment already past and another one a
 * few seconds ahead, then a client logs in. The test expects the status-bar notice button to count
 * the due records as they fall due, the notices window to list them, a notice-field change to
 * rebuild that window, and logout to end and free the notice thread.
 */
#include "client/app/MainForm.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldSave.h"
#include "client/output/MDINotice.h"
#include "client/output/PnTblNotice.h"
#include "client/workspace/PageCon.h"
#include "client/outputcore/Notice.h"
#include "client/outputcore/NoticeThread.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/app/AppSession.h"
#include "tests/support/Modal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs one statement in its own write transaction and commits it. The moment is bound only when
// the SQL contains a parameter named M, so callers with plain SQL pass an empty variant.
void Exec(const QString &path, const QString &sql, const Variant &moment)
{
    FbDatabase db;
    db.setParams(TestDbParams());
    db.setDatabaseName(path);
    db.open();
    FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    FbTransactionGuard g(tr);
    FbStatement q(db, &tr);
    q.setSQL(sql);
    if (q.hasParam(QStringLiteral("M")))
        q.setParam(QStringLiteral("M"), moment);
    q.execQuery();
    g.commit();
}

// Current local time shifted by the given seconds, e.g. -60 gives a moment one minute ago and 4
// gives one four seconds from now.
Variant Moment(qint64 shiftSecs)
{
    return Variant::fromDateTime(DateSerial::fromDateTime(QDateTime::currentDateTime().addSecs(shiftSecs)));
}

} // namespace

TEST(NoticeItem, AReminderFallingDueReachesTheStatusBarAndLogoutStopsTheThread)
{
    AppSession session;
    ScriptedDialogs dialogs;
    {
        TDB db;
        db.Database().setParams(TestDbParams());
        db.SetDatabaseName(session.dbPath());
        db.Connect();
        // The configurator needs a connected TDB, which is closed again before the raw statements
        // below open their own connections.
        TestConfigurator(db).AddFld(QStringLiteral("ORD"), QStringLiteral("ORD_REMIND"), ftDateTime,
                                    QStringLiteral("Напомнить"));
        db.Disconnect();
    }
    Exec(session.dbPath(), QStringLiteral("update FLD set FLD_NOTICE = 1 where FLD_FIELD = 'ORD_REMIND'"), {});
    // Order 1 is already due at login, so the first count is 1; order 2 falls due about four
    // seconds later.
    Exec(session.dbPath(), QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID = 1"), Moment(-60));
    Exec(session.dbPath(), QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID = 2"), Moment(4));

    auto form = session.NewForm();
    // Answers the login card that DoLogin shows modally. An ASSERT failure here only leaves the
    // lambda.
    OnNextModal([](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        QLineEdit *l = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_LOGIN"))->Edit();
        l->selectAll();
        QTest::keyClicks(l, QStringLiteral("admin"));
        QTest::keyClick(l, Qt::Key_Return);
    });
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    EXPECT_TRUE(form->tbNotice->isVisibleTo(form.get()));
    // The notice thread reports asynchronously, so the text is polled with a timeout rather than
    // read once.
    EXPECT_TRUE(WaitFor([&] { return form->tbNotice->text() == QStringLiteral("Напоминаний: 1"); }, 10000))
        << form->tbNotice->text().toStdString();
    EXPECT_TRUE(form->tbNotice->styleSheet().contains(QStringLiteral("red")));
    // Order 2 falls due while the client runs.
    EXPECT_TRUE(WaitFor([&] { return form->tbNotice->text() == QStringLiteral("Напоминаний: 2"); }, 20000))
        << form->tbNotice->text().toStdString();

    // A click opens the notices window: one tab per notice field with its due records, alert look cleared.
    form->tbNotice->click();
    auto *w = qobject_cast<TMDINotice *>(form->ShowMDI(nullptr, TMDIType::mtNotice));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Напоминания"));
    ASSERT_EQ(w->PnTblList.size(), 1u);
    EXPECT_EQ(w->PageCon()->TabSh(0)->Caption(), QStringLiteral("Заказ>Напомнить"));
    // Moves to the end of the grid so every due record is loaded before counting rows.
    w->PnTblList[0]->GotoEnd();
    EXPECT_EQ(w->PnTblList[0]->RowCount(), 2);
    EXPECT_FALSE(form->tbNotice->styleSheet().contains(QStringLiteral("red")));

    // A notice field changed in the configurator: the pair list is built anew, and the window whose panels pointed
    // into the old one is gone; a new one shows the new list.
    QPointer<TMDINotice> old = w;
    // Raising the notice-fields-changed signal must destroy the open window, which the QPointer
    // then reads as null.
    NoticeFldsChanged()(false);
    EXPECT_TRUE(old.isNull());
    auto *again = qobject_cast<TMDINotice *>(form->ShowMDI(nullptr, TMDIType::mtNotice));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->PnTblList.size(), 1u);
    again->PnTblList[0]->GotoEnd();
    EXPECT_EQ(again->PnTblList[0]->RowCount(), 2);

    QPointer<TNoticeThread> thread = form->Notice()->Thread();
    ASSERT_FALSE(thread.isNull());
    // Logout must stop the thread, drop the client's pointer to it and hide the button.
    form->CloseSession();
    EXPECT_EQ(form->Notice()->Thread(), nullptr);
    EXPECT_TRUE(thread.isNull()) << "the thread ended and was freed at logout";
    EXPECT_FALSE(form->tbNotice->isVisibleTo(form.get()));
}
