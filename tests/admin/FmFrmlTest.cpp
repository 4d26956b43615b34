#include "client/admin/FmCrdFrmlValue.h"
#include "client/admin/FmFrml.h"
#include "client/admin/PnCtrlFrmlValue.h"
#include "client/admin/WinCtrlFrmlFldType.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/SQL.h"
#include "client/workspace/FmSelFld.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }
TFld *fld(const char *table, const char *field) { return obj(table)->GetFldByField(QString::fromLatin1(field)); }

// The user picks a function in the selection dialog of the function table.
void PickFunc(TFrmlFunc AFunc)
{
    OnNextModal([AFunc](QWidget *w) {
        auto *dlg = qobject_cast<TFmSelVal *>(w);
        ASSERT_NE(dlg, nullptr);
        TPnTbl *pn = dlg->PnGrpTbl()->PnTbl();
        pn->GotoEnd();
        const int pk = pn->SelectSQL().PKSQLFldIndex();
        const Variant code = DB().FrmlFuncToCode(AFunc);
        for (int i = 0; i < pn->RowCount(); ++i)
            if (pn->Model()->Value(i, pk) == code)
                pn->Grid()->setCurrentIndex(pn->Grid()->model()->index(i, 0));
        dlg->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
}

// The user picks a field (links first) in the field dialog.
void PickFld(QList<TFld *> AChain)
{
    OnNextModal([AChain](QWidget *w) {
        auto *dlg = qobject_cast<TFmSelFld *>(w);
        ASSERT_NE(dlg, nullptr);
        TPnObjTree *tree = dlg->PnObjTree();
        for (int i = 1; i < AChain.size(); ++i)
            tree->vt()->expand(tree->FindNode(AChain.mid(0, i)));
        tree->FocusNode(tree->FindNode(AChain));
        dlg->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
}

// The user types a constant: its type, then its value in the box that follows the type.
void TypeConst(TFldType AType, Variant AValue)
{
    OnNextModal([AType, AValue](QWidget *w) {
        auto *card = qobject_cast<TFmCrdFrmlValue *>(w);
        ASSERT_NE(card, nullptr);
        TPnCtrlFrmlValue *pn = card->PnCtrlFrmlValue();
        pn->WinCtrlFldType()->SetValue(DB().FldTypeToCode(AType));
        pn->WinCtrlValue()->SetValue(AValue);
        card->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
}

std::unique_ptr<TFrmlIt> Node(TFrmlFunc AFunc, std::vector<std::unique_ptr<TFrmlIt>> AChildren = {})
{
    auto n = std::make_unique<TFrmlIt>(ObjList());
    n->SetFunc(AFunc);
    for (auto &c : AChildren)
        n->FrmlItList.Add(std::move(c));
    return n;
}

std::unique_ptr<TFrmlIt> Operand(TFld *AFld, QList<TFld *> APath = {})
{
    auto n = std::make_unique<TFrmlIt>(ObjList());
    n->SetFldValue(AFld);
    for (TFld *f : APath)
        n->Path.Add(f);
    n->SetHasPath(!APath.isEmpty());
    return n;
}

template <class... T>
std::vector<std::unique_ptr<TFrmlIt>> Args(T... AArgs)
{
    std::vector<std::unique_ptr<TFrmlIt>> v;
    (v.push_back(std::move(AArgs)), ...);
    return v;
}

class FmFrmlTest : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;

    void ClickOk(TFmFrml &fm) { fm.PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click(); }
    void ClickCancel(TFmFrml &fm) { fm.PnBotBtns()->GetButton(TBotBtnType::bbtCancel)->click(); }
};

} // namespace

TEST_F(FmFrmlTest, NodesComeFromTheMenuDialogsAndAChangedRootKeepsItsChildrenUntilOkReportsIt)
{
    TFmFrml fm(QStringLiteral("Формула"));
    fm.Obj = obj("ORDLINE");
    fm.show();
    // The menu names the node kinds as the catalog names the columns of a formula node.
    QStringList captions;
    for (QAction *a : fm.PM()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Добавить \"Функция\"", "Добавить \"Поле-операнд\"",
                                     "Добавить \"Константа\"", "Изменить на", "Удалить"}));
    EXPECT_TRUE(fm.MenuAllowed());

    PickFunc(ffMul);
    fm.AddNode(TFmFrml::nkFunc);
    TFrmlIt *root = fm.Frml.RootFrmlIt();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Func(), ffMul);
    // A formula has one root: without a focused node the menu stays closed.
    EXPECT_FALSE(fm.MenuAllowed());

    fm.FocusFrmlIt(root);
    PickFld({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_ORDCNT")});
    fm.AddNode(TFmFrml::nkFld);
    TypeConst(ftNum182, Variant::fromScaled(250, 2));
    fm.AddNode(TFmFrml::nkValue);
    ASSERT_EQ(root->FrmlItList.Count(), 2);
    TFrmlIt *operand = root->FrmlItList[0];
    EXPECT_EQ(operand->FldValue(), fld("CLIENT", "CLIENT_ORDCNT"));
    EXPECT_EQ(operand->Path.Count(), 2);
    EXPECT_TRUE(operand->HasPath());
    TFrmlIt *constant = root->FrmlItList[1];
    EXPECT_EQ(constant->FldType(), ftNum182);
    EXPECT_EQ(constant->Value(), Variant::fromScaled(250, 2));
    EXPECT_TRUE(fm.Modified());
    // An expanded node shows its own text, a collapsed one the whole expression.
    const QModelIndex rootIdx = fm.IndexOf(root);
    EXPECT_TRUE(fm.vt()->isExpanded(rootIdx));
    EXPECT_EQ(rootIdx.data().toString(), root->Text(false));
    fm.vt()->collapse(rootIdx);
    EXPECT_EQ(rootIdx.data().toString(), fm.Frml.Text());
    EXPECT_TRUE(fm.Frml.Text().contains(QStringLiteral("Количество заказов")));

    // "Изменить на" a constant: the node's content changes, its two children stay.
    TypeConst(ftInteg, Variant(7));
    fm.ChangeNode(TFmFrml::nkValue);
    EXPECT_EQ(root->Func(), ffNone);
    EXPECT_EQ(root->FldType(), ftInteg);
    EXPECT_EQ(root->FrmlItList.Count(), 2);

    // OK reports the fault at the failing node; cancel keeps the editor open, yes stores the formula as it is.
    dialogs.answers = {mrCancel};
    ClickOk(fm);
    EXPECT_TRUE(fm.isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Формула имеет ошибку:\r\nУ константы не должно быть "
                                                        "параметров.\r\nСохранить формулу с ошибкой?"));
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(fm.FocusedFrmlIt(), root);
    dialogs.answers = {mrYes};
    ClickOk(fm);
    EXPECT_FALSE(fm.isVisible());
    EXPECT_EQ(fm.result(), int(mrOk));
    // Numbered for storage.
    EXPECT_EQ(root->Lft(), 1);
    EXPECT_EQ(root->Rgt(), 6);
}

TEST_F(FmFrmlTest, OperandsKeptBySummaryTriggersAreQuestionedUnlessReadThroughAPath)
{
    ASSERT_GT(fld("ORD", "ORD_SUM")->TriDst(), 0);
    ASSERT_GT(fld("ORD", "ORD_PAID")->TriDst(), 0);
    const QString question = QStringLiteral("Поле \"%1\" является полем-приемником.\r\nФормула не всегда будет "
                                            "реагировать на изменения триггером в этом поле.\r\nПродолжить?");
    TFmFrml fm(QStringLiteral("Долг"));
    fm.Obj = obj("ORD");
    fm.Frml.SetRootFrmlIt(Node(ffDed, Args(Operand(fld("ORD", "ORD_SUM")), Operand(fld("ORD", "ORD_PAID")))));
    bool firstRun = true;
    OnNextModal([&](QWidget *) {
        // Yes to the first, cancel to the second: the editor stays.
        dialogs.answers = {mrYes, mrCancel};
        ClickOk(fm);
        firstRun = fm.isVisible();
        EXPECT_EQ(dialogs.Messages(), QStringList({question.arg("Сумма"), question.arg("Оплачено")}));
        EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons(mbYes | mbCancel | mbYesToAll));
        // Yes to all asks once.
        dialogs.shown.clear();
        dialogs.answers = {mrYesToAll};
        ClickOk(fm);
    });
    EXPECT_TRUE(fm.Execute(nullptr));
    EXPECT_TRUE(firstRun);
    EXPECT_EQ(dialogs.Messages(), QStringList({question.arg("Сумма")}));

    // The same fields read from an order line through its link are not questioned.
    dialogs.shown.clear();
    TFmFrml line(QStringLiteral("Формула"));
    line.Obj = obj("ORDLINE");
    line.Frml.SetRootFrmlIt(Node(ffDed, Args(Operand(fld("ORD", "ORD_SUM"), {fld("ORDLINE", "ORD_ID")}),
                                             Operand(fld("ORD", "ORD_PAID"), {fld("ORDLINE", "ORD_ID")}))));
    OnNextModal([&](QWidget *) { ClickOk(line); });
    EXPECT_TRUE(line.Execute(nullptr));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FmFrmlTest, TheTreeReadsAsTheExpressionAndMovingANodeDoesNotAskOnCancel)
{
    // Количество + Цена * Сумма * 2
    TFmFrml fm(QStringLiteral("Формула"));
    fm.Obj = obj("ORDLINE");
    fm.Frml.SetRootFrmlIt(Node(ffAdd, Args(Operand(fld("ORDLINE", "ORDLINE_QTY")),
                                           Node(ffMul, Args(Operand(fld("ORDLINE", "ORDLINE_PRICE")),
                                                            Operand(fld("ORDLINE", "ORDLINE_SUM")))))));
    TFrmlIt *root = fm.Frml.RootFrmlIt();
    TFrmlIt *qty = root->FrmlItList[0];
    TFrmlIt *mul = root->FrmlItList[1];
    TFrmlIt *price = mul->FrmlItList[0];
    OnNextModal([&](QWidget *w) {
        // The top node is open; below it a node whose children are all leaves reads as one expression.
        EXPECT_TRUE(fm.vt()->isExpanded(fm.IndexOf(root)));
        EXPECT_FALSE(fm.vt()->isExpanded(fm.IndexOf(mul)));
        EXPECT_EQ(fm.IndexOf(root).data().toString(), root->Text(false));
        EXPECT_EQ(fm.IndexOf(mul).data().toString(), mul->Text(true));
        SaveShot(w, "formula_editor");

        // A node cannot go into its own subtree; onto a sibling it becomes that sibling's last child.
        EXPECT_FALSE(fm.CanMove(mul, price));
        EXPECT_FALSE(fm.CanMove(mul, mul));
        EXPECT_FALSE(fm.CanMove(root, qty));
        EXPECT_TRUE(fm.MoveNode(qty, mul));
        EXPECT_EQ(root->FrmlItList.Count(), 1);
        ASSERT_EQ(mul->FrmlItList.Count(), 3);
        EXPECT_EQ(mul->FrmlItList[2], qty);
        EXPECT_EQ(fm.vt()->model()->rowCount(fm.IndexOf(mul)), 3);
        EXPECT_FALSE(fm.Modified());
        ClickCancel(fm);
    });
    EXPECT_FALSE(fm.Execute(nullptr));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Deleting asks on cancel; no keeps the editor open.
    OnNextModal([&](QWidget *) {
        fm.FocusFrmlIt(price);
        QTest::keyClick(fm.vt(), Qt::Key_Delete);
        EXPECT_EQ(mul->FrmlItList.Count(), 2);
        EXPECT_TRUE(fm.Modified());
        dialogs.answers = {mrNo};
        ClickCancel(fm);
        EXPECT_TRUE(fm.isVisible());
        dialogs.answers = {mrYes};
        ClickCancel(fm);
    });
    EXPECT_FALSE(fm.Execute(nullptr));
    EXPECT_EQ(dialogs.Messages(), QStringList({"Отменить изменения?", "Отменить изменения?"}));

    // Deleting the root empties the formula; an empty formula is accepted as it is.
    OnNextModal([&](QWidget *) {
        fm.FocusFrmlIt(fm.Frml.RootFrmlIt());
        fm.DeleteNode();
        EXPECT_TRUE(fm.Frml.IsEmpty());
        EXPECT_EQ(fm.vt()->model()->rowCount(), 0);
        ClickOk(fm);
    });
    EXPECT_TRUE(fm.Execute(nullptr));
}

TEST_F(FmFrmlTest, AConstantWithoutTypeHasAReadOnlyValueAndIsRefused)
{
    TFmCrdFrmlValue card(obj("FRMLIT"), cmAdd);
    card.NoDetail = true;
    card.NoPost = true;
    card.InitBySId(QStringLiteral("Value"));
    card.SetDefaultValues(nullptr, Variant::null());
    TPnCtrlFrmlValue *pn = card.PnCtrlFrmlValue();
    ASSERT_NE(pn->WinCtrlFldType(), nullptr);
    ASSERT_NE(pn->WinCtrlValue(), nullptr);
    EXPECT_TRUE(pn->WinCtrlValue()->ReadOnly());
    OnNextModal([&](QWidget *w) {
        card.PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
        EXPECT_TRUE(w->isVisible());
        // A date: the value box becomes a date box, editable.
        pn->WinCtrlFldType()->SetValue(DB().FldTypeToCode(ftDate));
        EXPECT_EQ(pn->WinCtrlValue()->CtrlType(), ctDate);
        EXPECT_FALSE(pn->WinCtrlValue()->ReadOnly());
        SaveShot(w, "formula_constant");
        card.PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
    EXPECT_TRUE(card.Execute(nullptr));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Поле \"Тип константы\" обязательно к заполнению."));
}
