/*
 * Tests the detail book that shows an object's child tables as tabbed grids, the data window made
 * through the MDI factory, and the TFmSelVal selection dialog. Each test gets a fresh UserObjects
 * database and captured dialogs from the fixture. Because Execute runs the dialog's own event loop
 * and blocks, the dialog tests queue their clicks and keys with zero-delay single-shot timers,
 * which fire inside that loop.
 */
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/SQL.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinDetBk.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Looks up a catalog object by its table name through ObjList.
TObj *obj(const char *table)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table));
}

struct DetailTest : ::testing::Test
{
    UserObjects db;
    ScriptedDialogs dialogs;
};

} // namespace

// With no links, Init creates no page control and no child widgets, and Open does nothing.
TEST_F(DetailTest, ABookWithoutLinksCreatesNothing)
{
    QWidget host;
    // The group object has no detail book at all.
    TWinDetBk bk(&host, &host);
    bk.Init(obj("GOODGRP"), DB().CurrentUserId);
    EXPECT_FALSE(bk.HasLinks());
    EXPECT_EQ(bk.PageCon(), nullptr);
    EXPECT_EQ(bk.Count(), 0);
    EXPECT_TRUE(host.findChildren<QWidget *>().isEmpty());
    bk.Open(); // nothing to open
}

TEST_F(DetailTest, ChildGridsShowTheRowsOfTheParentAndKeepWidthsUntilSaved)
{
    QWidget host;
    host.resize(700, 300);
    TWinDetBk bk(&host, &host);
    int afterChange = 0;
    bk.OnAfterChange = [&](TWinDet *) { ++afterChange; };
    bk.Init(obj("CLIENT"), DB().CurrentUserId);
    ASSERT_TRUE(bk.HasLinks());
    ASSERT_NE(bk.pc(), nullptr);
    EXPECT_EQ(bk.pc()->Count(), bk.Count());
    host.show();
    // The parent id must be set before Open because it filters the child grid. GotoEnd fetches
    // every row so that RowCount can equal the SQL count.
    bk.SetParentId(1);
    bk.Open();
    auto *det = dynamic_cast<TWinDetTbl *>(bk.Items(0));
    ASSERT_NE(det, nullptr);
    TPnTbl *pn = det->PnTbl();
    pn->GotoEnd();
    // Client 1 has two orders.
    EXPECT_EQ(pn->RowCount(), db.Sel(QStringLiteral("select count(*) from ORD where CLIENT_ID = 1")).toInt());
    EXPECT_EQ(pn->ParentId(), Variant(qint64(1)));

    const QString stored = QStringLiteral("select count(*) from TBLITUSR where USR_ID = %1").arg(DB().CurrentUserId);
    const Variant before = db.Sel(stored);
    // A changed column width survives Close and a reopen for another parent while staying in
    // memory. Only SaveUserColumns writes rows to TBLITUSR. Neither opening nor switching parents
    // fires OnAfterChange.
    pn->Grid()->header()->resizeSection(0, 211);
    bk.Close();
    bk.SetParentId(2);
    bk.Open();
    EXPECT_EQ(db.Sel(stored), before) << "not stored before the card closes";
    bk.SaveUserColumns();
    EXPECT_GT(db.Sel(stored).toInt(), before.toInt());
    EXPECT_EQ(afterChange, 0);
}

TEST_F(DetailTest, DataWindowOpensTheGridOfItsObject)
{
    // The data window type must be registered before MDIFactory can return a factory for it.
    RegisterMDIData();
    TMDIFactory make = MDIFactory(TMDIType::mtData);
    ASSERT_TRUE(bool(make));
    std::unique_ptr<TMDI> w(make(obj("GOODS")));
    auto *data = qobject_cast<TMDIData *>(w.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->windowTitle(), obj("GOODS")->Name2());
    EXPECT_EQ(data->MDIType, TMDIType::mtData);
    EXPECT_EQ(data->Obj, obj("GOODS"));
    EXPECT_TRUE(data->PnGrpTbl()->PnTbl()->IsOpen());
    EXPECT_NE(data->PnGrpTbl()->PnTreeGrp(), nullptr);
    data->resize(900, 360);
    data->show();
    data->PnGrpTbl()->PnTbl()->GotoEnd();
    EXPECT_EQ(data->PnGrpTbl()->PnTbl()->RowCount(), db.Sel(QStringLiteral("select count(*) from GOODS")).toInt());
    SaveShot(data, "data_window_goods");
}

TEST_F(DetailTest, SelectionDialogReturnsTheFocusedKeyOnOkAndOnDoubleClick)
{
    {
        TFmSelVal dlg;
        dlg.Init(obj("CLIENT"), nullptr, QString(), QString());
        EXPECT_EQ(dlg.windowTitle(), obj("CLIENT")->Name());
        // A preset Value places the grid on key 2 when the dialog opens. After Down and OK the
        // dialog returns a different, non-Null key.
        dlg.Value = qint64(2);
        Variant shownFirst;
        QTimer::singleShot(0, [&] {
            TPnTbl *pn = dlg.PnGrpTbl()->PnTbl();
            shownFirst = pn->RecId();
            QTest::keyClick(pn->Grid(), Qt::Key_Down);
            SaveShot(&dlg, "selection_dialog");
            QTest::mouseClick(dlg.PnBotBtns()->GetButton(TBotBtnType::bbtOk), Qt::LeftButton);
        });
        Variant expected;
        ASSERT_TRUE(dlg.Execute(nullptr));
        EXPECT_EQ(shownFirst, Variant(qint64(2)));
        EXPECT_FALSE(dlg.Value.isNull());
        EXPECT_NE(dlg.Value, Variant(qint64(2)));
    }
    {
        TFmSelVal dlg;
        dlg.Init(obj("CLIENT"), nullptr, QString(), QStringLiteral("Выбор клиента"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор клиента"));
        Variant second;
        QTimer::singleShot(0, [&] {
            TPnTbl *pn = dlg.PnGrpTbl()->PnTbl();
            // The key column index comes from the grid's select SQL, so the expected key is read
            // from model row 1. The double-click then returns that row's key.
            const int pk = pn->SelectSQL().PKSQLFldIndex();
            second = pn->Model()->Value(1, pk);
            QTreeView *grid = pn->Grid();
            const QPoint at = grid->visualRect(pn->Model()->index(1, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        });
        ASSERT_TRUE(dlg.Execute(nullptr));
        EXPECT_EQ(dlg.Value, second);
    }
    {
        TFmSelVal dlg;
        dlg.Init(obj("CLIENT"), nullptr, QString(), QString());
        dlg.Value = qint64(3);
        // Escape makes Execute return false and leaves the preset Value untouched.
        QTimer::singleShot(0, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
        EXPECT_FALSE(dlg.Execute(nullptr));
        EXPECT_EQ(dlg.Value, Variant(qint64(3)));
    }
}
