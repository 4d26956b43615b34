/*
 * Checks cards, their control trees and detail books as loaded from the shipped database, which
 * each test opens first through ShippedDb before finding objects by table in ObjList. Cards are
 * loaded by string id, by numeric id or by user, and their controls form a nested-set tree that
 * two recursive helpers walk: one counts the controls, one checks each child's bounds against its
 * parent and its previous sibling. The tests also map field types to control types, check which
 * controls carry a label, delete a subtree, and match the error texts for missing cards, broken
 * trees and missing detail books.
 */
#include "client/catalog/Crd.h"
#include "client/catalog/DetBk.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"

#include <gtest/gtest.h>

namespace {

// Counts the control together with all of its descendants, so a leaf gives 1 and a root with two
// leaf children gives 3.
int countCtrls(const TCtrl *c)
{
    int n = 1;
    for (const TCtrl *child : c->Children())
        n += countCtrls(child);
    return n;
}

// Every control lies inside its parent's nested-set bounds, children in order.
void expectNested(const TCtrl *c)
{
    // Starting from the parent's Lft means the first child must begin after it; each later child
    // must begin after the previous child's Rgt, and every child's Rgt must stay below the
    // parent's Rgt.
    qint64 last = c->Lft();
    for (const TCtrl *child : c->Children()) {
        EXPECT_GT(child->Lft(), last);
        EXPECT_LT(child->Rgt(), c->Rgt());
        last = child->Rgt();
        expectNested(child);
    }
}

} // namespace

TEST(Crd, NamedCardsOfTheShippedDatabase)
{
    ShippedDb s;
    TObj *usr = ObjList().GetObjByTable(QStringLiteral("USR"));
    TCrd auth(usr);
    auth.LoadBySId(QStringLiteral("Auth"));
    ASSERT_NE(auth.RootCtrl(), nullptr);
    EXPECT_EQ(auth.RootCtrl()->CtrlType(), ctRoot);
    EXPECT_EQ(auth.RootCtrl()->Lft(), 1);
    // Each node of a nested set takes two numbers, so a tree of n controls whose root starts at 1
    // ends at 2n; for example, a root with two children makes 3 controls and Rgt 6.
    EXPECT_EQ(auth.RootCtrl()->Rgt(), 2 * countCtrls(auth.RootCtrl()));
    expectNested(auth.RootCtrl());
    TCtrl *login = auth.FindByFld(usr->GetFldByField(QStringLiteral("USR_LOGIN")));
    TCtrl *pas = auth.FindByFld(usr->GetFldByField(QStringLiteral("USR_PAS")));
    ASSERT_NE(login, nullptr);
    ASSERT_NE(pas, nullptr);
    EXPECT_TRUE(login->HasLabel());
    EXPECT_EQ(login->Parent, auth.RootCtrl());

    // A card without object is found only among cards without object.
    TCrd editStr(nullptr);
    editStr.LoadBySId(QStringLiteral("EditStr"));
    EXPECT_TRUE(editStr.ObjId().isNull());
    EXPECT_NE(editStr.FindBySId(QStringLiteral("Name")), nullptr);
    TCrd wrong(usr);
    // A card with no object is not found under a card bound to an object, and the error names that
    // object.
    EXPECT_EQ(ERROR_TEXT_OF(wrong.LoadBySId(QStringLiteral("EditStr"))),
              QStringLiteral("Для объекта \"%1\" карточка с идентификатором \"EditStr\" не найдена.").arg(usr->Name()));

    TCrd byId(nullptr);
    byId.LoadById(auth.Id());
    EXPECT_EQ(byId.Obj(), usr);
    EXPECT_EQ(ERROR_TEXT_OF(byId.LoadById(999999)), QStringLiteral("Карточка с кодом \"999999\" не найдена."));
}

TEST(Crd, UserChoiceWinsOverTheDefaultCard)
{
    ShippedDb s;
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TCrd def(clients);
    // User 1 has no card chosen yet here, so the object's default card loads and Def is true.
    def.LoadByUser(1);
    EXPECT_TRUE(def.Def());

    // A second card of the object chosen by user 1.
    s.db.StartTransaction();
    const qint64 own = s.db.InsRow(QStringLiteral("CRD"), {QStringLiteral("CRD_NAME"), QStringLiteral("OBJ_ID"), QStringLiteral("CRD_DEF")},
                                   {QStringLiteral("Моя"), clients->Id(), 0}, true);
    // A lone root control with Lft 1 and Rgt 2 is a tree of one control, which is why the loaded
    // card shows no children.
    s.db.InsRow(QStringLiteral("CTRL"), {QStringLiteral("CRD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"), QStringLiteral("CTRL_RGT")},
                {own, s.db.CtrlTypeToCode(ctRoot), 1, 2});
    // Only user 1 is linked to the new card, so user 2 still gets the default card.
    s.db.InsRow(QStringLiteral("CRDUSR"), {QStringLiteral("CRD_ID"), QStringLiteral("USR_ID")}, {own, 1});
    s.db.CommitTransaction();
    TCrd mine(clients);
    mine.LoadByUser(1);
    EXPECT_EQ(mine.Id(), own);
    EXPECT_EQ(mine.RootCtrl()->Children().size(), 0u);
    TCrd other(clients);
    other.LoadByUser(2);
    EXPECT_EQ(other.Id(), def.Id());
}

TEST(Crd, BrokenControlTreeNamesCardAndObject)
{
    ShippedDb s;
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TCrd def(clients);
    def.LoadByUser(1);
    s.db.StartTransaction();
    // Moving the control at Lft 2 up by 100 puts it outside the root's bounds, and loading then
    // reports a broken tree naming both the card and the object.
    s.db.ExecSQL(QStringLiteral("update CTRL set CTRL_LFT = CTRL_LFT + 100, CTRL_RGT = CTRL_RGT + 100 where CRD_ID = %d "
                                "and CTRL_LFT = 2"),
                 {def.Id()}, 1);
    s.db.CommitTransaction();
    TCrd broken(clients);
    EXPECT_EQ(ERROR_TEXT_OF(broken.LoadById(def.Id())),
              QStringLiteral("Обнаружено нарушение структуры дерева для карточки \"%1\" (объект: \"%2\").")
                  .arg(def.Name(), clients->Name()));
}

TEST(Crd, ControlRulesAndDeletion)
{
    ShippedDb s;
    struct Case { TFldType type; TCtrlType ctrl; };
    const Case cases[] = {{ftStr, ctStrEdit}, {ftPK, ctInteg}, {ftInteg, ctInteg}, {ftNum182, ctNum182},
                          {ftNum183, ctNum183}, {ftNum184, ctNum184}, {ftFK, ctObjEditBtn}, {ftDate, ctDate},
                          {ftDateTime, ctDateTime}, {ftBool, ctCheckBx}};
    for (const Case &c : cases)
        EXPECT_EQ(FldTypeToCtrlType(c.type), c.ctrl);
    // ftNone maps to no control type, so the call fails with an error instead of returning a
    // value.
    EXPECT_TRUE(ERROR_TEXT_OF(FldTypeToCtrlType(ftNone)).startsWith(QStringLiteral("FldTypeToCtrlType: Неизвестный тип поля")));

    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    TCrd crd(ord);
    crd.LoadByUser(1);
    // Check boxes have no label; references and editors do; containers and buttons do not.
    for (const TCtrl *c : crd.RootCtrl()->Children()) {
        if (!c->Fld())
            continue;
        EXPECT_EQ(c->HasLabel(), c->CtrlType() != ctCheckBx) << c->Fld()->Field().toStdString();
    }
    // A label built with null positions still counts as having a label, while a button does not.
    TCtrl label(ctLabel, 8, 11, Variant::null(), Variant::null(), Variant::null(), Variant::null(), QStringLiteral("Текст"));
    EXPECT_TRUE(label.HasLabel());
    TCtrl button(ctButtn, 8, 11, 8, 11, 72, 25, QStringLiteral("Кнопка"));
    EXPECT_FALSE(button.HasLabel());
    EXPECT_EQ(button.Name(), QStringLiteral("Кнопка"));

    const int before = countCtrls(crd.RootCtrl());
    TCtrl *first = crd.RootCtrl()->Children().front();
    const int removed = countCtrls(first);
    // Deleting a control outside the tree changes nothing; deleting the first child removes its
    // whole subtree, so the count drops by that subtree's size.
    crd.DeleteCtrl(&button); // not in the tree: nothing happens
    crd.DeleteCtrl(first);
    EXPECT_EQ(countCtrls(crd.RootCtrl()), before - removed);
}

TEST(DetBk, ShippedBooksAndTheirLinks)
{
    ShippedDb s;
    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    TDetBk bk;
    bk.LoadByUser(ord, 1);
    ASSERT_TRUE(bk.Loaded);
    EXPECT_EQ(bk.Obj, ord);
    ASSERT_FALSE(bk.DepList.IsEmpty());
    // Each dependency of the loaded book must be one of the object's own child links.
    for (TDep *d : bk.DepList)
        EXPECT_GE(ord->ChildList.IndexOf(d), 0);

    TDetBk none;
    // USR has no shipped detail book for user 1, so Loaded stays false and the list stays empty.
    none.LoadByUser(ObjList().GetObjByTable(QStringLiteral("USR")), 1);
    EXPECT_FALSE(none.Loaded);
    EXPECT_TRUE(none.DepList.IsEmpty());
    EXPECT_EQ(ERROR_TEXT_OF(none.LoadById(424242)), QStringLiteral("Набор деталей с кодом \"424242\" не найден."));
    EXPECT_EQ(ERROR_TEXT_OF(none.LoadBySId(ord, QStringLiteral("nope"))),
              QStringLiteral("Для объекта \"%1\" набор деталей с индентификатором \"nope\" не найден.").arg(ord->Name()));
}
