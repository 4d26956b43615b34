// The saved filters under a grid's filter button: the menu of a user who did not write them, the filters another
// user hid from him applied to the grid, its selection dialog and its combo boxes alike, choosing and resetting,
// and the quick filter and "Сбросить" for a user without the advanced filter.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrSave.h"
#include "client/engine/SQL.h"
#include "client/workspace/Align.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/TblModel.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The order numbers a grid shows, sorted.
QStringList Numbers(TPnTbl &pn)
{
    pn.GotoEnd();
    const int col = pn.SelectSQL().AddFld(ObjList().GetObjByTable(QStringLiteral("ORD"))->GetFldByField(
        QStringLiteral("ORD_NUM")));
    QStringList r;
    for (int i = 0; i < pn.RowCount(); ++i)
        r << pn.Model()->Value(i, col).toString();
    r.sort();
    return r;
}

// The filter button's entries as "name" with "+" when checked, visible ones only, in menu order.
QStringList Menu(TPnTbl &pn)
{
    QStringList r;
    for (TMyToolBtn *item : FltrMenuItems(pn.FltrBtn()))
        if (item->isVisible())
            r << item->text() + (item->isChecked() ? QStringLiteral("+") : QString());
    return r;
}

TMyToolBtn *Entry(TPnTbl &pn, const QString &text)
{
    for (TMyToolBtn *item : pn.FltrBtn()->Items)
        if (item->text() == text)
            return item;
    return nullptr;
}

// The shipped orders 2024-001 ... 2024-004. Another user saved filters on them: a hidden one that leaves out 002,
// and a permanent default one that leaves out 003; the user "me" has one of his own that keeps 001 only.
struct PnTblSavedFltrTest : ::testing::Test
{
    void SetUp() override
    {
        me = e.AddUser(QStringLiteral("me"));
        other = e.AddUser(QStringLiteral("other"));
        for (qint64 u : {me, other})
            e.SetRights(u, QStringLiteral("ORD"), aReadTbl, aReadTbl);
        Filter("Без второго", other, afPermDefHide, "2024-002", true);
        Filter("Без третьего", other, afPermDef, "2024-003", true);
        Filter("Только первый", me, afNoAcc, "2024-001", false);
        e.SignInAs(me);
        host.resize(700, 300);
    }

    void Filter(const char *name, qint64 owner, TAccF level, const char *number, bool no)
    {
        TFltr f;
        f.SetName(QString::fromUtf8(name));
        f.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
        f.SetUsrId(owner);
        f.SetAccFId(e.AccFCode(level));
        f.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")), nullptr, no,
                   fitContaining, fitvConst, QString::fromLatin1(number), fifNone, nullptr, Variant::null());
        f.Save(false);
    }

    TPnTbl *Grid()
    {
        auto *pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(e.Obj(QStringLiteral("ORD")), nullptr, me);
        host.show();
        pn->Open();
        return pn;
    }

    EngineDb e;
    ScriptedDialogs dialogs;
    QWidget host;
    qint64 me = 0, other = 0;
};

} // namespace

TEST_F(PnTblSavedFltrTest, HiddenFiltersOfOthersApplyToTheGridItsSelectionDialogAndComboBoxesAlike)
{
    TPnTbl *pn = Grid();
    // The other user's hidden filter is not offered; his permanent default one is, checked.
    EXPECT_EQ(Menu(*pn), (QStringList{QStringLiteral("Только первый"), QStringLiteral("Без третьего+")}));
    const QStringList grid = Numbers(*pn);
    EXPECT_EQ(grid, (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-004")}));
    EXPECT_TRUE(pn->FltrActive());

    // The selection dialog lists the same rows.
    QStringList selection;
    OnNextModal([&selection](QWidget *w) {
        selection = Numbers(*qobject_cast<TFmSelVal *>(w)->PnGrpTbl()->PnTbl());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TFmSelVal dlg;
    dlg.Init(e.Obj(QStringLiteral("ORD")), nullptr, QString(), QString());
    dlg.Execute(&host);
    EXPECT_EQ(selection, grid);

    // A combo box of orders leaves out the hidden row as well (it has no menu, so the permanent one does not apply).
    TFldTmpl tmpl(e.Obj(QStringLiteral("ORD")));
    ASSERT_TRUE(tmpl.CreateSQL(TFldTmplType::fttCombo, Variant::null()));
    QStringList combo;
    for (const TFldTmplItem &item : tmpl.ComboItems())
        combo << item.Text;
    EXPECT_EQ(combo.filter(QStringLiteral("2024-002")), QStringList());
    EXPECT_EQ(combo.filter(QStringLiteral("2024-003")).size(), 1);
    // So does the grid's count.
    pn->ShowCount();
    ASSERT_TRUE(RunUntil([&] { return !pn->Counting(); }));
    EXPECT_EQ(pn->Count().toInt(), 2);
}

TEST_F(PnTblSavedFltrTest, ChoosingAndResettingSavedFiltersWithoutTheAdvancedFilterRight)
{
    TPnTbl *pn = Grid();
    // Without the advanced filter right: the quick filter, "Сбросить" and the saved filters, no advanced filter.
    EXPECT_EQ(pn->MyToolBar()->GetByBtnType(TBtnType::btAdvFltr), nullptr);
    ASSERT_NE(Entry(*pn, QStringLiteral("Сбросить")), nullptr);
    EXPECT_TRUE(pn->FltrBtn()->isEnabled());

    Entry(*pn, QStringLiteral("Только первый"))->trigger();
    EXPECT_EQ(Menu(*pn), (QStringList{QStringLiteral("Только первый+"), QStringLiteral("Без третьего+")}));
    EXPECT_EQ(Numbers(*pn), QStringList{QStringLiteral("2024-001")});
    // A second click leaves a temporary filter on; a permanent one switches.
    Entry(*pn, QStringLiteral("Только первый"))->trigger();
    Entry(*pn, QStringLiteral("Без третьего"))->trigger();
    EXPECT_EQ(Menu(*pn), (QStringList{QStringLiteral("Только первый+"), QStringLiteral("Без третьего")}));
    EXPECT_EQ(Numbers(*pn), QStringList{QStringLiteral("2024-001")});

    // "Сбросить" takes off the temporary filters; the forced one stays in force.
    Entry(*pn, QStringLiteral("Сбросить"))->trigger();
    EXPECT_EQ(Menu(*pn), (QStringList{QStringLiteral("Только первый"), QStringLiteral("Без третьего")}));
    EXPECT_EQ(Numbers(*pn),
              (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003"), QStringLiteral("2024-004")}));
    EXPECT_FALSE(pn->FltrActive());
    EXPECT_FALSE(pn->FltrBtn()->Marked());

    // The menu read again keeps the checks of the filters still there.
    Entry(*pn, QStringLiteral("Без третьего"))->trigger();
    Filter("Новый", me, afTempDef, "2024", false);
    pn->RefillFltrMenu();
    EXPECT_EQ(Menu(*pn), (QStringList{QStringLiteral("Новый"), QStringLiteral("Только первый"),
                                      QStringLiteral("Без третьего+")}));

    // With the right and an editor plugged in, the advanced filter is offered too.
    e.Exec(QStringLiteral("update UOA set UOA_ADVFLTR = 1 where USR_ID = :U"), {me});
    TPnTbl::AdvFltrEditor() = [](TPnTbl *, TFltr &) { return false; };
    TPnTbl *withRight = Grid();
    EXPECT_NE(withRight->MyToolBar()->GetByBtnType(TBtnType::btAdvFltr), nullptr);
    TPnTbl::AdvFltrEditor() = nullptr;
}
