/*
 * Saves an edited card layout and reloads it to check that the control tree and the card sizes
 * survive the round trip. The two helpers reduce a control tree to a node count and to a flat
 * outline that can be compared. The test edits the tree, snapshots it, saves it inside one
 * transaction and then loads a second card by the saved id.
 */
#include "client/catalog/Crd.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/CrdSave.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"

#include <gtest/gtest.h>

namespace {

// Counts the control plus all of its descendants recursively; a leaf gives 1.
int countCtrls(const TCtrl *c)
{
    int n = 1;
    for (const TCtrl *child : c->Children())
        n += countCtrls(child);
    return n;
}

// Writes each node as "type:field id" and wraps every child subtree in parentheses, so equal lists
// mean equal order and nesting.
QStringList shape(const TCtrl *c)
{
    QStringList out{QStringLiteral("%1:%2").arg(int(c->CtrlType())).arg(c->FldId().toString())};
    for (const TCtrl *child : c->Children())
        out << QStringLiteral("(") << shape(child) << QStringLiteral(")");
    return out;
}

} // namespace

TEST(CrdSave, TreeAndSizesRoundTrip)
{
    ShippedDb s;
    s.db.CurrentUserId = 1;
    ObjList().LoadUOA(1, Variant::null());
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TCrd crd(clients);
    crd.LoadByUser(1);
    // The designer drops the first control and adds a label at the end.
    crd.DeleteCtrl(crd.RootCtrl()->Children().front());
    crd.RootCtrl()->AddChild(std::make_unique<TCtrl>(ctLabel, 8, 200, Variant::null(), Variant::null(),
                                                     Variant::null(), Variant::null(), QStringLiteral("Примечание")));
    crd.SetWidth(555);
    crd.SetHeightAtr(321);
    crd.SetHeightDet(123);
    // Snapshot taken after the edits, so the reload must keep the deleted control gone and the
    // label last.
    const QStringList before = shape(crd.RootCtrl());
    const int count = countCtrls(crd.RootCtrl());

    s.db.StartTransaction();
    SaveCrdTree(crd);
    SaveCrd(crd);
    s.db.CommitTransaction();
    EXPECT_EQ(crd.RootCtrl()->Lft(), 1);
    // The save numbers the tree so each control takes two values: a root with two leaf children
    // gives count 3 and runs from 1 to 6.
    EXPECT_EQ(crd.RootCtrl()->Rgt(), 2 * count);

    TCrd back(clients);
    back.LoadById(crd.Id());
    EXPECT_EQ(shape(back.RootCtrl()), before);
    EXPECT_EQ(back.RootCtrl()->Rgt(), 2 * count);
    EXPECT_EQ(back.Width(), 555);
    EXPECT_EQ(back.HeightAtr(), 321);
    EXPECT_EQ(back.HeightDet(), 123);
    EXPECT_EQ(back.RootCtrl()->Children().back()->Name(), QStringLiteral("Примечание"));
}
