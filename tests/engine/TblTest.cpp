/*
 * Tests loading and saving table views (TTbl) against the shipped database. It covers which view a
 * user gets by default or by identifier, link views that show a child object, and a round trip of
 * a column tree stored as a nested set in TBLIT. It also covers per-user column widths and
 * positions kept in TBLITUSR, and the error raised when the stored nesting is broken. Each test
 * runs on the fixture's database with user 1 and the ORD object already looked up. Rows a test
 * inserts are committed through inTr before any view is loaded, so the loads see them.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/engine/Tbl.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"

#include <gtest/gtest.h>

namespace {

// Shared setup for the view tests: a fresh shipped database and the ORD object that every view
// here is built on.
class Views : public ::testing::Test
{
protected:
    // The current user and that user's object list are set up before GetObjByTable, so ord points
    // into the loaded list that all later lookups use.
    void SetUp() override
    {
        s.db.CurrentUserId = 1;
        ObjList().LoadUOA(1, Variant::null());
        ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    }
    // Runs f between start and commit; if f throws, the commit is never reached.
    template<typename F>
    void inTr(F &&f)
    {
        s.db.StartTransaction();
        f();
        s.db.CommitTransaction();
    }
    // Returns each stored item of a view as a pair of left and right bounds, ordered by left
    // bound, so a whole nested-set numbering can be compared with one literal list.
    QList<QList<qint64>> tblitRows(qint64 tblId)
    {
        auto q = s.db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select TBLIT_LFT, TBLIT_RGT from TBLIT where TBL_ID = %1 order by TBLIT_LFT").arg(tblId));
        QList<QList<qint64>> out;
        for (q->execQuery(); !q->eof(); q->next())
            out << QList<qint64>{q->field(0).toInt(), q->field(1).toInt()};
        return out;
    }
    ShippedDb s;
    TObj *ord = nullptr;
};

} // namespace

TEST_F(Views, DefaultViewUserChoiceAndSIdOrder)
{
    TTbl def;
    // With no link given, the view is looked up for the object and user 1; the shipped default
    // already has a field-less root with at least one column under it.
    def.LoadByUser(ord, nullptr, 1);
    ASSERT_TRUE(def.Loaded);
    EXPECT_EQ(def.GetObj(), ord);
    ASSERT_TRUE(def.TblTree.Root);
    EXPECT_FALSE(def.TblTree.Root->Fld());
    EXPECT_GT(def.TblTree.Root->TblItList.Count(), 0);

    // Two views with one identifier: the one not for developers comes first; user 1 chooses the second one.
    qint64 dev = 0, plain = 0;
    inTr([&] {
        // The last argument makes InsRow return the new key; both rows share the SId "Mine", and
        // this first one is flagged TBL_DEV.
        dev = s.db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_SID"), QStringLiteral("TBL_DEF"), QStringLiteral("TBL_DEV")},
                          {ord->Id(), QStringLiteral("Mine"), 0, 1}, true);
        plain = s.db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_SID"), QStringLiteral("TBL_DEF"), QStringLiteral("TBL_DEV")},
                            {ord->Id(), QStringLiteral("Mine"), 0, 0}, true);
        // Linking the plain view to user 1 makes it that user's choice, while user 2, with no
        // link, still gets the default view.
        s.db.InsRow(QStringLiteral("TBLUSR"), {QStringLiteral("TBL_ID"), QStringLiteral("USR_ID")}, {plain, 1});
    });
    TTbl bySid;
    bySid.LoadBySId(ord, nullptr, QStringLiteral("Mine"));
    EXPECT_EQ(bySid.Id(), plain);
    // The inserted view has no TBLIT rows, so loading it leaves the tree without a root.
    EXPECT_FALSE(bySid.TblTree.Root); // no columns yet
    TTbl mine;
    mine.LoadByUser(ord, nullptr, 1);
    EXPECT_EQ(mine.Id(), plain);
    TTbl others;
    others.LoadByUser(ord, nullptr, 2);
    EXPECT_EQ(others.Id(), def.Id());
    // An unknown key or identifier fails with a message that names the method and the value
    // searched for.
    EXPECT_EQ(ERROR_TEXT_OF(others.LoadById(999999)), QStringLiteral("TTbl.LoadById: Таблица с кодом \"999999\" не найдена."));
    EXPECT_EQ(ERROR_TEXT_OF(others.LoadBySId(ord, nullptr, QStringLiteral("none"))),
              QStringLiteral("TTbl.LoadBySId: Таблица с идентификатором \"none\" не найдена."));
    (void)dev;
}

TEST_F(Views, LinkViewShowsTheChildObject)
{
    TObj *lines = ObjList().GetObjByTable(QStringLiteral("ORDLINE"));
    TDep *link = ord->ChildList.GetByChiObjTable(QStringLiteral("ORDLINE"));
    ASSERT_NE(link, nullptr);
    TTbl t;
    // Only the link is passed; the view's object is taken from the link's child object, ORDLINE.
    t.LoadByUser(nullptr, link, 1);
    EXPECT_EQ(t.Dep(), link);
    EXPECT_EQ(t.GetObj(), lines);
}

TEST_F(Views, TreeRoundTripCaptionsAndUserData)
{
    TFld *client = ord->GetFldByField(QStringLiteral("CLIENT_ID"));
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TFld *clientName = clients->GetFldByField(QStringLiteral("CLIENT_NAME"));
    TFld *num = ord->GetFldByField(QStringLiteral("ORD_NUM"));

    qint64 tblId = 0;
    inTr([&] {
        tblId = s.db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_DEF")}, {ord->Id(), 0}, true);
    });
    TTblTree tree;
    // The root is built on the object list with no field, and its children become the top-level
    // columns.
    tree.Root = std::make_unique<TTblIt>(ObjList());
    tree.Root->AddChild(num);
    // CLIENT_ID is a step into the client object, and the client's name hangs below it as the
    // shown leaf.
    TTblIt *step = tree.Root->AddChild(client);
    TTblIt *leaf = step->AddChild(clientName);
    // Without a name of its own, a caption joins the step field's name, ">" and the leaf field's
    // name.
    EXPECT_EQ(leaf->Capt(), client->Name() + QStringLiteral(">") + clientName->Name());
    leaf->SetName(QStringLiteral("Покупатель"));
    EXPECT_EQ(leaf->Capt(), QStringLiteral("Покупатель"));
    TFldList path;
    // The path holds the step fields from the root down to the leaf without the leaf's own field,
    // so here it is only CLIENT_ID.
    leaf->GetPath(path);
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ(path[0], client);

    // Depth-first numbering: root 1 and num 2..3; client opens at 4, its leaf takes 5..6, client
    // closes at 7 and the root at 8.
    inTr([&] { SaveTblTree(tree, tblId); });
    EXPECT_EQ(tblitRows(tblId), (QList<QList<qint64>>{{1, 8}, {2, 3}, {4, 7}, {5, 6}}));

    TTbl back;
    back.LoadById(tblId);
    ASSERT_TRUE(back.TblTree.Root);
    ASSERT_EQ(back.TblTree.Root->TblItList.Count(), 2);
    // Index 1 is the client step and its first child is the leaf, in saved order.
    TTblIt *backLeaf = back.TblTree.Root->TblItList[1]->TblItList[0];
    EXPECT_EQ(backLeaf->Fld(), clientName);
    EXPECT_EQ(backLeaf->Capt(), QStringLiteral("Покупатель"));
    // A freshly loaded item has no user row yet, so its user data has a null id.
    EXPECT_TRUE(backLeaf->TblItUsr.Id().isNull());

    // The user's widths: written for shown columns only, then read back with the tree.
    back.TblTree.Root->TblItList[0]->TblItUsr.SetWidth(120);
    backLeaf->TblItUsr.SetWidth(200);
    backLeaf->TblItUsr.SetPos(0);
    // Rows are written for each leaf column but not for the client step, which gives two rows for
    // user 1.
    inTr([&] { SaveTblUsrData(back.TblTree); });
    EXPECT_EQ(s.db.SelVals(QStringLiteral("count(*)"), QStringLiteral("TBLITUSR"), {QStringLiteral("USR_ID")}, {1}), Variant(2));
    TTbl again;
    again.LoadById(tblId);
    TTblIt *againLeaf = again.TblTree.Root->TblItList[1]->TblItList[0];
    EXPECT_EQ(againLeaf->TblItUsr.Width(), Variant(200));
    // After reload the item carries its stored row id, which lets the next save update that row.
    EXPECT_FALSE(againLeaf->TblItUsr.Id().isNull());
    againLeaf->TblItUsr.SetWidth(250); // an existing row is updated, not duplicated
    inTr([&] { SaveTblUsrData(again.TblTree); });
    EXPECT_EQ(s.db.SelVals(QStringLiteral("count(*)"), QStringLiteral("TBLITUSR"), {QStringLiteral("USR_ID")}, {1}), Variant(2));
    EXPECT_EQ(s.db.SelVals(QStringLiteral("TBLITUSR_WIDTH"), QStringLiteral("TBLITUSR"), {QStringLiteral("TBLITUSR_ID")},
                           {againLeaf->TblItUsr.Id()}), Variant(250));
}

// Moving one column's bounds outside its parent makes the load fail with a message that names the
// view's key.
TEST_F(Views, BrokenColumnTreeNamesTheView)
{
    TTbl def;
    def.LoadByUser(ord, nullptr, 1);
    inTr([&] {
        // The item with left bound 2 is the first column under the root at 1; adding 50 pushes
        // both of its bounds past the root's right bound.
        s.db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_LFT = TBLIT_LFT + 50, TBLIT_RGT = TBLIT_RGT + 50 where TBL_ID = %d and TBLIT_LFT = 2"),
                     {def.Id()}, 1);
    });
    TTbl broken;
    EXPECT_EQ(ERROR_TEXT_OF(broken.LoadById(def.Id())),
              QStringLiteral("Нарушение структуры иерархии таблицы с кодом \"%1\".").arg(def.Id()));
}

TEST_F(Views, UserDataOfForeignKeyColumnsAndRepeatedSaves)
{
    TFld *client = ord->GetFldByField(QStringLiteral("CLIENT_ID"));
    TFld *clientName = ObjList().GetObjByTable(QStringLiteral("CLIENT"))->GetFldByField(QStringLiteral("CLIENT_NAME"));
    TFld *num = ord->GetFldByField(QStringLiteral("ORD_NUM"));
    qint64 tblId = 0;
    inTr([&] {
        tblId = s.db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_DEF")}, {ord->Id(), 0}, true);
    });
    // A foreign key shown as a column of its own, and the same key as the step to the client's name.
    TTblTree tree;
    tree.Root = std::make_unique<TTblIt>(ObjList());
    tree.Root->AddChild(num);
    // The same key is added twice: at index 1 as a shown column, and at index 2 as a step with the
    // client's name below it.
    tree.Root->AddChild(client);
    tree.Root->AddChild(client)->AddChild(clientName);
    inTr([&] { SaveTblTree(tree, tblId); });

    TTbl view;
    view.LoadById(tblId);
    TTblIt *keyLeaf = view.TblTree.Root->TblItList[1];
    TTblIt *step = view.TblTree.Root->TblItList[2];
    ASSERT_EQ(keyLeaf->Fld(), client);
    ASSERT_EQ(keyLeaf->TblItList.Count(), 0);
    keyLeaf->TblItUsr.SetWidth(77);
    keyLeaf->TblItUsr.SetPos(0);
    // Counts the user rows of one item by its key; rowsOf(step) lets the test check that a step
    // item gets none.
    auto rowsOf = [&](TTblIt *item) {
        return s.db.SelVals(QStringLiteral("count(*)"), QStringLiteral("TBLITUSR"), {QStringLiteral("TBLIT_ID")}, {item->Id()});
    };
    auto userRows = [&] {
        return s.db.SelVals(QStringLiteral("count(*)"), QStringLiteral("TBLITUSR"), {QStringLiteral("USR_ID")}, {1});
    };
    // Taken before the save, so the checks count only the rows this save adds.
    const Variant before = userRows();
    inTr([&] { SaveTblUsrData(view.TblTree); });
    EXPECT_EQ(rowsOf(keyLeaf), Variant(1));
    EXPECT_EQ(rowsOf(step), Variant(0));
    EXPECT_EQ(userRows(), Variant(before.toInt() + 3)); // the number, the key and the client's name
    ASSERT_FALSE(keyLeaf->TblItUsr.Id().isEmpty());

    // Saving again in the same session updates the rows just made.
    keyLeaf->TblItUsr.SetWidth(90);
    // The items keep the ids written by the first save, so saving again updates those rows.
    inTr([&] { SaveTblUsrData(view.TblTree); });
    EXPECT_EQ(userRows(), Variant(before.toInt() + 3));
    EXPECT_EQ(s.db.SelVals(QStringLiteral("TBLITUSR_WIDTH"), QStringLiteral("TBLITUSR"), {QStringLiteral("TBLIT_ID")},
                           {keyLeaf->Id()}),
              Variant(90));

    TTbl back;
    back.LoadById(tblId);
    // The changed width and the earlier position are both read back with the tree.
    EXPECT_EQ(back.TblTree.Root->TblItList[1]->TblItUsr.Width(), Variant(90));
    EXPECT_EQ(back.TblTree.Root->TblItList[1]->TblItUsr.Pos(), Variant(0));
}
