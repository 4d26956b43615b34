/*
 * Tests the value template on the object card of the catalog object OBJ. The card's template
 * control shows the template string in its line edit and has a button that opens a TWinObjValue
 * editor listing the template fields. In that editor Delete asks before removing a field, and
 * Insert opens a field tree where a field can be reached through a link. Saving the card writes
 * the template fields and their paths to OBJVALUE and OBJVALPT, and the string to OBJ_TMPL, and
 * the object in memory matches them. The second test checks when the button is shown and when it
 * refuses to open.
 */
#include "client/admin/ConfCards.h"
#include "client/admin/FmCrdObj.h"
#include "client/admin/PnCtrlObj.h"
#include "client/admin/WinCtrlObjTmpl.h"
#include "client/admin/WinObjValue.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/engine/RecObj.h"
#include "client/workspace/FmSelFld.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QAction>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }
// Goes through obj(), so the table must be in the catalog for the field lookup to run.
TFld *fld(const char *table, const char *field) { return obj(table)->GetFldByField(QString::fromLatin1(field)); }

// Reads column 0 of each top-level row of the editor's model, so fields read through a link come
// out as the editor shows them, e.g. "Клиент>Название".
QStringList Shown(TWinObjValue *AWin)
{
    QStringList texts;
    auto *model = AWin->vt()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, 0).data().toString();
    return texts;
}

// The template as the catalog stores it: each field with its path, in order.
QStringList Stored(UserObjects &u, qint64 AObjId)
{
    QStringList rows;
    // The count bounds the loop; each pass then fetches one row, so the result follows OBJVALUE_ID
    // order.
    const int n = u.Sel(QStringLiteral("select count(*) from OBJVALUE where OBJ_ID = %1").arg(AObjId)).toInt();
    for (int i = 0; i < n; ++i) {
        // The rows clause counts from 1, so pass i reads row i + 1; for i = 0 that is "rows 1 to
        // 1", the lowest id.
        const Variant id = u.Sel(QStringLiteral("select OBJVALUE_ID from OBJVALUE where OBJ_ID = %1 order by "
                                                "OBJVALUE_ID rows %2 to %2")
                                     .arg(AObjId)
                                     .arg(i + 1));
        QString row = u.Sel(QStringLiteral("select F.FLD_FIELD from OBJVALUE V join FLD F on F.FLD_ID = V.FLD_ID "
                                           "where V.OBJVALUE_ID = %1").arg(id.toInt()))
                          .toString();
        // list() joins the path's field names with '>' into one value and gives null when the
        // field has no OBJVALPT rows.
        const Variant path = u.Sel(QStringLiteral("select list(F.FLD_FIELD, '>') from OBJVALPT P join FLD F on "
                                                  "F.FLD_ID = P.FLD_ID where P.OBJVALUE_ID = %1").arg(id.toInt()));
        // Only a field with a path gets a prefix, e.g. "CLIENT_ID" + '>' + "CLIENT_NAME"; a field
        // without one stays bare, e.g. "ORD_NUM".
        if (!path.isNull())
            row = path.toString() + QLatin1Char('>') + row;
        rows << row;
    }
    return rows;
}

// The template button is one of the line edit's actions, so any visible action on the edit counts
// as the button being shown.
bool ButtonShown(TWinCtrl *AWinCtrl)
{
    for (QAction *a : AWinCtrl->Edit()->actions())
        if (a->isVisible())
            return true;
    return false;
}

class ObjTmplTest : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;

    // The card tests need these registered, because the cast at the first test's CrdCreate expects
    // a TFmCrdObj.
    void SetUp() override { RegisterConfCards(); }
};

} // namespace

TEST_F(ObjTmplTest, TheValueTemplateIsEditedOnTheObjectCardAndSaved)
{
    TObj *orders = obj("ORD");
    // Starting state: the orders' template holds two fields, and the rest of the test counts from
    // it.
    ASSERT_EQ(Stored(u, orders->Id()), (QStringList{QStringLiteral("ORD_NUM"), QStringLiteral("ORD_DATE")}));
    auto card = CrdCreate(obj("OBJ"), cmEdit);
    ASSERT_NE(dynamic_cast<TFmCrdObj *>(card.get()), nullptr);
    card->Init();
    // Loads the orders object's own row into the card, so the template control shows that object's
    // template.
    card->SetRecId(orders->Id());
    auto *pn = static_cast<TPnCtrlObj *>(card->PnCtrl());
    TWinCtrlObjTmpl *tmpl = pn->WinCtrlObjTmpl();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->Edit()->text(), QStringLiteral("№ %s от %s"));
    EXPECT_TRUE(ButtonShown(tmpl));

    // Cancel in the editor changes nothing.
    OnModalOf<TWinObjValue>([&](TWinObjValue *w) {
        EXPECT_EQ(w->windowTitle(), obj("OBJVALUE")->Name());
        EXPECT_EQ(Shown(w), (QStringList{QStringLiteral("Номер"), QStringLiteral("Дата")}));
        w->Focus(0);
        QTest::keyClick(w->vt(), Qt::Key_Delete);
        EXPECT_EQ(Shown(w), (QStringList{QStringLiteral("Дата")}));
        w->PnBotBtns()->GetButton(TBotBtnType::bbtCancel)->click();
    });
    // Runs the editor modally; the handler registered just before does the user's part inside it,
    // so it must be registered before this call.
    tmpl->ButtonClick();
    EXPECT_FALSE(pn->Modified());
    EXPECT_EQ(pn->RecObj()->TmplFldList.Count(), 2);

    // The date gives way to the client's name, reached through the order's link: deleting asks first (the first
    // answer is no), adding picks the field in the field tree.
    dialogs.answers = {mrNo, mrYes};
    OnModalOf<TWinObjValue>([&](TWinObjValue *w) {
        w->Focus(1);
        QTest::keyClick(w->vt(), Qt::Key_Delete);
        EXPECT_EQ(Shown(w).size(), 2);
        QTest::keyClick(w->vt(), Qt::Key_Delete);
        EXPECT_EQ(Shown(w), (QStringList{QStringLiteral("Номер")}));
        // Registered before Insert because Insert opens the field tree modally from inside the
        // running editor.
        OnModalOf<TFmSelFld>([&](TFmSelFld *sel) {
            const QModelIndex link = sel->PnObjTree()->FindNode({fld("ORD", "CLIENT_ID")});
            ASSERT_TRUE(link.isValid());
            sel->PnObjTree()->vt()->expand(link);
            const QModelIndex name = sel->PnObjTree()->FindNode({fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")});
            ASSERT_TRUE(name.isValid());
            sel->PnObjTree()->FocusNode(name);
            sel->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
        });
        QTest::keyClick(w->vt(), Qt::Key_Insert);
        EXPECT_EQ(Shown(w), (QStringList{QStringLiteral("Номер"), QStringLiteral("Клиент>Название")}));
        SaveShot(w, "value_template");
        w->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
    tmpl->ButtonClick();
    // One question in the cancelled editor, two here.
    ASSERT_EQ(dialogs.shown.size(), 3);
    for (const auto &d : dialogs.shown)
        EXPECT_EQ(d.message, QStringLiteral("Удалить поле?"));
    EXPECT_TRUE(pn->Modified());
    EXPECT_TRUE(pn->RecObj()->TmplFldList.Modified);
    // The card's own list changed; the object's stays as it is until the card is saved.
    EXPECT_EQ(orders->TmplFldList.Count(), 2);
    EXPECT_EQ(orders->TmplFldList[1]->Fld(), fld("ORD", "ORD_DATE"));

    // Return in the template edit accepts the card; this handler runs inside the Execute call
    // below.
    OnModalOf<TFmCrdObj>([&](TFmCrdObj *w) {
        tmpl->Edit()->setFocus();
        tmpl->Edit()->setText(QStringLiteral("№ %s, %s"));
        SaveShot(w, "object_card_template");
        QTest::keyClick(tmpl->Edit(), Qt::Key_Return);
    });
    // When the save fails, the last dialog message is printed to explain why.
    ASSERT_TRUE(card->Execute(nullptr)) << (dialogs.shown.isEmpty() ? "" : dialogs.shown.last().message.toStdString());

    const QStringList expected{QStringLiteral("ORD_NUM"), QStringLiteral("CLIENT_ID>CLIENT_NAME")};
    EXPECT_EQ(Stored(u, orders->Id()), expected);
    EXPECT_EQ(u.Sel(QStringLiteral("select OBJ_TMPL from OBJ where OBJ_ID = %1").arg(orders->Id())).toString(),
              QStringLiteral("№ %s, %s"));
    // In memory at once, and the same after the next catalog read.
    for (int pass = 0; pass < 2; ++pass) {
        // The object is looked up again on each pass, so the second pass, after Commit, checks the
        // object the catalog holds then.
        TObj *o = obj("ORD");
        ASSERT_EQ(o->TmplFldList.Count(), 2) << pass;
        EXPECT_EQ(o->TmplFldList[0]->Fld(), fld("ORD", "ORD_NUM")) << pass;
        EXPECT_FALSE(o->TmplFldList[0]->HasPath()) << pass;
        EXPECT_EQ(o->TmplFldList[1]->Fld(), fld("CLIENT", "CLIENT_NAME")) << pass;
        EXPECT_TRUE(o->TmplFldList[1]->HasPath()) << pass;
        ASSERT_EQ(o->TmplFldList[1]->Path.Count(), 1) << pass;
        EXPECT_EQ(o->TmplFldList[1]->Path[0], fld("ORD", "CLIENT_ID")) << pass;
        EXPECT_EQ(o->Tmpl(), QStringLiteral("№ %s, %s")) << pass;
        u.Commit();
    }
}

TEST_F(ObjTmplTest, TheTemplateButtonIsThereOnlyWhereATemplateCanBeEdited)
{
    // Read-only hides it.
    auto card = CrdCreate(obj("OBJ"), cmEdit);
    card->Init();
    card->SetRecId(obj("CLIENT")->Id());
    TWinCtrlObjTmpl *tmpl = static_cast<TPnCtrlObj *>(card->PnCtrl())->WinCtrlObjTmpl();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(ButtonShown(tmpl));
    // Read-only mode hides the button, and leaving it shows the button again.
    tmpl->SetReadOnly(true);
    EXPECT_FALSE(ButtonShown(tmpl));
    tmpl->SetReadOnly(false);
    EXPECT_TRUE(ButtonShown(tmpl));

    // A new object has no fields to choose yet.
    auto added = CrdCreate(obj("OBJ"), cmAdd);
    added->Init();
    added->SetDefaultValues(nullptr, Variant::null());
    TWinCtrlObjTmpl *newTmpl = static_cast<TPnCtrlObj *>(added->PnCtrl())->WinCtrlObjTmpl();
    ASSERT_NE(newTmpl, nullptr);
    // On an object that has not been saved yet, ButtonClick must throw ExceptionPos before any
    // editor opens. If the call returns instead, ADD_FAILURE records that; an exception of any
    // other type escapes to gtest.
    try {
        newTmpl->ButtonClick();
        ADD_FAILURE() << "the editor opened";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Поля шаблона значения выбираются после сохранения объекта."));
    }

    // The filter card has no template button.
    auto fltr = CrdCreate(obj("OBJ"), cmFltr);
    fltr->Init();
    fltr->SetDefaultValues(nullptr, Variant::null());
    TWinCtrlObjTmpl *fltrTmpl = static_cast<TPnCtrlObj *>(fltr->PnCtrl())->WinCtrlObjTmpl();
    ASSERT_NE(fltrTmpl, nullptr);
    EXPECT_FALSE(ButtonShown(fltrTmpl));
}
