// The filters window: which saved filters it lists for the choices made, and who may use a filter.

#include "client/admin/MDIFltr.h"
#include "client/admin/PnAccFltr.h"
#include "client/admin/PnTblFltr.h"
#include "client/admin/PnUsr.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/GrpUsrNode.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QMenu>
#include <QTreeView>
#include <QStandardItem>

#include <gtest/gtest.h>

namespace {

class FltrWindowTest : public ::testing::Test
{
protected:
    EngineDb e;
    ScriptedDialogs dialogs;

    TObj *obj(const char *table) { return e.Obj(QString::fromLatin1(table)); }

    // Inserts a FLTR row directly: the level goes in as its stored code from AccFToCode, FLTR_DEV
    // and FLTR_CHDEP start at 0, and the key Insert returns comes back. A null objId with a DEP_ID
    // gives a filter of a link, as the second test does.
    qint64 AddFltr(const QString &name, const Variant &objId, const Variant &depId, qint64 owner, TAccF level)
    {
        return e.Insert(QStringLiteral("FLTR"),
                        {QStringLiteral("OBJ_ID"), QStringLiteral("DEP_ID"), QStringLiteral("FLTR_NAME"),
                         QStringLiteral("FLTR_DEV"), QStringLiteral("USR_ID"), QStringLiteral("ACCF_ID"),
                         QStringLiteral("FLTR_CHDEP")},
                        {objId, depId, name, 0, owner, e.db.AccFToCode(level), 0});
    }

    // The keys of the filters the grid lists (each row focused in turn, as a user would go through them).
    static QList<qint64> listed(TPnTbl *APnTbl)
    {
        APnTbl->GotoEnd();
        QList<qint64> ids;
        for (int i = 0; i < APnTbl->RowCount(); ++i) {
            // RecId reads the focused row, so each row is made current before its key is taken.
            APnTbl->Grid()->setCurrentIndex(APnTbl->Grid()->model()->index(i, 0));
            ids << APnTbl->RecId().toInt();
        }
        // Sorted so the comparisons do not depend on the grid's row order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST_F(FltrWindowTest, TheGridsListTheFiltersOfTheChosenOwnerAndObject)
{
    // User a is a second owner beside the signed-in admin, who owns byAdmin.
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    const qint64 admin = e.db.CurrentUserId;
    // byAdmin is on CLIENT at the temporary level and byA is on ORD with no access, so the owner
    // choice and the object choice each single out one of them.
    const qint64 byAdmin = AddFltr(QStringLiteral("Москва"), obj("CLIENT")->Id(), Variant::null(), admin, afTemp);
    const qint64 byA = AddFltr(QStringLiteral("Мои заказы"), obj("ORD")->Id(), Variant::null(), a, afNoAcc);
    // With nothing chosen, a first window lists both filters; that window lives only inside the
    // lambda.
    const QList<qint64> before = [&] {
        TMDIFltr w;
        return listed(w.PnTblFltrDat);
    }();
    EXPECT_TRUE(before.contains(byAdmin));
    EXPECT_TRUE(before.contains(byA));

    TMDIFltr w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Фильтры"));
    // Focusing user a in the users tree narrows the list to that owner's filter.
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    EXPECT_EQ(listed(w.PnTblFltrDat), QList<qint64>{byA});
    // Back at the root of the users tree, choosing the object CLIENT leaves only the admin's
    // filter.
    w.PnUsr->FocusNode(w.PnUsr->RootGrpUsrItem());
    w.PnObj->vt()->setCurrentIndex(w.PnObj->NodeOf(obj("CLIENT")));
    EXPECT_EQ(listed(w.PnTblFltrDat), QList<qint64>{byAdmin});
    // The focused filter's rights are on the right.
    EXPECT_EQ(w.PnAccFltr->FltrID().toInt(), byAdmin);
    // byAdmin's stored level afTemp is the checked level node. The child-link flag is checkable
    // because byAdmin belongs to an object.
    EXPECT_TRUE(TVTTreeModel::Checked(w.PnAccFltr->LevelNode(afTemp)->index()));
    EXPECT_TRUE(TVTTreeModel::Checkable(w.PnAccFltr->ChDepNode->index()));
    w.resize(1000, 560);
    w.show();
    SaveShot(&w, "fltr_window");
}

TEST_F(FltrWindowTest, ATemporaryLevelForAUserMakesTheFilterDetailedWithOneRowAndAsGroupDeletesIt)
{
    const qint64 a = e.AddUser(QStringLiteral("a"), QVariant(1));
    const qint64 f = AddFltr(QStringLiteral("Крупные"), obj("ORD")->Id(), Variant::null(), e.db.CurrentUserId, afNoAcc);
    // The users panel is built on its own and its root is handed to the rights panel, which looks
    // up user nodes in it.
    TPnUsr usr(nullptr);
    usr.Init();
    TPnAccFltr pn(nullptr);
    pn.Init(usr.RootGrpUsrItem());
    EXPECT_FALSE(pn.Model()->ShowChecks());
    QStringList usrMenu;
    for (const QAction *act : pn.pmUsr->actions())
        usrMenu << act->text();
    EXPECT_EQ(usrMenu.first(), e.db.AccFToName(afAsGroup));
    EXPECT_FALSE(usrMenu.contains(e.db.AccFToName(afNoAcc)));

    // Setting the filter checks its stored level, afNoAcc.
    pn.SetFltrID(f);
    EXPECT_TRUE(TVTTreeModel::Checked(pn.LevelNode(afNoAcc)->index()));
    QStandardItem *user = pn.GrpUsrItem(usr.RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, a));
    ASSERT_NE(user, nullptr);
    // Giving one user afTemp relabels the node as "a: " plus the level name and switches the
    // filter to Detail. Save then writes ACCF_ID as afDetail and one FUA row holding afTemp.
    pn.SetGrpUsrLevel(user, afTemp);
    EXPECT_EQ(pn.NodeText(user->index()), QStringLiteral("a: ") + e.db.AccFToName(afTemp));
    EXPECT_TRUE(TVTTreeModel::Checked(pn.DetailNode->index()));
    pn.Save();
    EXPECT_EQ(e.db.CodeToAccF(e.Value(QStringLiteral("select ACCF_ID from FLTR where FLTR_ID = :F"), {f})), afDetail);
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FUA where FLTR_ID = :F"), {f}).toInt(), 1);
    EXPECT_EQ(e.db.CodeToAccF(e.Value(QStringLiteral("select ACCF_ID from FUA where FLTR_ID = :F"), {f})), afTemp);

    // Shown again, the user keeps the level; back to "as the group" deletes the row.
    pn.SetFltrID(Variant::null());
    // Clearing the filter and setting it again reloads the levels, so the check below reads the
    // saved FUA row.
    pn.SetFltrID(f);
    EXPECT_EQ(pn.Node(user->index())->Level, afTemp);
    // With afAsGroup the user has no level of their own, and Save deletes the FUA row.
    pn.SetGrpUsrLevel(user, afAsGroup);
    pn.Save();
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FUA where FLTR_ID = :F"), {f}).toInt(), 0);

    // The flag for child links is offered for an object's filter only.
    const qint64 ofLink = AddFltr(QStringLiteral("По ссылке"), Variant::null(),
                                  e.Value(QStringLiteral("select first 1 DEP_ID from DEP")), e.db.CurrentUserId, afTemp);
    // ofLink has a DEP_ID and no OBJ_ID, so ChDepNode is not checkable for it, while f, an
    // object's filter, is.
    pn.SetFltrID(ofLink);
    EXPECT_FALSE(TVTTreeModel::Checkable(pn.ChDepNode->index()));
    pn.SetFltrID(f);
    EXPECT_TRUE(TVTTreeModel::Checkable(pn.ChDepNode->index()));
    // The checked flag is in FLTR_CHDEP once the filter is cleared, with no Save call.
    pn.vtChecked(pn.ChDepNode->index(), true);
    pn.SetFltrID(Variant::null());
    EXPECT_EQ(e.Value(QStringLiteral("select FLTR_CHDEP from FLTR where FLTR_ID = :F"), {f}).toInt(), 1);
}
