// The rights window: the user tree, the three tabs and what each writes, and the failures a save can meet.

#include "client/admin/MDIAcc.h"
#include "client/admin/PnAccData.h"
#include "client/admin/PnAccInt.h"
#include "client/admin/PnAccMenu.h"
#include "client/admin/PnUsr.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/GrpUsrNode.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own EngineDb and ScriptedDialogs, because gtest builds a new fixture per
// test. The messages the code under test shows are collected in dialogs.shown.
class AccWindowTest : public ::testing::Test
{
protected:
    EngineDb e;
    ScriptedDialogs dialogs;

    TObj *obj(const char *table) { return e.Obj(QString::fromLatin1(table)); }
    // Returns the first column of the first row as an integer. Later tests use it to read single
    // ids and flags as well as counts.
    qint64 count(const QString &sql, const QList<Variant> &values = {}) { return e.Value(sql, values).toInt(); }

    // The orders get an owner field (a link to the users marked as row owner), as the configurator makes it.
    void OwnedOrders()
    {
        e.objects.AddLink(QStringLiteral("ORD"), QStringLiteral("OWNER_ID"), QStringLiteral("USR"), false,
                          QStringLiteral("Владелец"), true);
        // Reloads the catalog so that obj("ORD") reflects the added owner field.
        e.Reload();
    }

    // The tool bar item with that caption, inside its submenus too.
    static TMyToolBtn *toolItem(const QList<TMyToolBtn *> &AItems, const QString &ACapt)
    {
        // Searches depth first, so an item is found before anything in its own submenu.
        for (TMyToolBtn *item : AItems) {
            if (item->text() == ACapt)
                return item;
            if (TMyToolBtn *inner = toolItem(item->Items, ACapt))
                return inner;
        }
        return nullptr;
    }

    // Triggers the item of the tree's context menu with that caption, as it is for the focused node.
    static void menuItem(TPnUsr *ATree, const QString &ACapt)
    {
        // FillMenu builds the actions for the node that is focused now, so callers focus a node
        // first.
        QMenu menu;
        ATree->FillMenu(&menu);
        for (QAction *a : menu.actions())
            if (a->text() == ACapt) {
                // A failed ASSERT returns only from this helper; the test goes on and is marked
                // failed.
                ASSERT_TRUE(a->isEnabled()) << ACapt.toStdString();
                a->trigger();
                return;
            }
        // Marks the test failed without stopping it.
        ADD_FAILURE() << "no menu item " << ACapt.toStdString();
    }

    // Key presses carrying the characters of the text (QTest's key clicks take Latin letters only).
    static void typeText(QWidget *AWidget, const QString &AText)
    {
        for (const QChar c : AText) {
            // Key_unknown with the character as the event text makes the edit insert that
            // character, Cyrillic letters included.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(AWidget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(AWidget, &release);
        }
    }

    // Types the text into a control of the card as a person does: the shown text replaced.
    static void type(TFmCrd *AFm, const char *AField, const QString &AText)
    {
        TWinCtrl *w = AFm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(AField));
        ASSERT_TRUE(w && w->Edit()) << AField;
        // Select all followed by Backspace clears whatever the control showed, so the typed text
        // replaces it instead of being appended.
        w->Edit()->selectAll();
        QTest::keyClick(w->Edit(), Qt::Key_Backspace);
        typeText(w->Edit(), AText);
    }

    static void tick(TFmCrd *AFm, const char *AField)
    {
        TWinCtrl *w = AFm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(AField));
        auto *box = w ? qobject_cast<QCheckBox *>(w->WinControl()) : nullptr;
        ASSERT_NE(box, nullptr) << AField;
        // click toggles the box, so a box that is already checked ends up unchecked.
        box->click();
    }

    static void ok(TFmCrd *AFm) { AFm->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click(); }

    static QStringList captions(const QMenu *AMenu)
    {
        QStringList c;
        for (const QAction *a : AMenu->actions())
            c << a->text();
        return c;
    }
};

} // namespace

TEST_F(AccWindowTest, TheUserTreeShowsGroupsInParenthesesBeforeUsersAndLeavesOutHiddenAndUngroupedUsers)
{
    // Sets up one user under the group, one hidden user under it, and one user with no group.
    const qint64 store = e.AddGroup(QStringLiteral("Склад"));
    const qint64 clerk = e.AddUser(QStringLiteral("clerk"), QVariant(store));
    const qint64 hidden = e.AddUser(QStringLiteral("hidden"), QVariant(store));
    e.Exec(QStringLiteral("update USR set USR_HIDE = 1 where USR_ID = :U"), {hidden});
    e.AddUser(QStringLiteral("nogroup"));

    TPnUsr pn(nullptr);
    pn.Init();
    TGrpUsrNode *root = pn.RootGrpUsrItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Capt, QStringLiteral("(Корень)"));
    ASSERT_EQ(root->Count(), 2); // the subgroup first, then the administrator
    EXPECT_EQ(root->Children()[0]->NodeType, TGrpUsrNodeType::guntGrp);
    EXPECT_EQ(root->Children()[0]->Capt, QStringLiteral("(Склад)"));
    EXPECT_EQ(root->Children()[1]->Capt, QStringLiteral("Администратор"));
    ASSERT_EQ(root->Children()[0]->Count(), 1);
    EXPECT_EQ(root->Children()[0]->Children()[0]->Id.toInt(), clerk);
    // A user with USR_HIDE set is not in the tree at all.
    EXPECT_EQ(root->Find(TGrpUsrNodeType::guntUsr, hidden), nullptr);

    // Focusing the group node makes it the tree's current node, with its type and the group's id.
    pn.FocusNode(root->Children()[0]);
    ASSERT_NE(pn.GrpUsrNode(), nullptr);
    EXPECT_EQ(pn.GrpUsrNode()->NodeType, TGrpUsrNodeType::guntGrp);
    EXPECT_EQ(pn.GrpUsrNode()->Id.toInt(), store);
    // The first row of the view is the root itself, shown with its parenthesised caption.
    EXPECT_EQ(pn.vt()->model()->index(0, 0).data().toString(), QStringLiteral("(Корень)"));
}

TEST_F(AccWindowTest, LevelMenusAndTheDetailedLevelWriteAndDeleteOneGroupRow)
{
    OwnedOrders();
    const qint64 store = e.AddGroup(QStringLiteral("Склад"));
    const qint64 clerk = e.AddUser(QStringLiteral("clerk"), QVariant(store));

    TMDIAcc w;
    TPnAccData *pn = w.PnAccData;
    // The user menu and the group menu differ only in their first item: aAsGroup for a user,
    // aNoAcc for a group.
    EXPECT_EQ(captions(pn->pmUsr), QStringList({e.db.AccToName(aAsGroup), e.db.AccToName(aReadTbl),
                                                e.db.AccToName(aReadCrd), e.db.AccToName(aEdit),
                                                e.db.AccToName(aFull)}));
    EXPECT_EQ(captions(pn->pmGrp), QStringList({e.db.AccToName(aNoAcc), e.db.AccToName(aReadTbl),
                                                e.db.AccToName(aReadCrd), e.db.AccToName(aEdit),
                                                e.db.AccToName(aFull)}));

    // Focusing the clerk in the tree sets the data tab's user, and choosing ORD in the object
    // panel sets its object.
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, clerk));
    EXPECT_EQ(pn->UsrId().toInt(), clerk);
    w.PnObjDat->vt()->setCurrentIndex(w.PnObjDat->NodeOf(obj("ORD")));
    ASSERT_EQ(pn->Obj(), obj("ORD"));
    EXPECT_TRUE(pn->Model()->ShowChecks());
    // The owner-detail level can be checked here only because OwnedOrders gave ORD an owner field.
    EXPECT_TRUE(TVTTreeModel::Checkable(pn->OwnDetailNode->index()));

    QStandardItem *grp = pn->GrpUsrItem(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntGrp, store));
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(pn->NodeText(grp->index()), QStringLiteral("(Склад)"));
    // Giving the group a level adds that level's name to the node text and switches owner access
    // to detailed (aDetail).
    pn->SetGrpUsrLevel(grp, aReadTbl);
    EXPECT_EQ(pn->NodeText(grp->index()), QStringLiteral("(Склад): ") + e.db.AccToName(aReadTbl));
    EXPECT_TRUE(TVTTreeModel::Checked(pn->OwnDetailNode->index()));
    EXPECT_EQ(pn->UOA().Own(), aDetail);
    SaveShot(&w, "acc_data_detail");
    // The save writes one UOA row for the clerk and ORD, with OWNACC aDetail, plus one UGA row
    // with the group's level.
    pn->Save();
    const Variant uoa = e.Value(QStringLiteral("select UOA_ID from UOA where USR_ID = :U and OBJ_ID = :O"),
                                {clerk, obj("ORD")->Id()});
    ASSERT_FALSE(uoa.isEmpty());
    EXPECT_EQ(e.db.CodeToAcc(e.Value(QStringLiteral("select OWNACC_ID from UOA where UOA_ID = :U"), {uoa})), aDetail);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UGA where UOA_ID = :U"), {uoa}), 1);
    EXPECT_EQ(e.db.CodeToAcc(e.Value(QStringLiteral("select ACC_ID from UGA where UOA_ID = :U"), {uoa})), aReadTbl);

    // Back to no access: the row goes.
    pn->SetGrpUsrLevel(grp, aNoAcc);
    pn->Save();
    // Setting the level back to aNoAcc deletes the UGA row instead of storing a no-access row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from UGA where UOA_ID = :U"), {uoa}), 0);
}

TEST_F(AccWindowTest, AnObjectWithoutOwnerOrTreeOffersNeitherAndAnotherUserLoadsAfterTheFirstIsSaved)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    const qint64 b = e.AddUser(QStringLiteral("b"), QVariant(1));
    TPnAccData pn(nullptr);
    TPnUsr usr(nullptr);
    usr.Init();
    pn.Init(usr.RootGrpUsrItem());
    // Checks show only once both a user and an object are set.
    EXPECT_FALSE(pn.Model()->ShowChecks()); // neither user nor object yet

    pn.SetUsrId(a);
    pn.SetObj(obj("CLIENT")); // no owner field, not grouped by a tree
    EXPECT_TRUE(pn.Model()->ShowChecks());
    // CLIENT has no owner field, so no owner level is checkable, while the non-owner levels are.
    for (int i = 0; i < pn.OwnNode->rowCount(); ++i)
        EXPECT_FALSE(TVTTreeModel::Checkable(pn.OwnNode->child(i)->index()));
    EXPECT_TRUE(TVTTreeModel::Checkable(pn.LevelNode(pn.NoOwnNode, aEdit)->index()));
    EXPECT_FALSE(TVTTreeModel::Checkable(pn.TreeNode->index()));
    pn.SetObj(obj("GOODS")); // grouped by a tree
    // GOODS is grouped by a tree, so the tree node becomes checkable. Switching back to CLIENT
    // makes it uncheckable again.
    EXPECT_TRUE(TVTTreeModel::Checkable(pn.TreeNode->index()));
    pn.SetObj(obj("CLIENT"));

    // The level and a flag of user a, then user b on the same object: a's rights are stored first, b starts empty.
    pn.vtChecked(pn.LevelNode(pn.NoOwnNode, aEdit)->index(), true);
    pn.vtChecked(pn.ExportNode->index(), true);
    EXPECT_TRUE(pn.Modified());
    // Switching the user stores a's pending changes first, as the queries below confirm. b is then
    // loaded with nothing modified.
    pn.SetUsrId(b);
    EXPECT_FALSE(pn.Modified());
    EXPECT_EQ(pn.UOA().NoOwn(), aNoAcc);
    EXPECT_FALSE(TVTTreeModel::Checked(pn.ExportNode->index()));
    EXPECT_TRUE(TVTTreeModel::Checked(pn.LevelNode(pn.NoOwnNode, aNoAcc)->index()));
    EXPECT_EQ(e.db.CodeToAcc(e.Value(QStringLiteral("select NOOWNACC_ID from UOA where USR_ID = :U and OBJ_ID = :O"),
                                     {a, obj("CLIENT")->Id()})),
              aEdit);
    EXPECT_EQ(count(QStringLiteral("select UOA_EXPORT from UOA where USR_ID = :U and OBJ_ID = :O"),
                    {a, obj("CLIENT")->Id()}),
              1);
    // Going back to a loads the values that were stored: aEdit and the export flag.
    pn.SetUsrId(a);
    EXPECT_EQ(pn.UOA().NoOwn(), aEdit);
    EXPECT_TRUE(TVTTreeModel::Checked(pn.ExportNode->index()));
}

TEST_F(AccWindowTest, AFailedSaveRollsBackIsShownAndKeepsThePanelOnItsUser)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    const qint64 b = e.AddUser(QStringLiteral("b"), QVariant(1));
    TMDIAcc w;
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    w.PnObjDat->vt()->setCurrentIndex(w.PnObjDat->NodeOf(obj("CLIENT")));
    // Both the data tab and the menu tab now hold unsaved changes for a.
    w.PnAccData->vtChecked(w.PnAccData->AddNode->index(), true);
    w.PnAccMenu->SetNodeChecked(w.PnAccMenu->ObjNode(obj("CLIENT")), true);
    // Someone removes user a meanwhile: rows for a can no longer be written.
    e.Exec(QStringLiteral("delete from USR where USR_ID = :U"), {a});

    // Moving to b makes the tabs save a's changes. That save fails because a's user row is gone.
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, b));
    ASSERT_EQ(dialogs.shown.size(), 2) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());
    // The first message shown is an error. The test asserts exactly two messages in all.
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtError);
    EXPECT_FALSE(e.db.ActiveTransaction());
    // The two tabs stay on user a with their changes; the interface tab, with nothing to write, moved on.
    EXPECT_EQ(w.PnAccData->UsrId().toInt(), a);
    EXPECT_TRUE(w.PnAccData->Modified());
    // The failed insert leaves no UOA id behind, so a later save inserts again instead of updating
    // a row that does not exist.
    EXPECT_TRUE(w.PnAccData->UOA().Id().isEmpty());
    EXPECT_EQ(w.PnAccMenu->UsrId().toInt(), a);
    // The interface tab had nothing to write, so it moved on to b.
    EXPECT_EQ(w.PnAccInt->UsrId().toInt(), b);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {a}), 0);
}

TEST_F(AccWindowTest, SavingTheSignedInUsersOwnRightsUpdatesTheLoadedCatalog)
{
    TPnAccData pn(nullptr);
    TPnUsr usr(nullptr);
    usr.Init();
    pn.Init(usr.RootGrpUsrItem());
    // The signed-in user's rights as the main window loads them for its menus.
    ObjList().LoadUOA(e.db.CurrentUserId, Variant::null());
    pn.SetUsrId(Variant(e.db.CurrentUserId));
    pn.SetObj(obj("CLIENT"));
    // The catalog starts with full non-owner access to CLIENT for the signed-in user.
    ASSERT_EQ(obj("CLIENT")->UOA->NoOwn(), aFull);
    pn.vtChecked(pn.LevelNode(pn.NoOwnNode, aReadCrd)->index(), true);
    pn.vtChecked(pn.ImportNode->index(), true);
    // The save updates the database and also the UOA of the loaded catalog object, as the checks
    // below show.
    pn.Save();
    EXPECT_EQ(obj("CLIENT")->UOA->NoOwn(), aReadCrd);
    EXPECT_TRUE(obj("CLIENT")->UOA->Import());
    EXPECT_TRUE(obj("CLIENT")->UOA->Menu()); // the menu flag is the menu tab's and stays
    EXPECT_EQ(count(QStringLiteral("select UOA_MENU from UOA where USR_ID = :U and OBJ_ID = :O"),
                    {e.db.CurrentUserId, obj("CLIENT")->Id()}),
              1);
}

TEST_F(AccWindowTest, TheInterfaceTabKeepsOneViewPerObject)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    TObj *client = obj("CLIENT");
    const qint64 first = e.Value(QStringLiteral("select TBL_ID from TBL where OBJ_ID = :O"), {client->Id()}).toInt();
    // Adds a second view for CLIENT beside the first, named with the caption checked below.
    const qint64 second = e.Insert(QStringLiteral("TBL"),
                                   {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_SID"), QStringLiteral("TBL_DEF"),
                                    QStringLiteral("TBL_DEV"), QStringLiteral("TBL_SYS")},
                                   {client->Id(), QStringLiteral("Короткая"), 0, 0, 0});
    TPnAccInt pn(nullptr);
    pn.SetUsrId(a);
    pn.SetObjOrDep(client);
    QStandardItem *v1 = pn.Item(TPnAccInt::lTbl, first);
    QStandardItem *v2 = pn.Item(TPnAccInt::lTbl, second);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(pn.Model(TPnAccInt::lTbl)->data(v2->index()).toString(), QStringLiteral("Короткая"));
    // The first view's caption ends with the default marker, while the second shows its own name.
    EXPECT_TRUE(pn.Model(TPnAccInt::lTbl)->data(v1->index()).toString().endsWith(QStringLiteral(" (по умолчанию)")));

    pn.SetItemChecked(TPnAccInt::lTbl, v1, true);
    pn.Save();
    const QString choices = QStringLiteral("select count(*) from TBLUSR where USR_ID = :U and TBL_ID = :T");
    EXPECT_EQ(count(choices, {a, first}), 1);
    // Checking the second view unchecks the first, so one view stays chosen per object.
    pn.SetItemChecked(TPnAccInt::lTbl, v2, true);
    EXPECT_FALSE(TVTTreeModel::Checked(v1->index()));
    pn.Save();
    EXPECT_EQ(count(choices, {a, first}), 0);
    EXPECT_EQ(count(choices, {a, second}), 1);
    // The save replaces the first choice row instead of adding one, leaving one TBLUSR row for the
    // user.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBLUSR where USR_ID = :U"), {a}), 1);

    // Shown again for the user: the second view is the checked one.
    pn.SetObjOrDep(obj("GOODS"));
    pn.SetObjOrDep(client);
    // Reloading the object for the same user restores the checks from the rows that were saved.
    EXPECT_TRUE(TVTTreeModel::Checked(pn.Item(TPnAccInt::lTbl, second)->index()));
    EXPECT_FALSE(TVTTreeModel::Checked(pn.Item(TPnAccInt::lTbl, first)->index()));
}

TEST_F(AccWindowTest, TheMenuTabCreatesTheRightsRowAndUnchecksTheSameRowItSaved)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    TObj *ord = obj("ORD");
    TPnAccMenu pn(nullptr);
    pn.Init();
    EXPECT_EQ(pn.ObjNode(obj("USR")), nullptr); // catalog objects are not offered
    pn.SetUsrId(a);
    pn.SetNodeChecked(pn.ObjNode(ord), true);
    // This field node belongs to the user row itself and is written to USR.USR_FLTR, not to UOA.
    pn.SetNodeChecked(pn.FieldNode(QStringLiteral("USR_FLTR")), true);
    pn.Save();
    const QString row = QStringLiteral("select %1 from UOA where USR_ID = :U and OBJ_ID = :O");
    EXPECT_EQ(count(row.arg(QStringLiteral("count(*)")), {a, ord->Id()}), 1);
    EXPECT_EQ(count(row.arg(QStringLiteral("UOA_MENU")), {a, ord->Id()}), 1);
    // A row made by the menu tab sets only UOA_MENU. Both access levels stay empty and UOA_ADD
    // stays 0.
    EXPECT_TRUE(e.Value(row.arg(QStringLiteral("NOOWNACC_ID")), {a, ord->Id()}).isEmpty());
    EXPECT_TRUE(e.Value(row.arg(QStringLiteral("OWNACC_ID")), {a, ord->Id()}).isEmpty());
    EXPECT_EQ(count(row.arg(QStringLiteral("UOA_ADD")), {a, ord->Id()}), 0);
    EXPECT_EQ(count(QStringLiteral("select USR_FLTR from USR where USR_ID = :U"), {a}), 1);

    // Unchecked again while the same user stays selected: the row saved above is the one changed.
    pn.SetNodeChecked(pn.ObjNode(ord), false);
    pn.Save();
    EXPECT_EQ(count(row.arg(QStringLiteral("UOA_MENU")), {a, ord->Id()}), 0);
    // Unchecking clears the flag but keeps the row.
    EXPECT_EQ(count(row.arg(QStringLiteral("count(*)")), {a, ord->Id()}), 1);

    // A row the data tab made first is reused, not doubled.
    e.SetRights(a, QStringLiteral("CLIENT"), aReadTbl, aNoAcc);
    // The menu tab adds its flag to the row written by SetRights. That row's non-owner level
    // aReadTbl is kept.
    pn.SetNodeChecked(pn.ObjNode(obj("CLIENT")), true);
    pn.Save();
    EXPECT_EQ(count(row.arg(QStringLiteral("count(*)")), {a, obj("CLIENT")->Id()}), 1);
    EXPECT_EQ(e.db.CodeToAcc(e.Value(row.arg(QStringLiteral("NOOWNACC_ID")), {a, obj("CLIENT")->Id()})), aReadTbl);
}

TEST_F(AccWindowTest, AGroupLeavesTheTabsWithoutUser)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    TMDIAcc w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Права доступа"));
    // Three tabs, in the order Data, Interface, Main menu.
    ASSERT_EQ(w.PC->Count(), 3);
    EXPECT_EQ(w.PC->TabSh(0)->Caption(), QStringLiteral("Данные"));
    EXPECT_EQ(w.PC->TabSh(1)->Caption(), QStringLiteral("Интерфейс"));
    EXPECT_EQ(w.PC->TabSh(2)->Caption(), QStringLiteral("Главное меню"));
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    EXPECT_EQ(w.PnAccMenu->UsrId().toInt(), a);
    // Focusing the root group takes the user off all three tabs, and the menu tab hides its
    // checks.
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem());
    EXPECT_TRUE(w.PnAccData->UsrId().isEmpty());
    EXPECT_TRUE(w.PnAccInt->UsrId().isEmpty());
    EXPECT_TRUE(w.PnAccMenu->UsrId().isEmpty());
    EXPECT_FALSE(w.PnAccMenu->Model()->ShowChecks());
    // Shown at a fixed size so the screenshots have the same layout.
    w.resize(900, 560);
    w.show();
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    w.PC->SetActiveTabShIndex(2);
    SaveShot(&w, "acc_menu");
    w.PC->SetActiveTabShIndex(1);
    w.PnObjInt->vt()->setCurrentIndex(w.PnObjInt->NodeOf(obj("CLIENT")));
    SaveShot(&w, "acc_interface");
}

TEST_F(AccWindowTest, LeavingTheWindowForAnotherSavesTheTabs)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    QMdiArea area;
    area.resize(1000, 700);
    auto *w = new TMDIAcc;
    QMdiSubWindow *sub = area.addSubWindow(w);
    // With this attribute, closing the subwindow destroys the window, which is the path that saves
    // on close.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    area.show();
    area.setActiveSubWindow(sub);
    QApplication::processEvents();
    w->PnUsr->FocusNode(w->PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    w->PnAccMenu->SetNodeChecked(w->PnAccMenu->ObjNode(obj("ORD")), true);
    // Checking a node writes nothing by itself.
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {a}), 0);

    // Activating another subwindow saves the tabs, so ORD's menu row appears.
    area.setActiveSubWindow(other);
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U and UOA_MENU = 1"), {a}), 1);

    // Closing saves too.
    area.setActiveSubWindow(sub);
    w->PnAccMenu->SetNodeChecked(w->PnAccMenu->ObjNode(obj("CLIENT")), true);
    // Closing saves CLIENT's menu flag, which makes two flagged rows. Neither save shows a
    // message.
    sub->close();
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U and UOA_MENU = 1"), {a}), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(AccWindowTest, AFailedInterfaceSaveRollsBackAndKeepsTheChecks)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    TObj *client = obj("CLIENT");
    const qint64 view = e.Value(QStringLiteral("select TBL_ID from TBL where OBJ_ID = :O"), {client->Id()}).toInt();
    // Picks one card of CLIENT to check alongside the view.
    const qint64 card = e.Value(QStringLiteral("select first 1 CRD_ID from CRD where OBJ_ID = :O and CRD_DEV = 0"),
                                {client->Id()})
                            .toInt();
    TPnAccInt pn(nullptr);
    pn.SetUsrId(a);
    pn.SetObjOrDep(client);
    pn.SetItemChecked(TPnAccInt::lCrd, pn.Item(TPnAccInt::lCrd, card), true);
    pn.SetItemChecked(TPnAccInt::lTbl, pn.Item(TPnAccInt::lTbl, view), true);
    // The view disappears meanwhile: its choice row cannot be written, and the card's must not stay either.
    e.Exec(QStringLiteral("delete from TBL where TBL_ID = :T"), {view});
    // The save throws ExceptionPos and rolls back, so no CRDUSR row remains even though the card's
    // choice was valid.
    EXPECT_THROW(pn.Save(), ExceptionPos);
    EXPECT_FALSE(e.db.ActiveTransaction());
    EXPECT_EQ(count(QStringLiteral("select count(*) from CRDUSR where USR_ID = :U"), {a}), 0);
    // The check stays on in the panel after the failure.
    EXPECT_TRUE(TVTTreeModel::Checked(pn.Item(TPnAccInt::lCrd, card)->index()));
    // Nothing of the failed save is taken for stored: a second try writes the card's row.
    pn.SetItemChecked(TPnAccInt::lTbl, pn.Item(TPnAccInt::lTbl, view), false);
    // With the view unchecked, the retry succeeds and writes the card's row.
    pn.Save();
    EXPECT_EQ(count(QStringLiteral("select count(*) from CRDUSR where USR_ID = :U"), {a}), 1);
}

TEST_F(AccWindowTest, TheUserTreeMakesGroupsAndUsersFromItsToolBarAndMenu)
{
    TMDIAcc w;
    w.resize(900, 560);
    w.show();
    TPnUsr *tree = w.PnUsr;
    ASSERT_NE(tree->ToolBar(), nullptr);
    // The root is focused before the group is added.
    tree->FocusNode(tree->RootGrpUsrItem());

    // A group from the tool bar: named in the one-line dialog.
    OnNextModal([](QWidget *AW) {
        auto *fm = qobject_cast<TFmCrd *>(AW);
        ASSERT_NE(fm, nullptr) << AW->metaObject()->className();
        // The card's edit is found by its control id "Name", not by a field.
        QLineEdit *name = fm->PnCtrl()->GetWinCtrlByCtrlSId(QStringLiteral("Name"))->Edit();
        typeText(name, QStringLiteral("Склад"));
        ok(fm);
    });
    TMyToolBtn *addGrp = toolItem(tree->ToolBar()->Items(), QStringLiteral("Группу..."));
    ASSERT_NE(addGrp, nullptr);
    addGrp->Click();
    // count returns the new group's id, or 0 if the group is missing.
    const qint64 store = count(QStringLiteral("select USRGRP_ID from USRGRP where USRGRP_NAME = 'Склад'"));
    ASSERT_GT(store, 0) << (dialogs.shown.isEmpty() ? "" : dialogs.shown.last().message.toStdString());
    ASSERT_NE(tree->GrpUsrNode(), nullptr);
    // After creation the tree focuses the new group, which the next step relies on.
    EXPECT_EQ(tree->GrpUsrNode()->Id.toInt(), store);

    // A user in the focused group from the tool bar: the user card with name, login, password and menu rights.
    QString shownGroup;
    OnNextModal([&](QWidget *AW) {
        auto *fm = qobject_cast<TFmCrd *>(AW);
        ASSERT_NE(fm, nullptr) << AW->metaObject()->className();
        // Records the group prefilled on the user card, to compare with the focused group
        // afterwards.
        shownGroup = fm->PnCtrl()->Rec()->RecItemByField(QStringLiteral("USRGRP_ID"))->Value().toString();
        type(fm, "USR_NAME", QStringLiteral("Кладовщик"));
        type(fm, "USR_LOGIN", QStringLiteral("clerk"));
        type(fm, "USR_PAS", QStringLiteral("s-2024"));
        tick(fm, "USR_ST");
        tick(fm, "USR_CONF");
        tick(fm, "USR_PARAMS"); // every menu right is on the card
        SaveShot(fm, "acc_user_card");
        ok(fm);
    });
    TMyToolBtn *addUsr = toolItem(tree->ToolBar()->Items(), QStringLiteral("Пользователя..."));
    ASSERT_NE(addUsr, nullptr);
    addUsr->Click();
    EXPECT_EQ(shownGroup, QString::number(store));
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.last().message.toStdString();
    const qint64 clerk = count(QStringLiteral("select USR_ID from USR where USR_LOGIN = 'clerk'"));
    // Must be greater than 1, which is the administrator's id in this test (see SignInAs(1)).
    ASSERT_GT(clerk, 1);
    // The query joins the name, the group and six flags in a fixed order. Ticking USR_ST, USR_CONF
    // and USR_PARAMS gives 1 in places 1, 4 and 6: "100101". For example, with group id 5 the
    // result is "Кладовщик:5:100101".
    EXPECT_EQ(e.Value(QStringLiteral("select USR_NAME || ':' || USRGRP_ID || ':' || USR_ST || USR_FLTR || USR_ACC || "
                                     "USR_CONF || USR_HIDE || USR_PARAMS from USR where USR_ID = :U"),
                      {clerk})
                  .toString(),
              QStringLiteral("Кладовщик:%1:100101").arg(store));
    ASSERT_NE(tree->GrpUsrNode(), nullptr);
    EXPECT_EQ(tree->GrpUsrNode()->NodeType, TGrpUsrNodeType::guntUsr);
    EXPECT_EQ(tree->GrpUsrNode()->Id.toInt(), clerk);
    // The new user signs in with the password typed on the card.
    EXPECT_TRUE(e.db.Login(QStringLiteral("clerk"), e.db.Crypt.SHAStr(e.db.Prov, QStringLiteral("s-2024"))));
    EXPECT_FALSE(e.db.Login(QStringLiteral("clerk"), e.db.Crypt.SHAStr(e.db.Prov, QStringLiteral("s-2025"))));
    // Makes the administrator the signed-in user again for the steps below.
    e.SignInAs(1);

    // A login another user has is refused on the card, which stays open until cancelled; nobody is added.
    OnNextModal([&](QWidget *AW) {
        auto *fm = qobject_cast<TFmCrd *>(AW);
        ASSERT_NE(fm, nullptr);
        type(fm, "USR_NAME", QStringLiteral("Двойник"));
        // The login differs from "clerk" only in letter case and is still refused, as the message
        // below shows.
        type(fm, "USR_LOGIN", QStringLiteral("CLERK"));
        type(fm, "USR_PAS", QStringLiteral("x"));
        ok(fm);
        // OK with a refused login leaves the card open, so the handler has to cancel it.
        EXPECT_TRUE(fm->isVisible());
        fm->PnBotBtns()->GetButton(TBotBtnType::bbtCancel)->click();
    });
    menuItem(tree, QStringLiteral("Добавить пользователя..."));
    EXPECT_TRUE(dialogs.Messages().contains(
        QStringLiteral("Логин \"CLERK\" уже есть у пользователя \"Кладовщик\". Выберите другой логин.")))
        << dialogs.Messages().join(QStringLiteral(" | ")).toStdString();
    // Still two users: the administrator and the clerk.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR")), 2);

    // Nobody deletes the user they work as, nor the last one with the rights-window right.
    tree->FocusNode(tree->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, 1));
    dialogs.shown.clear();
    // The delete asks first and then refuses, which gives two messages.
    menuItem(tree, QStringLiteral("Удалить пользователя"));
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{QStringLiteral("Удалить пользователя \"Администратор\"?"),
                           QStringLiteral("Нельзя удалить пользователя \"Администратор\": под ним вы работаете "
                                          "сейчас.")}));
    // Acting as the clerk, whose USR_ACC is 0 (see the flags above), the administrator is the last
    // user holding the rights-window right.
    e.db.CurrentUserId = clerk;
    dialogs.shown.clear();
    menuItem(tree, QStringLiteral("Удалить пользователя"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].message.startsWith(
        QStringLiteral("Нельзя удалить пользователя \"Администратор\": это последний пользователь с правом "
                       "\"Права доступа\".")))
        << dialogs.shown[1].message.toStdString();
    e.db.CurrentUserId = 1;
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR")), 2);

    // The new user and group go again from the menu.
    tree->FocusNode(tree->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, clerk));
    dialogs.shown.clear();
    menuItem(tree, QStringLiteral("Удалить пользователя"));
    // For the clerk only the confirmation is shown, and the row is deleted.
    EXPECT_EQ(dialogs.Messages(), QStringList{QStringLiteral("Удалить пользователя \"Кладовщик\"?")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR where USR_ID = :U"), {clerk}), 0);
    ASSERT_NE(tree->GrpUsrNode(), nullptr);
    // After the user is deleted, the focus moves to its group, so the group can be deleted next.
    EXPECT_EQ(tree->GrpUsrNode()->Id.toInt(), store);
    menuItem(tree, QStringLiteral("Удалить группу"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from USRGRP where USRGRP_ID = :G"), {store}), 0);
}
