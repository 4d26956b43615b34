#include "client/admin/PnTblDepParent.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/UserObjects.h"
#include "tests/workspace/GridShots.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }

// The link of DEP through its column FLD_ID: the configurator's tab of the links in which an object is the child.
TDep *LinksByField()
{
    TFld *fldId = obj("DEP")->GetFldByField(QStringLiteral("FLD_ID"));
    for (TDep *d : obj("FLD")->ChildList)
        if (d->ChildFld() == fldId)
            return d;
    return nullptr;
}

std::set<qint64> Listed(TPnTbl &APn)
{
    APn.GotoEnd();
    std::set<qint64> ids;
    TFld *pk = obj("DEP")->PKFld;
    for (int r = 0; r < APn.RowCount(); ++r)
        ids.insert(APn.GetDataByIndexFld(r, pk).toInt());
    return ids;
}

std::set<qint64> ParentLinks(TObj *AObj)
{
    std::set<qint64> ids;
    for (TDep *d : AObj->ParentList)
        ids.insert(d->Id());
    return ids;
}

} // namespace

TEST(PnTblDepParent, ListsTheLinksWhoseFieldBelongsToTheObjectAndOnlyLists)
{
    UserObjects u;
    ASSERT_NE(LinksByField(), nullptr);
    QWidget host;
    host.resize(600, 300);
    TPnTblDepParent pn(&host);
    pn.resize(host.size());
    pn.InitByUser(obj("DEP"), LinksByField(), u.db.CurrentUserId);
    host.show();

    // A line of an order is the child of the order and of the goods; a client of nothing; catalog objects too.
    for (const char *table : {"ORDLINE", "ORD", "CLIENT", "FLD"}) {
        TObj *o = obj(table);
        pn.Close();
        pn.SetParentId(Variant(o->Id()));
        pn.Open();
        EXPECT_EQ(Listed(pn), ParentLinks(o)) << table;
        EXPECT_EQ(pn.ParentId(), Variant(o->Id()));
    }
    EXPECT_EQ(ParentLinks(obj("ORDLINE")).size(), 2u);
    EXPECT_TRUE(ParentLinks(obj("CLIENT")).empty());
    SaveShot(&pn, "dep_parent_grid");

    // The focused row gives its link; nothing is added, changed or deleted here.
    pn.Close();
    pn.SetParentId(Variant(obj("ORDLINE")->Id()));
    const qint64 first = *ParentLinks(obj("ORDLINE")).begin();
    pn.Open(Variant(first));
    ASSERT_TRUE(pn.FocusedRow());
    ASSERT_NE(pn.CurrentDep(), nullptr);
    EXPECT_EQ(pn.CurrentDep()->Id(), first);
    EXPECT_EQ(pn.CurrentDep()->ChildFld()->Obj(), obj("ORDLINE"));
    for (TBtnType b : {TBtnType::btAdd, TBtnType::btEdit, TBtnType::btDel})
        EXPECT_FALSE(pn.MyToolBar()->GetByBtnType(b)->isEnabled());
    const qint64 links = u.Sel(QStringLiteral("select count(*) from DEP")).toInt();
    QTest::keyClick(pn.vt(), Qt::Key_Delete);
    QTest::keyClick(pn.vt(), Qt::Key_Insert);
    EXPECT_EQ(Listed(pn), ParentLinks(obj("ORDLINE")));
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from DEP")).toInt(), links);

    // A view of another kind is refused.
    TPnTblDepParent wrong(&host);
    EXPECT_THROW(wrong.InitByUser(obj("DEP"), nullptr, u.db.CurrentUserId), ExceptionPos);
}
