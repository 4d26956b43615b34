#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/RowCounter.h"
#include "client/workspace/PnTbl.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

const QString Idle = QStringLiteral("Кол-во");
const QString Busy = QStringLiteral("Кол-во: …");

// A shown grid of the clients, opened, with its count button.
struct Grid
{
    Grid()
    {
        host.resize(700, 400);
        pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(ObjList().GetObjByTable(QStringLiteral("CLIENT")), nullptr, DB().CurrentUserId);
        host.show();
        pn->Open();
        QApplication::processEvents();
        TMyToolBtn *b = pn->MyToolBar()->GetByBtnType(TBtnType::btCount);
        count = qobject_cast<QToolButton *>(pn->MyToolBar()->widgetForAction(b));
    }
    void Click() { QTest::mouseClick(count, Qt::LeftButton); }
    // Keeps only the clients whose name contains AText (a filter with a parameter, as the quick filter makes).
    void Filter(const QString &AText)
    {
        pn->Close();
        pn->UserFltr().Clear();
        pn->UserFltr().AddChild(nullptr, Variant::null(),
                                ObjList().GetObjByTable(QStringLiteral("CLIENT"))->GetFldByField(
                                    QStringLiteral("CLIENT_NAME")),
                                nullptr, false, fitContaining, fitvConst, AText, fifNone, nullptr, Variant::null());
        pn->Open();
    }
    QWidget host;
    TPnTbl *pn;
    QToolButton *count = nullptr;
};

struct PnTblCountTest : ::testing::Test
{
    void SetUp() override
    {
        // Ten thousand clients and more, about every seventh with a quote in its name.
        db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) "
                               "select gen_id(CLIENT_ID, 1), iif(mod(A.RDB$TYPE + 3 * B.RDB$TYPE, 7) = 0, "
                               "'Клиент O''Brien', 'Клиент') from RDB$TYPES A, "
                               "(select first 40 RDB$TYPE from RDB$TYPES) B"));
        total = db.Sel(QStringLiteral("select count(*) from CLIENT")).toInt();
        quoted = db.Sel(QStringLiteral("select count(*) from CLIENT where CLIENT_NAME containing 'O''Brien'")).toInt();
        ASSERT_GT(total, 10000);
        baseAttachments = DB().Database().attachedUsers().size();
    }
    // Until every worker ended, and a little longer for a figure that should not come.
    void Settle()
    {
        ASSERT_TRUE(RunUntil([] { return TRowCounter::LiveWorkers() == 0; }, 5000));
        RunUntil([] { return false; }, 100);
    }

    UserObjects db;
    ScriptedDialogs dialogs;
    qint64 total = 0, quoted = 0;
    qsizetype baseAttachments = 0;
};

} // namespace

TEST_F(PnTblCountTest, TheCountRunsBehindTheGridAndShowsTheFilteredFigure)
{
    Grid g;
    EXPECT_EQ(g.count->text(), Idle);
    g.Click();
    EXPECT_TRUE(g.pn->Counting());
    EXPECT_EQ(g.count->text(), Busy);
    SaveShot(&g.host, "grid_counting");

    // The grid fetches on its own attachment while the count runs on another.
    const int fetched = g.pn->RowCount();
    g.pn->Grid()->scrollToBottom();
    QApplication::processEvents();
    g.pn->Grid()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(g.pn->RowCount(), fetched);

    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    EXPECT_EQ(g.count->text(), QStringLiteral("Кол-во: %1").arg(total));
    EXPECT_EQ(g.pn->Count(), Variant(total));
    EXPECT_EQ(dialogs.shown.size(), 0);

    // With a filter whose value is a parameter (the quote would break a value pasted into the text).
    g.Filter(QStringLiteral("O'Brien"));
    EXPECT_EQ(g.count->text(), Idle);
    g.Click();
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    EXPECT_EQ(g.count->text(), QStringLiteral("Кол-во: %1").arg(quoted));

    // A record saved by a card of the grid is counted on from there.
    db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (gen_id(CLIENT_ID, 1), 'New O''Brien')"));
    g.pn->CrdChange(db.Sel(QStringLiteral("select max(CLIENT_ID) from CLIENT")).toInt(), true);
    EXPECT_EQ(g.count->text(), QStringLiteral("Кол-во: %1").arg(quoted + 1));
    SaveShot(&g.host, "grid_counted");
}

TEST_F(PnTblCountTest, ASecondClickCancelsTheCountAndLeavesNoFigure)
{
    Grid g;
    g.Click();
    ASSERT_TRUE(g.pn->Counting());
    g.Click();
    EXPECT_FALSE(g.pn->Counting());
    EXPECT_EQ(g.count->text(), Idle);
    Settle();
    EXPECT_EQ(g.count->text(), Idle);
    EXPECT_TRUE(g.pn->Count().isNull());
    EXPECT_EQ(DB().Database().attachedUsers().size(), baseAttachments);

    // Counting again works as the first time.
    g.Click();
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    EXPECT_EQ(g.count->text(), QStringLiteral("Кол-во: %1").arg(total));
}

TEST_F(PnTblCountTest, ACountNeverLandsOnAClosedRefilteredOrDestroyedGrid)
{
    struct Case
    {
        const char *name;
        std::function<void(Grid &)> change;
    };
    const std::vector<Case> cases = {
        {"closed", [](Grid &g) { g.pn->Close(); }},
        {"refreshed", [](Grid &g) { g.pn->Reopen(); }},
        {"filtered", [](Grid &g) { g.Filter(QStringLiteral("O'Brien")); }},
        {"filter reset", [](Grid &g) { g.pn->ResetFltr(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        g.Click();
        ASSERT_TRUE(g.pn->Counting());
        c.change(g);
        EXPECT_FALSE(g.pn->Counting());
        EXPECT_EQ(g.count->text(), Idle);
        Settle();
        EXPECT_EQ(g.count->text(), Idle);
        EXPECT_TRUE(g.pn->Count().isNull());
    }

    // The window goes while its grid counts: the worker is stopped and joined, its attachment closed.
    {
        Grid g;
        g.Click();
        ASSERT_TRUE(g.pn->Counting());
        QPointer<TPnTbl> pn = g.pn;
        delete g.pn;
        EXPECT_TRUE(pn.isNull());
        EXPECT_EQ(TRowCounter::LiveWorkers(), 0);
    }
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(DB().Database().attachedUsers().size(), baseAttachments);
    EXPECT_EQ(dialogs.shown.size(), 0);
}
