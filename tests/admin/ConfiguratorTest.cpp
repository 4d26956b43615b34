#include "client/admin/ConfCards.h"
#include "client/admin/FmCrdTri.h"
#include "client/admin/FmTriList.h"
#include "client/admin/MDIConf.h"
#include "client/admin/PnCrdDesig.h"
#include "client/admin/PnCtrlTri.h"
#include "client/admin/PnObjTreeChkTbl.h"
#include "client/admin/PnTblDefRow.h"
#include "client/admin/PnTblTri.h"
#include "client/admin/PnTblDepChild.h"
#include "client/admin/PnTblDepParent.h"
#include "client/admin/PnTblFld.h"
#include "client/admin/PnTblObj.h"
#include "client/admin/WinCtrlDepSD.h"
#include "client/admin/WinCtrlFldSD.h"
#include "client/admin/WinCtrlTri.h"
#include "client/admin/WinCtrlTriTypeSD.h"
#include "client/admin/WinDetCheckList.h"
#include "client/catalog/Crd.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/TriSave.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/TblModel.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }

class Configurator : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;
    qint64 projects = 0, text = 0;

    void SetUp() override
    {
        RegisterConfCards();
        const qint64 client = obj("CLIENT")->Id();
        projects = u.AddFld(client, QStringLiteral("CLIENT_PRJ"), QStringLiteral("Integ"), QStringLiteral("Проектов"));
        text = u.AddFld(client, QStringLiteral("CLIENT_MEMO"), QStringLiteral("Str"), QStringLiteral("Заметка"), 100);
        u.Commit();
    }
    TFld *F(const char *ATable, const char *AField)
    {
        return obj(ATable)->GetFldByField(QString::fromLatin1(AField));
    }
    qint64 N(const QString &ASql) { return u.Sel(ASql).toInt(); }
    qint64 DefaultCard(const char *ATable)
    {
        return N(QStringLiteral("select min(CRD_ID) from CRD where OBJ_ID = %1 and CRD_DEF = 1").arg(obj(ATable)->Id()));
    }
};

} // namespace

TEST_F(Configurator, TheWindowShowsTheFocusedObjectsTabsAndFollowsTheFocus)
{
    qint64 changed = -1;
    TMDIConf w;
    w.OnObjChangeData = [&](qint64 AId) { changed = AId; };
    w.resize(1000, 640);
    w.show();
    w.PnTblObj->Open(obj("CLIENT")->Id());
    ASSERT_TRUE(WaitFor([&] { return w.CurrentObj() == obj("CLIENT"); }));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Конфигуратор"));
    ASSERT_EQ(w.pc->Count(), 6);
    EXPECT_EQ(w.pc->TabSh(0)->Caption(), obj("FLD")->Name2());
    EXPECT_EQ(w.pc->TabSh(3)->Caption(), obj("CRD")->Name2());
    EXPECT_EQ(w.pc->TabSh(4)->Caption(), obj("TBL")->Name2());
    EXPECT_EQ(w.pc->TabSh(5)->Caption(), obj("DETBK")->Name2());
    w.PnTblFld->GotoEnd();
    EXPECT_EQ(w.PnTblFld->RowCount(), int(obj("CLIENT")->FldList.Count()));
    EXPECT_GT(w.PnTblCrd->RowCount(), 0);
    ASSERT_NE(w.PnCrdDesig->FmCrd(), nullptr);
    EXPECT_EQ(w.PnCrdDesig->FmCrd()->Crd()->Obj(), obj("CLIENT"));
    EXPECT_GT(w.PnTblTbl->RowCount(), 0);
    EXPECT_FALSE(w.PnObjTbl->TblId().isEmpty());
    // The orders of a client: a child link whose views and columns show below it.
    EXPECT_GT(w.PnTblDepChildObj->RowCount(), 0);
    EXPECT_TRUE(w.PnTblDepParent->IsOpen());
    EXPECT_GT(w.PnTblDetBk->RowCount(), 0);
    EXPECT_EQ(w.WinDetCheckList->TabDeps().size(), 1);
    SaveShot(&w, "configurator");
    w.pc->SetActiveTabShIndex(3);
    SaveShot(&w, "configurator-cards");

    // Another object: the tabs follow, the column editors were emptied first.
    w.PnTblObj->Open(obj("ORD")->Id());
    ASSERT_TRUE(WaitFor([&] { return w.CurrentObj() == obj("ORD"); }));
    EXPECT_EQ(w.PnCrdDesig->FmCrd()->Crd()->Obj(), obj("ORD"));
    w.PnTblDetBk->GotoEnd();
    EXPECT_EQ(w.WinDetCheckList->TabDeps().size(), 2);
    // Reordering the tabs of a detail book stores positions 0, 1 in the new order.
    const QList<TDep *> before = w.WinDetCheckList->TabDeps();
    w.WinDetCheckList->SetChecked(before[0], false);
    w.WinDetCheckList->SetChecked(before[0], true);
    ASSERT_EQ(w.WinDetCheckList->TabDeps(), (QList<TDep *>{before[1], before[0]}));
    w.WinDetCheckList->Save();
    EXPECT_EQ(u.Sel(QStringLiteral("select list(DEP_ID) from (select DEP_ID from DETBKDEP where DETBK_ID = %1 order by "
                                   "DETBKDEP_POS)")
                        .arg(w.PnTblDetBk->RecId().toInt()))
                  .toString(),
              QStringLiteral("%1,%2").arg(before[1]->Id()).arg(before[0]->Id()));
    EXPECT_EQ(changed, -1);
    for (const auto &shown : dialogs.shown)
        ADD_FAILURE() << shown.message.toStdString();
}

namespace {

// The text a grid shows in the column captioned ACapt for the row whose key is AId ("?" when there is no such
// column or row).
QString Shown(TPnTbl &APn, const QString &ACapt, const Variant &AId)
{
    APn.GotoEnd();
    TTblModel *m = APn.Model();
    int col = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == ACapt)
            col = c;
    for (int r = 0; r < APn.RowCount() && col >= 0; ++r)
        if (APn.GetDataByIndexFld(r, APn.Obj()->PKFld) == AId)
            return m->data(m->index(r, col), Qt::DisplayRole).toString();
    return QStringLiteral("?");
}

} // namespace

TEST_F(Configurator, GridsAndPickersShowNamesNotKeys)
{
    TObj *tri = obj("TRI");
    TDep *byDst = tri->ParentList.GetByFld(tri->GetFldByField(QStringLiteral("DFLD_ID")));
    TDep *fields = obj("FLD")->ParentList.GetByFld(F("FLD", "OBJ_ID"));
    TFld *ordSum = F("ORD", "ORD_SUM"), *lineOrd = F("ORDLINE", "ORD_ID");
    const qint64 sumTri = N(QStringLiteral("select min(TRI_ID) from TRI where DFLD_ID = %1").arg(ordSum->Id()));
    const auto name = [&](const char *ASql) { return u.Sel(QString::fromUtf8(ASql)).toString(); };
    const struct {
        const char *what;
        TObj *obj;
        TDep *dep;       // the grid lists the child rows of this link, of the parent below
        Variant parent;
        const char *capt;
        Variant row;
        QString expected;
    } cases[] = {
        {"fields grid", obj("FLD"), fields, obj("CLIENT")->Id(), "Тип поля", text,
         name("select FLDTYPE_NAME from FLDTYPE where FLDTYPE_SID = 'Str'")},
        {"trigger list", tri, byDst, ordSum->Id(), "Тип триггера", sumTri,
         name("select T.TRITYPE_NAME from TRI R join TRITYPE T on T.TRITYPE_ID = R.TRITYPE_ID where R.TRI_ID = "
              "(select min(TRI_ID) from TRI where DFLD_ID = (select FLD_ID from FLD where FLD_FIELD = 'ORD_SUM'))")},
        {"trigger list", tri, byDst, ordSum->Id(), "Приемник: объект", sumTri, obj("ORD")->Name()},
        {"trigger list", tri, byDst, ordSum->Id(), "Приемник", sumTri, ordSum->Name()},
        {"trigger list", tri, byDst, ordSum->Id(), "Источник: объект", sumTri, obj("ORDLINE")->Name()},
        {"link picker", obj("DEP"), nullptr, Variant::null(), "Родительский объект",
         lineOrd->Obj()->ParentList.GetByFld(lineOrd)->Id(), obj("ORD")->Name()},
        {"link picker", obj("DEP"), nullptr, Variant::null(), "Поле связи: объект",
         lineOrd->Obj()->ParentList.GetByFld(lineOrd)->Id(), obj("ORDLINE")->Name()},
        {"link picker", obj("DEP"), nullptr, Variant::null(), "Поле связи",
         lineOrd->Obj()->ParentList.GetByFld(lineOrd)->Id(), lineOrd->Name()},
        {"field picker", obj("FLD"), nullptr, Variant::null(), "Объект", ordSum->Id(), obj("ORD")->Name()},
    };
    QWidget host;
    host.resize(900, 300);
    host.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " / " + c.capt);
        TPnTbl pn(&host);
        pn.resize(host.size());
        pn.InitByUser(c.obj, c.dep, u.db.CurrentUserId);
        if (c.dep)
            pn.SetParentId(c.parent);
        pn.Open();
        EXPECT_EQ(Shown(pn, QString::fromUtf8(c.capt), c.row), c.expected);
    }
}

TEST_F(Configurator, ATriggerCardCountsChildRowsAndTheFieldCardsCountFollowsTheList)
{
    TFld *prj = F("CLIENT", "CLIENT_PRJ");
    TObj *tri = obj("TRI");
    TDep *byDst = tri->ParentList.GetByFld(tri->GetFldByField(QStringLiteral("DFLD_ID")));
    TDep *ordClient = F("ORD", "CLIENT_ID")->Obj()->ParentList.GetByFld(F("ORD", "CLIENT_ID"));

    TFmCrdTri card(tri, cmAdd, TTriRole::Dst, prj);
    card.InitBySId(QStringLiteral("All"));
    card.SetDefaultValues(byDst, prj->Id());
    TPnCtrlTri *pn = card.PnCtrlTri();
    ASSERT_NE(pn->wcTriType, nullptr);
    ASSERT_NE(pn->wcRecalc, nullptr);
    EXPECT_TRUE(pn->wcRecalc->Value().toBool());
    EXPECT_FALSE(pn->wcRecalc->Modified());
    EXPECT_TRUE(pn->wcTriType->OffersCounts());
    EXPECT_TRUE(pn->wcSFld->ReadOnly());
    EXPECT_TRUE(pn->wcDep->ReadOnly());
    pn->wcTriType->SetValue(DB().TriTypeToCode(ttAddCnt));
    EXPECT_FALSE(pn->wcDep->ReadOnly());
    EXPECT_TRUE(pn->wcSFld->ReadOnly());
    EXPECT_TRUE(pn->wcPos->ReadOnly());
    // The count needs its link: the mandatory message at the link's control.
    EXPECT_EQ(errorOf([&] { card.Save(); }), QStringLiteral("Поле \"Связь\" обязательно к заполнению."));
    pn->wcDep->SetValue(ordClient->Id());
    EXPECT_EQ(pn->Dep, ordClient);
    qint64 saved = 0;
    card.OnCrdChange = [&](qint64 AId, bool ANew) {
        saved = AId;
        EXPECT_TRUE(ANew);
    };
    card.Save();
    ASSERT_GT(saved, 0);
    EXPECT_EQ(prj->TriDst(), 1);
    EXPECT_EQ(u.Sel(QStringLiteral("select list(CLIENT_PRJ) from (select CLIENT_PRJ from CLIENT order by CLIENT_ID)"))
                  .toString(),
              QStringLiteral("2,1,1"));
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    // A numeric field's type list offers no counts; a source role never does.
    TFmCrdTri num(tri, cmAdd, TTriRole::Dst, F("ORD", "ORD_SUM"));
    num.InitBySId(QStringLiteral("All"));
    num.SetDefaultValues(byDst, F("ORD", "ORD_SUM")->Id());
    EXPECT_FALSE(num.PnCtrlTri()->wcTriType->OffersCounts());

    // The field card's count opens the list; closing it shows the number of rows, unmodified.
    auto fldCard = CrdCreate(obj("FLD"), cmEdit);
    fldCard->Init();
    fldCard->SetRecId(prj->Id());
    auto *count = dynamic_cast<TWinCtrlTri *>(fldCard->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_TRIDST")));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->ReadOnly());
    u.Exec(QStringLiteral("update FLD set FLD_NAME = FLD_NAME where FLD_ID = 0"));
    int rows = -1;
    OnNextModal([&](QWidget *AWin) {
        auto *list = qobject_cast<TFmTriList *>(AWin);
        ASSERT_NE(list, nullptr);
        rows = list->PnTblTri->RowCount();
        SaveShot(AWin, "trigger-list");
        list->done(QDialog::Accepted);
    });
    count->ButtonClick();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(count->Value(), Variant(qint64(1)));
    EXPECT_FALSE(fldCard->PnCtrl()->Modified());

    DropTri(saved, true);
    EXPECT_EQ(prj->TriDst(), 0);
}

TEST_F(Configurator, TheDesignerPlacesMovesRetypesAndSavesControls)
{
    TPnCrdDesig d(nullptr);
    d.resize(900, 600);
    d.show();
    const qint64 crd = DefaultCard("CLIENT");
    d.SetCrdId(crd);
    ASSERT_NE(d.FmCrd(), nullptr);
    QList<TFld *> free = d.FreeFields();
    EXPECT_TRUE(free.contains(F("CLIENT", "CLIENT_PRJ")));
    EXPECT_TRUE(free.contains(F("CLIENT", "CLIENT_MEMO")));
    for (TFld *f : free)
        EXPECT_FALSE(f->NoCrd());
    TWinCtrl *root = d.FmCrd()->PnCtrl()->RootWinCtrl();
    EXPECT_EQ(d.NodeText(root), QStringLiteral("Корень"));
    const int before = int(root->Ctrl()->Children().size());

    // From the root: below the card's lowest control (not over "Название"), in its columns, as the last node.
    const TCtrl *lowest = root->Ctrl()->Children().back();
    for (const TCtrl *c : root->Ctrl()->Children())
        if (c->CTop().toInt() > lowest->CTop().toInt())
            lowest = c;
    const qint64 lowTop = lowest->CTop().toInt();
    d.Focus(root);
    TWinCtrl *a = d.AddField(F("CLIENT", "CLIENT_PRJ"));
    ASSERT_NE(a, nullptr);
    const TCtrl *ca = a->Ctrl();
    EXPECT_EQ(ca->CLeft(), lowest->CLeft());
    EXPECT_EQ(ca->CTop(), Variant(lowTop + 22));
    EXPECT_EQ(ca->LLeft(), lowest->LLeft());
    EXPECT_EQ(ca->LTop(), Variant(lowest->LTop().toInt() + 22));
    EXPECT_EQ(ca->CWidth(), Variant(120));
    EXPECT_EQ(root->Ctrl()->Children().back(), ca);
    QTreeWidgetItem *rootItem = d.vt->topLevelItem(0);
    EXPECT_EQ(rootItem->child(rootItem->childCount() - 1)->text(0), QStringLiteral("Проектов"));
    EXPECT_GE(d.FmCrd()->PnCtrl()->height(), int(lowTop) + 22 + 21 + 8);
    // The key's read-only boxes, the mandatory box of a not-null field.
    EXPECT_TRUE(d.cbROAdd->isEnabled());
    EXPECT_EQ(d.FreeFields().contains(F("CLIENT", "CLIENT_PRJ")), false);

    // Focused on it: the next control one row below, the label under its label, the width of the column's text
    // boxes.
    TWinCtrl *b = d.AddField(F("CLIENT", "CLIENT_MEMO"));
    const qint64 bTop = lowTop + 44, bLeft = ca->CLeft().toInt();
    EXPECT_EQ(b->Ctrl()->CTop(), Variant(bTop));
    EXPECT_EQ(b->Ctrl()->CLeft(), Variant(bLeft));
    EXPECT_EQ(b->Ctrl()->LTop(), Variant(ca->LTop().toInt() + 22));
    EXPECT_EQ(b->Ctrl()->LLeft(), ca->LLeft());
    EXPECT_EQ(b->Ctrl()->CWidth(), lowest->CWidth());
    // Moving: 8 pixels sideways, a row of 22 down, the label with it.
    d.Move(TPnCrdDesig::btBottom);
    d.Move(TPnCrdDesig::btRigth);
    EXPECT_EQ(b->Ctrl()->CTop(), Variant(bTop + 22));
    EXPECT_EQ(b->Ctrl()->LTop(), Variant(ca->LTop().toInt() + 44));
    EXPECT_EQ(b->Ctrl()->CLeft(), Variant(bLeft + 8));
    EXPECT_EQ(b->WinControl()->pos(), QPoint(int(bLeft) + 8, int(bTop) + 22));
    // Moved past the card's right edge, the control widens the card instead of being cut off.
    for (int i = 0; i < 6; ++i)
        d.Move(TPnCrdDesig::btRigth);
    EXPECT_GE(d.FmCrd()->PnCtrl()->width(), b->WinControl()->geometry().right() + 1 + 8);
    EXPECT_GE(d.FmCrd()->width(), b->WinControl()->geometry().right() + 1 + 8);
    for (int i = 0; i < 6; ++i)
        d.Move(TPnCrdDesig::btLeft);
    d.Move(TPnCrdDesig::btLeft);
    // An edit box switched to a memo is 21 high; back again, the height is left to the control.
    d.SetFocusedType(ctStrMemo);
    b = d.FocusedData();
    EXPECT_EQ(b->Ctrl()->CHeight(), Variant(21));
    EXPECT_TRUE(d.Arrows[TPnCrdDesig::btHeightUp]->isEnabled());
    d.SetFocusedType(ctStrEdit);
    b = d.FocusedData();
    EXPECT_TRUE(b->Ctrl()->CHeight().isEmpty());
    EXPECT_FALSE(d.Arrows[TPnCrdDesig::btHeightUp]->isEnabled());

    // A page control from the root: left 8, height 154, the container's width less 16; tabs go to its end.
    d.Focus(root);
    TWinCtrl *pc = d.AddPageCon();
    EXPECT_EQ(pc->Ctrl()->CLeft(), Variant(8));
    EXPECT_EQ(pc->Ctrl()->CHeight(), Variant(154));
    EXPECT_EQ(pc->Ctrl()->CWidth(), Variant(root->WinControl()->width() - 16));
    // The card grows to show it.
    EXPECT_GE(d.FmCrd()->PnCtrl()->height(), 8 + 154 + 8);
    TWinCtrl *t1 = d.AddTab(QStringLiteral("Основное"));
    d.Focus(pc);
    TWinCtrl *t2 = d.AddTab(QStringLiteral("Проекты"));
    ASSERT_EQ(pc->Ctrl()->Children().size(), 2u);
    EXPECT_EQ(pc->Ctrl()->Children().back(), t2->Ctrl());
    // Drag rules: a tab stays in its page control, a page control not into itself, the root never moves.
    EXPECT_FALSE(d.CanDrop(t1, a));
    EXPECT_TRUE(d.CanDrop(t2, t1));
    EXPECT_FALSE(d.CanDrop(pc, t1));
    EXPECT_FALSE(d.CanDrop(root, a));
    EXPECT_TRUE(d.CanDrop(a, t1));
    d.Drop(a, t1);
    EXPECT_EQ(a->Ctrl()->Parent, t1->Ctrl());
    EXPECT_EQ(a->WinControl()->parentWidget(), t1->WinControl());
    EXPECT_EQ(a->Ctrl()->CTop(), Variant(lowTop + 22));
    d.Drop(t2, t1);
    EXPECT_EQ(pc->Ctrl()->Children().front(), t2->Ctrl());
    SaveShot(&d, "designer");

    // The popup menus: what each kind of control offers.
    d.Focus(pc);
    QStringList items;
    for (QAction *act : d.CreatePM()->actions())
        items << act->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Добавить вкладку..."), QStringLiteral("Удалить панель вкладок")}));

    // Saving writes the tree and the sizes; the stored tree is a nested set with the root at 1 .. 2n.
    d.Save();
    EXPECT_FALSE(d.Modified());
    const qint64 n = N(QStringLiteral("select count(*) from CTRL where CRD_ID = %1").arg(crd));
    EXPECT_EQ(n, before + 1 + 2 + 1 + 1 + 1);
    EXPECT_EQ(N(QStringLiteral("select CTRL_RGT from CTRL where CRD_ID = %1 and CTRL_LFT = 1").arg(crd)), 2 * n);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    // Deleting the page control takes its tabs and their controls with it.
    d.Focus(pc);
    d.DeleteFocused();
    EXPECT_TRUE(d.Modified());
    EXPECT_TRUE(d.FreeFields().contains(F("CLIENT", "CLIENT_PRJ")));
    // Leaving with unsaved changes asks; No leaves the stored card as it was.
    dialogs.answers = {mrNo};
    d.SetCrdId(Variant::null());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].message.contains(QStringLiteral("Сохранить изменения?")));
    EXPECT_EQ(N(QStringLiteral("select count(*) from CTRL where CRD_ID = %1").arg(crd)), n);
    EXPECT_EQ(d.FmCrd(), nullptr);
}

TEST_F(Configurator, TheLoginCardIsNotSavedWithoutItsPasswordField)
{
    TPnCrdDesig d(nullptr);
    const qint64 auth = N(QStringLiteral("select CRD_ID from CRD where CRD_SID = 'Auth'"));
    d.SetCrdId(auth);
    TWinCtrl *pas = d.FmCrd()->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_PAS"));
    ASSERT_NE(pas, nullptr);
    d.Focus(pas);
    d.DeleteFocused();
    EXPECT_EQ(errorOf([&] { d.Save(); }),
              QStringLiteral("Поле \"%1\" должно быть на карточке.").arg(F("USR", "USR_PAS")->Name()));
    EXPECT_EQ(N(QStringLiteral("select count(*) from CTRL where CRD_ID = %1").arg(auth)), 3);
}

TEST_F(Configurator, TheColumnEditorsPreviewFollowsTheChecksAndSaveStoresItsOrderAndWidths)
{
    u.Exec(QStringLiteral("update CLIENT set CLIENT_PRJ = 7"));
    u.Commit();
    TFld *prj = F("CLIENT", "CLIENT_PRJ");
    TFld *email = nullptr;
    for (TFld *f : obj("CLIENT")->FldList)
        if (f->Name() == QStringLiteral("Email"))
            email = f;
    ASSERT_NE(email, nullptr);
    const qint64 view =
        N(QStringLiteral("select min(TBL_ID) from TBL where OBJ_ID = %1 and TBL_DEF = 1").arg(obj("CLIENT")->Id()));
    const QString items = QStringLiteral("select count(*) from TBLIT where TBL_ID = %1").arg(view);
    const qint64 stored = N(items);

    TPnObjTreeChkTbl ed(nullptr);
    ed.resize(700, 500);
    ed.show();
    ed.SetObj(obj("CLIENT"));
    // Loading the view again, none, and again: the preview lets go of its columns before their items are freed.
    ed.SetTblId(view);
    ed.SetTblId(view);
    ed.SetTblId(Variant::null());
    ed.SetTblId(view);
    TPnTbl *pv = ed.PnTbl;
    QHeaderView *header = pv->Grid()->header();
    auto headers = [&] {
        QStringList h;
        for (int v = 0; v < header->count(); ++v)
            h << pv->Model()->headerData(header->logicalIndex(v), Qt::Horizontal, Qt::DisplayRole).toString();
        return h;
    };
    const QStringList before = headers();
    ASSERT_TRUE(before.contains(email->Name())) << before.join(QLatin1Char(',')).toStdString();
    ASSERT_FALSE(before.contains(prj->Name()));

    // Checked: the column comes last, with the wider of the type's width and its caption's, and its values.
    ed.CheckNode(ed.FindNode({prj}));
    ASSERT_EQ(headers(), QStringList(before) << prj->Name());
    int col = header->logicalIndex(header->count() - 1);
    EXPECT_EQ(header->sectionSize(col),
              std::max(DB().FldTypeToColWidth(ftInteg), header->fontMetrics().horizontalAdvance(prj->Name()) + 15));
    ASSERT_GT(pv->RowCount(), 0);
    EXPECT_EQ(pv->Model()->data(pv->Model()->index(0, col), Qt::DisplayRole).toString(), QStringLiteral("7"));
    // Unchecked: its column goes. A sort by the new column shows in the preview's header.
    ed.UncheckNode(ed.FindNode({email}));
    EXPECT_FALSE(headers().contains(email->Name()));
    col = header->logicalIndex(header->count() - 1);
    ed.vt()->setCurrentIndex(ed.FindNode({prj}));
    ed.SortBy(1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), col);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Nothing is stored before "Сохранить".
    EXPECT_EQ(N(items), stored);
    SaveShot(&ed, "column-editor");

    // The user drags the new column to the front and widens it; "Сохранить" stores the columns with that order
    // and width, and the preview shows them so after reloading.
    header->moveSection(header->visualIndex(col), 0);
    header->resizeSection(col, 150);
    ed.MyToolBar()->GetByBtnType(TBtnType::btSave)->trigger();
    EXPECT_EQ(N(items), stored);
    const QString item = QStringLiteral("select %1 from TBLIT where TBL_ID = %2 and FLD_ID = %3");
    EXPECT_EQ(N(item.arg(QStringLiteral("TBLIT_POS")).arg(view).arg(prj->Id())), 0);
    EXPECT_EQ(N(item.arg(QStringLiteral("TBLIT_WIDTH")).arg(view).arg(prj->Id())), 150);
    EXPECT_EQ(N(item.arg(QStringLiteral("TBLIT_SORT")).arg(view).arg(prj->Id())), 0);
    EXPECT_EQ(N(item.arg(QStringLiteral("count(*)")).arg(view).arg(email->Id())), 0);
    ASSERT_FALSE(headers().isEmpty());
    EXPECT_EQ(headers().first(), prj->Name());
    EXPECT_EQ(header->sectionSize(header->logicalIndex(0)), 150);
    EXPECT_TRUE(ed.NodeChecked(ed.FindNode({prj})));
    EXPECT_FALSE(ed.NodeChecked(ed.FindNode({email})));
    EXPECT_EQ(u.SchemaDiffs(), QStringList());
    for (const auto &shown : dialogs.shown)
        ADD_FAILURE() << shown.message.toStdString();
}

TEST_F(Configurator, ANewFieldTakesItsPlaceInTheFieldsGridNotTheFocusedOne)
{
    TMDIConf w;
    w.resize(1000, 640);
    w.show();
    w.PnTblObj->Open(obj("CLIENT")->Id());
    ASSERT_TRUE(WaitFor([&] { return w.CurrentObj() == obj("CLIENT"); }));
    w.PnTblFld->GotoEnd();
    const int rows = w.PnTblFld->RowCount();
    ASSERT_GT(rows, 2);
    TFld *pk = obj("FLD")->PKFld;
    const Variant first = w.PnTblFld->GetDataByIndexFld(0, pk);
    w.PnTblFld->Open(first);
    // The card posts a field and tells the grid, as after OK (the catalog in memory stays as the window knows it).
    const qint64 added = u.AddFld(obj("CLIENT")->Id(), QStringLiteral("CLIENT_SITE"), QStringLiteral("Str"),
                                  QStringLiteral("Сайт"), 100);
    w.PnTblFld->CrdChange(added, true);
    ASSERT_EQ(w.PnTblFld->RowCount(), rows + 1);
    EXPECT_EQ(w.PnTblFld->GetDataByIndexFld(0, pk), first);
    EXPECT_EQ(w.PnTblFld->GetDataByIndexFld(rows, pk).toInt(), added);
    EXPECT_EQ(w.PnTblFld->RecId().toInt(), added);
}
