/*
 * Exercises the table panel and the grouped panel that pairs it with a group tree, against a test
 * database and scripted message boxes. Each test builds a panel through the same steps as Grid:
 * InitByUser on a catalog object, show the host, Open with an optional selected record id, then
 * process events so the view lays out and asks for rows. The fixture's dialogs records every
 * message shown in shown and answers from answers, which lets tests check questions and refusals
 * without a user. Rows are read back through keys, which returns the primary key of each row the
 * panel has fetched so far.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/engine/SQL.h"
#include "client/engine/Tbl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTreeGrp.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The catalog object of that table, as the object list finds it by table name.
TObj *obj(const char *table)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table));
}

// Reads only the rows already fetched, so a caller that needs every row calls GotoEnd first; the
// key column is the statement's primary key field index.
QList<qint64> keys(TPnTbl &pn)
{
    QList<qint64> r;
    const int pk = pn.SelectSQL().PKSQLFldIndex();
    for (int i = 0; i < pn.RowCount(); ++i)
        r << pn.Model()->Value(i, pk).toInt();
    return r;
}

// Gives -1 when the view has no current index, so a grid with nothing focused is not mistaken for
// one focused on row 0.
int focusedRow(TPnTbl &pn)
{
    return pn.Grid()->currentIndex().isValid() ? pn.Grid()->currentIndex().row() : -1;
}

// Null when the tool bar has no action of that type or its widget is not a QToolButton; callers
// assert on that before use.
QToolButton *button(TPnTbl &pn, TBtnType type)
{
    TMyToolBtn *b = pn.MyToolBar()->GetByBtnType(type);
    return b ? qobject_cast<QToolButton *>(pn.MyToolBar()->widgetForAction(b)) : nullptr;
}

// A shown host with a grid of one object, opened.
struct Grid
{
    // InitByUser must come before Open; the panel is a child of host, so it is destroyed with the
    // Grid and needs no delete of its own.
    explicit Grid(const char *table, const Variant &selId = Variant::null())
    {
        host.resize(700, 400);
        pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(obj(table), nullptr, DB().CurrentUserId);
        host.show();
        pn->Open(selId);
        QApplication::processEvents();
    }
    QWidget host;
    TPnTbl *pn;
};

struct PnTblTest : ::testing::Test
{
    UserObjects db;
    ScriptedDialogs dialogs;
};

} // namespace

// The record asked for on Open is put first and focused even though the statement's natural order
// puts it last, and fetching the rest must not show it a second time.
TEST_F(PnTblTest, SelectedRecordStandsFirstAndIsNotFetchedTwice)
{
    QList<qint64> natural;
    {
        Grid g("CLIENT");
        g.pn->GotoEnd();
        natural = keys(*g.pn);
    }
    ASSERT_GE(natural.size(), 3);
    // The last key is the one the natural fetch reaches last; a duplicate would show as a count of
    // 2 and a size one above natural.
    const qint64 sel = natural.last();
    Grid g("CLIENT", sel);
    EXPECT_EQ(keys(*g.pn).first(), sel);
    EXPECT_EQ(focusedRow(*g.pn), 0);
    EXPECT_EQ(g.pn->RecId(), Variant(sel));
    g.pn->GotoEnd();
    const QList<qint64> shown = keys(*g.pn);
    EXPECT_EQ(shown.count(sel), 1);
    EXPECT_EQ(shown.size(), natural.size());
}

// With fetch-all set, every row comes at once in statement order and the selected record is
// focused where it stands instead of being moved to the top.
TEST_F(PnTblTest, FetchAllFocusesTheSelectedRowWhereItStands)
{
    TObj *clients = obj("CLIENT");
    // The flag is on the shared catalog object, so it is switched back off at the end for the
    // tests that follow.
    clients->SetFetchAll(true);
    QList<qint64> natural;
    {
        Grid g("CLIENT");
        natural = keys(*g.pn);
    }
    ASSERT_GE(natural.size(), 3);
    // Row 1 is chosen so that the expected focus differs from row 0, which is where a selected
    // record lands without fetch-all.
    Grid g("CLIENT", natural[1]);
    EXPECT_EQ(keys(*g.pn), natural); // everything fetched at once, in the statement's order
    EXPECT_EQ(focusedRow(*g.pn), 1);
    EXPECT_EQ(g.pn->RecId(), Variant(natural[1]));
    clients->SetFetchAll(false);
}

TEST_F(PnTblTest, HeaderClickOnADateColumnSortsDescendingFirstThenAscending)
{
    Grid g("ORD");
    // Keeps the last date column found in the model.
    int col = -1;
    for (int i = 0; i < g.pn->Model()->columnCount(); ++i)
        if (g.pn->Model()->Column(i)->Fld() && g.pn->Model()->Column(i)->Fld()->FldType() == ftDate)
            col = i;
    ASSERT_GE(col, 0);
    TFld *date = db.Catalog().GetObjByTable(QStringLiteral("ORD"))->GetFldByField(QStringLiteral("ORD_DATE"));
    // Fetches every row first, then reads each order date as a number so the two orders can be
    // compared.
    auto dates = [&] {
        QList<double> r;
        g.pn->GotoEnd();
        for (int i = 0; i < g.pn->RowCount(); ++i)
            r << g.pn->GetDataByIndexFld(i, date).toDateTime();
        return r;
    };
    QHeaderView *header = g.pn->Grid()->header();
    auto click = [&] {
        // Clicks 5 pixels inside the left edge of the date section, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
        QApplication::processEvents();
    };
    click();
    EXPECT_EQ(g.pn->SortTblIt(), g.pn->Model()->Column(col));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QList<double> d = dates();
    ASSERT_GE(d.size(), 2);
    // Sorted over the reversed range means non-increasing; the strict first-greater-than-last
    // check rules out a list of equal dates passing.
    EXPECT_TRUE(std::is_sorted(d.rbegin(), d.rend())) << "descending";
    EXPECT_GT(d.first(), d.last());
    click();
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    d = dates();
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    EXPECT_LT(d.first(), d.last());
}

TEST_F(PnTblTest, DeletingAReferencedRecordNamesTheReferencingObject)
{
    // Client 1 has orders.
    Grid g("CLIENT", qint64(1));
    g.pn->SetFocus();
    QTest::keyClick(g.pn->Grid(), Qt::Key_Delete);
    // Two messages are expected: the confirmation, then the refusal naming the orders object.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Удалить запись?"));
    EXPECT_TRUE(dialogs.shown[1].message.startsWith(
        QStringLiteral("Данную запись нельзя удалить, т.к. она используется в объекте \"%1\".")
            .arg(obj("ORD")->Name())))
        << dialogs.shown[1].message.toStdString();
    EXPECT_EQ(g.pn->RecId(), Variant(qint64(1)));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from CLIENT where CLIENT_ID = 1")), Variant(qint64(1)));
    // The failed delete must leave no transaction open.
    EXPECT_FALSE(DB().ActiveTransaction());

    // A client without orders goes, and the next row takes the focus.
    db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (100, 'Временный')"));
    // Reopening on 100 fetches the new row and focuses it, so Delete acts on it; after the delete,
    // focus is expected on row 0 and the count drops by one.
    g.pn->Close();
    g.pn->Open(qint64(100));
    g.pn->ShowCount();
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    const int before = g.pn->Count().toInt();
    dialogs.shown.clear();
    QTest::keyClick(g.pn->Grid(), Qt::Key_Delete);
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from CLIENT where CLIENT_ID = 100")), Variant(qint64(0)));
    EXPECT_FALSE(keys(*g.pn).contains(100));
    EXPECT_EQ(focusedRow(*g.pn), 0);
    EXPECT_EQ(g.pn->Count(), Variant(before - 1));

    // Answering No leaves the row.
    dialogs.answers = {mrNo};
    // With No answered, the focused record must stay the same.
    const Variant focused = g.pn->RecId();
    QTest::keyClick(g.pn->Grid(), Qt::Key_Delete);
    EXPECT_EQ(g.pn->RecId(), focused);
}

TEST_F(PnTblTest, CountButtonShowsTheNumberAfterItIsPressedAndFollowsAddedRows)
{
    Grid g("CLIENT");
    QToolButton *count = button(*g.pn, TBtnType::btCount);
    ASSERT_NE(count, nullptr);
    // Before it is pressed the count button carries no number.
    EXPECT_EQ(count->text(), QStringLiteral("Кол-во"));
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    const qint64 n = db.Sel(QStringLiteral("select count(*) from CLIENT")).toInt();
    EXPECT_EQ(count->text(), QStringLiteral("Кол-во: %1").arg(n));

    // A record saved by a card of this grid comes in at the top, focused, and is counted.
    db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (101, 'Новый')"));
    // Tells the grid that a card saved record 101 as new; the test expects the count to grow by
    // one and the record to take the focus.
    g.pn->CrdChange(101, true);
    EXPECT_EQ(count->text(), QStringLiteral("Кол-во: %1").arg(n + 1));
    EXPECT_EQ(g.pn->RecId(), Variant(qint64(101)));

    g.pn->SetFocus();
    // F5 refreshes: the count goes back to the bare label while the statement stays open.
    QTest::keyClick(g.pn->Grid(), Qt::Key_F5);
    EXPECT_EQ(count->text(), QStringLiteral("Кол-во"));
    EXPECT_TRUE(g.pn->IsOpen());
}

TEST_F(PnTblTest, ButtonsFollowTheOpenStatementAndTheFocusedRow)
{
    Grid g("CLIENT");
    auto enabled = [&](TBtnType t) { return g.pn->MyToolBar()->GetByBtnType(t)->isEnabled(); };
    // With no focused row, only Add is enabled; Down focuses a row and Edit and Delete follow.
    g.pn->DeselectedRow();
    EXPECT_TRUE(enabled(TBtnType::btAdd));
    EXPECT_FALSE(enabled(TBtnType::btEdit));
    EXPECT_FALSE(enabled(TBtnType::btDel));
    QTest::keyClick(g.pn->Grid(), Qt::Key_Down);
    EXPECT_TRUE(enabled(TBtnType::btEdit));
    EXPECT_TRUE(enabled(TBtnType::btDel));
    // Close disables Add and Count; EnableAddBtn brings back Add alone, and DisableAddEditDel
    // takes it away again.
    g.pn->Close();
    EXPECT_FALSE(enabled(TBtnType::btAdd));
    EXPECT_FALSE(enabled(TBtnType::btCount));
    g.pn->EnableAddBtn();
    EXPECT_TRUE(enabled(TBtnType::btAdd));
    g.pn->DisableAddEditDel();
    EXPECT_FALSE(enabled(TBtnType::btAdd));
}

TEST_F(PnTblTest, BooleanCellsShowPicturesAndNoText)
{
    // USR has Boolean columns in its catalog view.
    Grid g("OBJ");
    int col = -1;
    for (int i = 0; i < g.pn->Model()->columnCount(); ++i)
        if (g.pn->Model()->Column(i)->Fld() && g.pn->Model()->Column(i)->Fld()->FldType() == ftBool)
            col = i;
    // Skips rather than fails when the catalog view of OBJ has no Boolean column.
    if (col < 0)
        GTEST_SKIP() << "the view of OBJ has no Boolean column";
    const QModelIndex idx = g.pn->Model()->index(0, col);
    EXPECT_EQ(idx.data(Qt::DisplayRole).toString(), QString());
    EXPECT_FALSE(idx.data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(PnTblTest, RowsAreFetchedAsTheGridScrolls)
{
    // Inserts 2000 clients with ids 1000 to 2999 in one execute block and commits before the grid
    // opens.
    DB().StartTransaction();
    {
        auto q = DB().CreateIBSQLC();
        // The block's :i refers to its own local variable, so the statement is not checked for
        // parameters.
        q->setParamCheck(false);
        q->setSQL(QStringLiteral("execute block as declare i int = 0; begin while (i < 2000) do begin "
                                 "insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (1000 + :i, 'К' || :i); "
                                 "i = i + 1; end end"));
        q->execQuery();
    }
    DB().CommitTransaction();
    Grid g("CLIENT");
    const int first = g.pn->RowCount();
    // The first fetch stays under 500 rows; scrolling to the bottom fetches more but under 1000,
    // and GotoEnd brings the total to the table's count.
    EXPECT_LT(first, 500) << "only what the view asked for";
    EXPECT_GT(first, 0);
    QScrollBar *bar = g.pn->Grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_GT(g.pn->RowCount(), first);
    EXPECT_LT(g.pn->RowCount(), 1000);
    g.pn->GotoEnd();
    EXPECT_EQ(g.pn->RowCount(), db.Sel(QStringLiteral("select count(*) from CLIENT")).toInt());
}

TEST_F(PnTblTest, DraggingARowOntoAnotherGroupMovesItOutOfTheGrid)
{
    QWidget host;
    host.resize(800, 400);
    // The grouped panel is owned by host.
    auto *pg = new TPnGrpTbl(&host);
    SetAlign(pg, TAlign::alClient);
    pg->InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    host.show();
    pg->Open(Variant::null());
    ASSERT_NE(pg->PnTreeGrp(), nullptr);
    // "Канцелярия" (4) holds goods 3 and 4.
    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(4)));
    QApplication::processEvents();
    TPnTbl *pn = pg->PnTbl();
    const QList<qint64> inGroup = keys(*pn);
    EXPECT_EQ(QSet<qint64>(inGroup.begin(), inGroup.end()), (QSet<qint64>{3, 4}));
    // Home focuses the first row of the group; its key is the one dragged.
    QTest::keyClick(pn->Grid(), Qt::Key_Home);
    const qint64 moved = pn->RecId().toInt();

    // Drop onto "Мебель" (5).
    TVT *tree = pg->PnTreeGrp()->vt();
    tree->expandAll();
    QModelIndex target;
    // Walks every row of the tree model recursively and keeps the last node named "Мебель";
    // expandAll above makes that node visible so visualRect gives a real point.
    std::function<void(const QModelIndex &)> find = [&](const QModelIndex &parent) {
        for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
            const QModelIndex i = tree->model()->index(r, 0, parent);
            if (i.data().toString() == QStringLiteral("Мебель"))
                target = i;
            find(i);
        }
    };
    find(QModelIndex());
    ASSERT_TRUE(target.isValid());
    // The mime data comes from the grid's own model for its focused cell, held in a unique_ptr
    // because the caller owns what mimeData returns.
    std::unique_ptr<QMimeData> mime(pn->Model()->mimeData({pn->Grid()->currentIndex()}));
    const QPoint at = tree->visualRect(target).center();
    // Enter, move and drop events are sent straight to the tree's viewport, with no real drag; the
    // move must be accepted before the drop counts.
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);

    // The moved good leaves the grid, one row stays, and its group in the database becomes 5.
    EXPECT_FALSE(keys(*pn).contains(moved));
    EXPECT_EQ(pn->RowCount(), 1);
    EXPECT_EQ(db.Sel(QStringLiteral("select GOODGRP_ID from GOODS where GOODS_ID = %1").arg(moved)),
              Variant(qint64(5)));

    // Data from another grid is refused.
    TPnTbl other(&host);
    // A second panel of the same object yields mime data the tree must refuse.
    other.InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    std::unique_ptr<QMimeData> foreign(other.Model()->mimeData({}));
    QDragMoveEvent refused(at, Qt::MoveAction, foreign.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(PnTblTest, DeletingAGroupReleasesTheRowsOfItsSubtree)
{
    QWidget host;
    // Neither shown nor aligned, since this test reads rows and answers dialogs only.
    auto *pg = new TPnGrpTbl(&host);
    pg->InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    pg->Open(Variant::null());
    TPnTbl *pn = pg->PnTbl();
    auto shown = [&] {
        pn->GotoEnd();
        const QList<qint64> k = keys(*pn);
        return QSet<qint64>(k.begin(), k.end());
    };
    // The grid opens on the root, which shows every row.
    EXPECT_EQ(pg->PnTreeGrp()->RecId(), Variant(qint64(1)));
    EXPECT_EQ(shown(), (QSet<qint64>{1, 2, 3, 4, 5}));

    // "Электроника" (2) holds good 2 and, in "Ноутбуки" (3), good 1: the question says they lose their group.
    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(2)));
    // Group 2 itself shows good 2 only, yet deleting it also releases good 1 from its subgroup 3,
    // hence the count of 2 in the question.
    EXPECT_EQ(shown(), (QSet<qint64>{2}));
    dialogs.answers = {mrYes};
    pg->PnTreeGrp()->DeleteGrp();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message,
              QStringLiteral("Удалить группу?\r\nЗаписей, которые останутся без группы: 2."));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from GOODS where GOODGRP_ID is null")), Variant(qint64(2)));
    // Both the group and its subgroup are gone.
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from GOODGRP where GOODGRP_ID in (2, 3)")), Variant(qint64(0)));

    // The released goods are found under the root; a grid opened on one of them focuses the root.
    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(1)));
    EXPECT_EQ(shown(), (QSet<qint64>{1, 2, 3, 4, 5}));
    // Focuses group 4, then opens on good 1, which now has no group; the tree is expected back on
    // the root and the grid on good 1.
    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(4)));
    pg->Open(qint64(1));
    EXPECT_EQ(pg->PnTreeGrp()->RecId(), Variant(qint64(1)));
    EXPECT_EQ(pn->RecId(), Variant(qint64(1)));

    // A group without rows is deleted with the plain question.
    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(5)));
    // Moving group 5's goods away leaves it empty, so the question carries no count; No keeps the
    // group.
    db.Exec(QStringLiteral("update GOODS set GOODGRP_ID = 4 where GOODGRP_ID = 5"));
    dialogs.answers = {mrNo};
    pg->PnTreeGrp()->DeleteGrp();
    EXPECT_EQ(dialogs.shown.last().message, QStringLiteral("Удалить группу?"));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from GOODGRP where GOODGRP_ID = 5")), Variant(qint64(1)));
}

TEST_F(PnTblTest, GroupsAreNamedInTheOneLineInputCard)
{
    QWidget host;
    host.resize(800, 400);
    auto *pg = new TPnGrpTbl(&host);
    SetAlign(pg, TAlign::alClient);
    pg->InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    host.show();
    pg->Open(Variant::null());
    TPnTreeGrp *tree = pg->PnTreeGrp();
    ASSERT_TRUE(tree->SetFocusRecId(qint64(4)));
    // Sets up the handler before the call that opens the dialog: it checks the title, replaces the
    // edit's text, saves a screenshot, then presses the key.
    auto answer = [](const QString &ACaption, const char *AText, Qt::Key AKey) {
        OnNextModal([=](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), ACaption);
            // The dialog's one edit box (offscreen the dialog need not hold the application's focus).
            auto *edit = w->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(AText));
            SaveShot(w, "grid_group_name");
            QTest::keyClick(edit, AKey);
        });
    };
    const QString nameOf = QStringLiteral("select GOODGRP_NAME from GOODGRP where GOODGRP_ID = %1");

    answer(QStringLiteral("Добавление группы"), "Pens", Qt::Key_Return);
    // The added group takes the tree's focus, so its id differs from group 4's.
    tree->AddGrp();
    const Variant added = tree->RecId();
    ASSERT_FALSE(added.isEmpty());
    EXPECT_NE(added, Variant(qint64(4)));
    EXPECT_EQ(db.Sel(nameOf.arg(added.toInt())), Variant(QStringLiteral("Pens")));

    answer(QStringLiteral("Изменение группы"), "Pencils", Qt::Key_Return);
    tree->EditGrp();
    EXPECT_EQ(db.Sel(nameOf.arg(added.toInt())), Variant(QStringLiteral("Pencils")));
    EXPECT_EQ(tree->vt()->currentIndex().data().toString(), QStringLiteral("Pencils"));

    // Escape leaves the name as it was.
    answer(QStringLiteral("Изменение группы"), "Ink", Qt::Key_Escape);
    tree->EditGrp();
    EXPECT_EQ(db.Sel(nameOf.arg(added.toInt())), Variant(QStringLiteral("Pencils")));
}

TEST_F(PnTblTest, ColumnsAreOrderedByViewPositionsWhenOnlyOneHasAUserRow)
{
    // Field names in visual order, mapping each visual position to its logical column.
    auto order = [](TPnTbl &pn) {
        QStringList r;
        for (int v = 0; v < pn.Model()->columnCount(); ++v)
            r << pn.Model()->Column(pn.Grid()->header()->logicalIndex(v))->Fld()->Field();
        return r;
    };
    QStringList viewOrder;
    qint64 lastItem = 0;
    {
        Grid g("GOODS");
        viewOrder = order(*g.pn);
        ASSERT_GE(viewOrder.size(), 2);
        // The catalog item id of the column shown last.
        lastItem = g.pn->Model()->Column(g.pn->Grid()->header()->logicalIndex(viewOrder.size() - 1))->Id().toInt();
    }
    // The last column alone gets a user row that would put it first, with its own width.
    db.Exec(QStringLiteral("insert into TBLITUSR (TBLITUSR_ID, TBLIT_ID, USR_ID, TBLITUSR_WIDTH, TBLITUSR_POS) values (next value for TBLITUSR_ID, %1, %2, 77, -5)")
                .arg(lastItem)
                .arg(DB().CurrentUserId));
    // The user row's position -5 alone does not reorder the columns, but its width of 77 is
    // applied.
    Grid g("GOODS");
    EXPECT_EQ(order(*g.pn), viewOrder);
    const int lastLogical = g.pn->Grid()->header()->logicalIndex(viewOrder.size() - 1);
    EXPECT_EQ(g.pn->Grid()->header()->sectionSize(lastLogical), 77);
}

TEST_F(PnTblTest, SavingUserColumnsStoresMovedAndResizedColumnsForTheUser)
{
    const QString countSql = QStringLiteral("select count(*) from TBLITUSR where USR_ID = %1").arg(DB().CurrentUserId);
    const qint64 before = db.Sel(countSql).toInt();
    QStringList moved;
    {
        Grid g("CLIENT");
        // Nothing moved or resized, so nothing is stored.
        g.pn->SaveUserColumns(); // nothing changed: nothing stored
        EXPECT_EQ(db.Sel(countSql).toInt(), before);
        QHeaderView *h = g.pn->Grid()->header();
        // Moves the first visual section to the end, then widens the column now shown first to
        // 133.
        h->moveSection(0, h->count() - 1);
        h->resizeSection(h->logicalIndex(0), 133);
        for (int v = 0; v < h->count(); ++v)
            moved << g.pn->Model()->Column(h->logicalIndex(v))->Fld()->Field();
        g.pn->SaveUserColumns();
        EXPECT_GT(db.Sel(countSql).toInt(), before);

    }
    // A fresh grid reads the stored order and width back.
    Grid g("CLIENT");
    QHeaderView *h = g.pn->Grid()->header();
    QStringList order;
    for (int v = 0; v < h->count(); ++v)
        order << g.pn->Model()->Column(h->logicalIndex(v))->Fld()->Field();
    EXPECT_EQ(order, moved);
    EXPECT_EQ(h->sectionSize(h->logicalIndex(0)), 133);
}

TEST_F(PnTblTest, SavingUserColumnsDuringAnImportLeavesTheImportsTransactionAlone)
{
    const QString countSql = QStringLiteral("select count(*) from TBLITUSR where USR_ID = %1").arg(DB().CurrentUserId);
    const qint64 before = db.Sel(countSql).toInt();
    Grid g("CLIENT");
    // Another window's import holds the connection's change transaction with a row not yet committed.
    DB().StartTransaction();
    // The inserted row stays uncommitted while the columns are saved.
    DB().InsRow(QStringLiteral("CLIENT"), {QStringLiteral("CLIENT_NAME")}, {QStringLiteral("ООО «Импорт идет»")});
    QHeaderView *h = g.pn->Grid()->header();
    h->moveSection(0, h->count() - 1);
    g.pn->SaveUserColumns();
    // Saving must neither commit nor roll back the open transaction; the commit after it shows the
    // import's row survived.
    ASSERT_TRUE(DB().ActiveTransaction());
    DB().CommitTransaction();
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from CLIENT where CLIENT_NAME = 'ООО «Импорт идет»'")),
              Variant(qint64(1)));
    EXPECT_GT(db.Sel(countSql).toInt(), before);
}

TEST_F(PnTblTest, ParentLinksOfThePopupMenuAndOpeningAnUnlinkedParent)
{
    Grid g("GOODS", qint64(1));
    ASSERT_NE(g.pn->PopupMenu(), nullptr);
    QStringList items;
    for (QAction *a : g.pn->PopupMenu()->actions())
        items << a->text();
    TObj *grp = obj("GOODGRP");
    // The popup menu offers a link to the parent object, its text starting with that object's
    // name.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const QString &s) { return s.startsWith(grp->Name()); }))
        << items.join(QStringLiteral(", ")).toStdString();
    // Unlinking good 1 from its group makes OpenParent throw an ExceptionPos with the message
    // checked below.
    db.Exec(QStringLiteral("update GOODS set GOODGRP_ID = null where GOODS_ID = 1"));
    try {
        g.pn->OpenParent(obj("GOODS")->GetObjTreeLink());
        // Reached only when no exception was thrown.
        FAIL() << "no error";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Эта запись не привязана к объекту \"%1\"").arg(grp->Name()));
    }
}

TEST_F(PnTblTest, DataGridScreenshot)
{
    QWidget host;
    host.resize(900, 360);
    auto *pg = new TPnGrpTbl(&host);
    SetAlign(pg, TAlign::alClient);
    pg->InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    host.show();
    pg->Open(Variant::null());
    // The tree is expanded so the screenshot shows every group.
    pg->PnTreeGrp()->vt()->expandAll();
    QApplication::processEvents();
    SaveShot(&host, "grid_goods");
    Grid g("ORD", qint64(2));
    SaveShot(&g.host, "grid_orders");
    EXPECT_GT(g.pn->RowCount(), 0);
}
