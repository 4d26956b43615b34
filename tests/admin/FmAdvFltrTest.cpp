// The advanced filter editor: conditions built by dragging fields onto the condition tree, their parameters, saving
// and reusing the user's own filters, and the editor run from a grid's filter button.

#include "client/admin/AdvFltrEditor.h"
#include "client/admin/FmAdvFltr.h"
#include "client/admin/PnCon.h"
#include "client/admin/PnPar.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrEdit.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSave.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/SQL.h"
#include "client/workspace/Align.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/TblModel.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinCtrlComboBox.h"
#include "client/workspace/WinCtrlObjEditBtn.h"
#include "foundation/DateSerial.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TFld *fld(const char *table, const char *field)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field));
}

// Drags the field reached through AChain (links first) from the editor's field tree and drops it onto the node
// ATarget of the condition tree (nothing: empty space below the nodes), as the mouse does.
void Drag(TFmAdvFltr &fm, const QList<TFld *> &AChain, const QModelIndex &ATarget = {})
{
    for (int i = 1; i < AChain.size(); ++i)
        fm.PnFld->vt()->expand(fm.PnFld->FindNode(AChain.mid(0, i)));
    const QModelIndex source = fm.PnFld->FindNode(AChain);
    ASSERT_TRUE(source.isValid());
    fm.PnFld->FocusNode(source);
    std::unique_ptr<QMimeData> mime(fm.PnFld->vt()->model()->mimeData({source}));
    QWidget *viewport = fm.PnCon->vt()->viewport();
    const QPoint pos = ATarget.isValid() ? fm.PnCon->vt()->visualRect(ATarget).center()
                                         : QPoint(4, viewport->height() - 4);
    QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QApplication::processEvents();
}

// The tree's texts, depth first, indented by two blanks per level.
QStringList Texts(TPnCon &pn, const QModelIndex &AParent = {}, int ALevel = 0)
{
    QStringList r;
    QAbstractItemModel *m = pn.vt()->model();
    for (int i = 0; i < m->rowCount(AParent); ++i) {
        const QModelIndex idx = m->index(i, 0, AParent);
        r << QString(ALevel * 2, QLatin1Char(' ')) + idx.data().toString();
        r << Texts(pn, idx, ALevel + 1);
    }
    return r;
}

QStringList Items(TWinCtrlComboBox &AComboBox)
{
    QStringList r;
    for (int i = 0; i < AComboBox.ComboBox()->count(); ++i)
        r << AComboBox.ComboBox()->itemText(i);
    return r;
}

// Chooses the item of that text, as the user does.
void Choose(TWinCtrlComboBox &AComboBox, const QString &AText)
{
    const int i = AComboBox.ComboBox()->findText(AText);
    ASSERT_GE(i, 0) << AText.toStdString();
    AComboBox.ComboBox()->setCurrentIndex(i);
    QApplication::processEvents();
}

// Types into a number box and takes it with Enter.
void TypeNumber(TWinCtrl &AWinCtrl, const QString &AText)
{
    QLineEdit *e = AWinCtrl.Edit();
    e->selectAll();
    QTest::keyClicks(e, AText);
    QTest::keyClick(e, Qt::Key_Return);
}

// Answers the next name dialog with AName (or cancels it with an empty AName), noting the text it started with.
void AnswerName(const QString &AName, QString *AStarted = nullptr)
{
    OnNextModal([AName, AStarted](QWidget *w) {
        auto *line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        if (AStarted)
            *AStarted = line->text() + QLatin1Char('|') + w->windowTitle();
        if (AName.isEmpty()) {
            QTest::keyClick(w, Qt::Key_Escape);
            return;
        }
        line->setText(AName);
        QTest::keyClick(line, Qt::Key_Return);
    });
}

// The orders (2024-001 ... 2024-004) of the shipped sample; the service's clock stands on Wednesday, 20 March 2024.
// The user "me" may read the orders and clients and compose filters; "other" has saved filters of his own.
struct FmAdvFltrTest : ::testing::Test
{
    void SetUp() override
    {
        me = e.AddUser(QStringLiteral("me"));
        other = e.AddUser(QStringLiteral("other"));
        for (const char *table : {"ORD", "CLIENT"})
            for (qint64 u : {me, other})
                e.SetRights(u, QString::fromLatin1(table), aReadTbl, aReadTbl);
        e.Exec(QStringLiteral("update UOA set UOA_ADVFLTR = 1"));
        e.SignInAs(me);
        ord = e.Obj(QStringLiteral("ORD"));
        objIdFld = fld("FLTR", "OBJ_ID");
    }

    qint64 Filter(const char *name, qint64 owner, TAccF level)
    {
        TFltr f;
        f.SetName(QString::fromUtf8(name));
        f.SetObjId(ord->Id());
        f.SetUsrId(owner);
        f.SetAccFId(e.AccFCode(level));
        f.AddChild(nullptr, Variant::null(), fld("ORD", "ORD_NUM"), nullptr, false, fitContaining, fitvConst,
                   QStringLiteral("2024"), fifNone, nullptr, Variant::null());
        f.Save(false);
        return f.Id().toInt();
    }

    std::unique_ptr<TFmAdvFltr> Editor()
    {
        auto fm = std::make_unique<TFmAdvFltr>(ord, objIdFld);
        fm->SetFldValue(ord->Id());
        fm->show();
        QApplication::processEvents();
        return fm;
    }

    EngineDb e;
    ScriptedDialogs dialogs;
    qint64 me = 0, other = 0;
    TObj *ord = nullptr;
    TFld *objIdFld = nullptr;
};

// The order numbers a grid shows, sorted.
QStringList Numbers(TPnTbl &pn)
{
    pn.GotoEnd();
    const int col = pn.SelectSQL().AddFld(fld("ORD", "ORD_NUM"));
    QStringList r;
    for (int i = 0; i < pn.RowCount(); ++i)
        r << pn.Model()->Value(i, col).toString();
    r.sort();
    return r;
}

} // namespace

TEST_F(FmAdvFltrTest, DroppedFieldsBuildTheTreeByTheRulesAndDeletingCollapsesGroups)
{
    auto fm = Editor();
    TPnCon &pn = *fm->PnCon;
    EXPECT_TRUE(pn.Hint()->isVisible());
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Сложный фильтр"));

    // A date field starts with today by the local clock.
    const QString today =
        QStringLiteral("  Дата = ") +
        DB().VarToStrByFldType(Variant::fromDateTime(DateSerial::fromDate(QDate::currentDate())), ftDate, true);
    // A text field on the empty editor is the root: Containing, constant, Null.
    Drag(*fm, {fld("ORD", "ORD_NUM")});
    TFltrIt *root = fm->Fltr().Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Type_(), fitContaining);
    EXPECT_EQ(root->TypeOfValue(), fitvConst);
    EXPECT_TRUE(root->Value().isEmpty());
    EXPECT_FALSE(pn.Hint()->isVisible());
    // A second one dropped on it turns the root into an And group with both.
    Drag(*fm, {fld("ORD", "ORD_DATE")}, pn.IndexOf(root));
    EXPECT_EQ(Texts(pn), (QStringList{QStringLiteral("И"), QStringLiteral("  Номер содержит ''"),
                                      today}));
    // The new condition has the focus and shows in the parameters, its value control focused.
    EXPECT_EQ(pn.FltrIt(), root->FltrItList[1]);
    EXPECT_EQ(fm->PnPar->FltrIt(), root->FltrItList[1]);
    // Dropped on a condition inside an And group, that condition becomes an Or group of it and the new one; a
    // field through a link keeps its path.
    Drag(*fm, {fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")}, pn.IndexOf(root->FltrItList[0]));
    EXPECT_EQ(Texts(pn), (QStringList{QStringLiteral("И"), QStringLiteral("  Или"),
                                      QStringLiteral("    Номер содержит ''"),
                                      QStringLiteral("    Клиент>Название содержит ''"),
                                      today}));
    TFltrIt *any = root->FltrItList[0];
    EXPECT_EQ(any->Type_(), fitOr);
    EXPECT_EQ(any->FltrItList[1]->Path.Count(), 1);

    // Deleting one of two conditions of a group leaves the other in the group's place.
    pn.SetFocusFltrIt(any->FltrItList[1]);
    QTest::keyClick(pn.vt(), Qt::Key_Delete);
    EXPECT_EQ(Texts(pn), (QStringList{QStringLiteral("И"), QStringLiteral("  Номер содержит ''"),
                                      today}));
    EXPECT_EQ(root->FltrItList[0]->Type_(), fitContaining);
    SaveShot(fm.get(), "adv_filter_tree");
    // Deleting the root empties the filter and shows the hint; the popup menu needs a focused node.
    pn.SetFocusFltrIt(root);
    pn.DeleteFocused();
    EXPECT_EQ(fm->Fltr().Root(), nullptr);
    EXPECT_TRUE(pn.Hint()->isVisible());
    EXPECT_EQ(fm->PnPar->FltrIt(), nullptr);
    EXPECT_THROW(pn.SetFocusFltrIt(any), ExceptionPos);
}

TEST_F(FmAdvFltrTest, TheParametersOfferWhatTheFieldTypeAllowsAndALagOfZeroIsNull)
{
    e.objects.AddFld(QStringLiteral("ORD"), QStringLiteral("ORD_SHIPPED"), ftDateTime, QStringLiteral("Отгружен"));
    e.Reload();
    ord = e.Obj(QStringLiteral("ORD"));
    objIdFld = fld("FLTR", "OBJ_ID");
    TDB &db = DB();
    // The lists by the node's field type (the preset value of each type comes with the drop).
    const struct
    {
        const char *table, *field;
        QList<TFltrItType> types;
        int kinds;
        QList<TFltrItFn> fns;
    } cases[] = {
        {"ORD", "ORD_ID", {fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual}, 1, {}},
        {"ORD", "ORD_NUM", {fitEmpty, fitEqual, fitContaining, fitGreater, fitGreaterEqual, fitLess, fitLessEqual}, 1,
         {}},
        {"ORD", "CLIENT_ID", {fitEmpty, fitEqual}, 1, {}},
        {"ORD", "ORD_SUM", {fitEmpty, fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual}, 1, {}},
        {"ORD", "ORD_DATE", {fitEmpty, fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual}, 2,
         {fifCurD, fifBegW, fifBegTd, fifBegM, fifBegQ, fifBegHy, fifBegY}},
        {"ORD", "ORD_SHIPPED", {fitEmpty, fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual}, 2,
         {fifCurDT, fifBegD, fifBegW, fifBegTd, fifBegM, fifBegQ, fifBegHy, fifBegY}},
        {"UOA", "USR_ID", {fitEmpty, fitEqual}, 2, {fifCurU}},
        {"USR", "USR_ACC", {fitEmpty, fitEqual}, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        TFltr f;
        TFltrIt *it = FltrDropField(f, nullptr, fld(c.table, c.field), TFldList(), QDateTime::currentDateTime());
        const TFltrItChoices choices = FltrItChoices(*it);
        EXPECT_EQ(choices.Types, c.types);
        EXPECT_EQ(choices.Kinds.size(), c.kinds);
        EXPECT_EQ(choices.Fns, c.fns);
    }
    auto fm = Editor();
    TPnPar &par = *fm->PnPar;
    // A date condition: Equal to today with the preset CurD; the function list on switching to a function; the
    // lag only with a function.
    Drag(*fm, {fld("ORD", "ORD_DATE")});
    TFltrIt *date = fm->Fltr().Root();
    EXPECT_EQ(par.CurValueWC, par.wcD.get());
    EXPECT_TRUE(par.wcLag->ReadOnly());
    EXPECT_FALSE(par.wcTypeOfValue->ReadOnly());
    Choose(*par.wcTypeOfValue, db.FltrItTypeOfValueToName(fitvFunc));
    EXPECT_EQ(par.CurValueWC, static_cast<TWinCtrl *>(par.wcFn.get()));
    EXPECT_EQ(Items(*par.wcFn).size(), 7);
    EXPECT_EQ(date->Fn(), fifCurD);
    EXPECT_FALSE(par.wcLag->ReadOnly());
    Choose(*par.wcFn, db.FltrItFnToName(fifBegM));
    EXPECT_EQ(date->Fn(), fifBegM);
    EXPECT_EQ(date->Value(), db.FltrItFnToCode(fifBegM));
    // A lag of 0 is stored as Null and shows no lag.
    TypeNumber(*par.wcLag, QStringLiteral("0"));
    EXPECT_TRUE(date->Lag().isEmpty());
    const QString begM = QStringLiteral("Дата = ") + db.FltrItFnToName(fifBegM);
    EXPECT_EQ(Texts(*fm->PnCon), QStringList{begM});
    TypeNumber(*par.wcLag, QStringLiteral("-2"));
    EXPECT_EQ(date->Lag().toInt(), -2);
    EXPECT_EQ(Texts(*fm->PnCon), QStringList{begM + QStringLiteral(" - 2")});
    TypeNumber(*par.wcLag, QStringLiteral("3"));
    EXPECT_EQ(Texts(*fm->PnCon), QStringList{begM + QStringLiteral(" + 3")});
    // Empty: the value kind, the function and the lag cannot be set.
    Choose(*par.wcType, db.FltrItTypeToName(fitEmpty));
    EXPECT_TRUE(par.wcTypeOfValue->ReadOnly());
    EXPECT_TRUE(par.wcFn->ReadOnly());
    EXPECT_TRUE(par.wcLag->ReadOnly());
    // Negation shows in the text.
    par.wcNot->SetValue(true);
    EXPECT_TRUE(date->No());

    // A link to the users offers the function value with the single, fixed choice CurU.
    TObj *rights = ObjList().GetObjByTable(QStringLiteral("UOA"));
    TFmAdvFltr fltrs(rights, objIdFld);
    fltrs.SetFldValue(rights->Id());
    Drag(fltrs, {fld("UOA", "USR_ID")});
    TFltrIt *owner = fltrs.Fltr().Root();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->Type_(), fitEqual);
    EXPECT_EQ(owner->Fn(), fifCurU);
    EXPECT_EQ(fltrs.PnPar->CurValueWC, static_cast<TWinCtrl *>(fltrs.PnPar->wcFK.get()));
    Choose(*fltrs.PnPar->wcTypeOfValue, db.FltrItTypeOfValueToName(fitvFunc));
    EXPECT_EQ(Items(*fltrs.PnPar->wcFn), QStringList{db.FltrItFnToName(fifCurU)});
    EXPECT_TRUE(fltrs.PnPar->wcFn->ReadOnly());
    EXPECT_EQ(owner->Value(), db.FltrItFnToCode(fifCurU));

    // OK with a condition without value stays open at that condition.
    fm->New();
    Drag(*fm, {fld("ORD", "ORD_NUM")});
    Drag(*fm, {fld("ORD", "ORD_NOTE")}, fm->PnCon->IndexOf(fm->Fltr().Root()));
    fm->PnCon->SetFocusFltrIt(fm->Fltr().Root());
    try {
        fm->PnBotBtns->GetButton(TBotBtnType::bbtOk)->OnClick(nullptr);
        ADD_FAILURE() << "OK passed with a condition without value";
    } catch (const ExceptionPos &err) {
        EXPECT_EQ(err.message(), QStringLiteral("Условие должно иметь значение."));
    }
    EXPECT_EQ(fm->PnCon->FltrIt(), fm->Fltr().Root()->FltrItList[0]);
}

TEST_F(FmAdvFltrTest, OwnFiltersAreSavedOpenedRenamedAndDeleted)
{
    Filter("Чужой", other, afTemp);
    Filter("Чужой скрытый", other, afPermDefHide);
    auto fm = Editor();
    // "Открыть" lists the user's own filters only; another user's hidden one is there but not shown; nothing is
    // checked.
    EXPECT_TRUE(FltrMenuItems(fm->tbOpen).isEmpty() ||
                !FltrMenuItems(fm->tbOpen).first()->isVisible());
    Drag(*fm, {fld("ORD", "ORD_NUM")});
    fm->PnPar->wcStr->Edit()->setText(QStringLiteral("2024-00"));
    QString started;
    AnswerName(QStringLiteral("Мой"), &started);
    fm->Save();
    EXPECT_EQ(started, QStringLiteral("|Сохранение фильтра"));
    const Variant id = fm->Fltr().Id();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(e.Value(QStringLiteral("select USR_ID from FLTR where FLTR_ID = :F"), {id}).toInt(), me);
    EXPECT_EQ(e.Value(QStringLiteral("select ACCF_ID from FLTR where FLTR_ID = :F"), {id}), e.AccFCode(afNoAcc));
    EXPECT_EQ(e.Value(QStringLiteral("select OBJ_ID from FLTR where FLTR_ID = :F"), {id}), ord->Id());
    EXPECT_TRUE(fm->UpdatedFltrList);
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Сложный фильтр \"Мой\""));
    QStringList shown;
    for (TMyToolBtn *item : FltrMenuItems(fm->tbOpen))
        if (item->isVisible())
            shown << item->text() + (item->isChecked() ? QStringLiteral("+") : QString());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Мой+")});

    // Saving an opened filter again writes it and nothing else.
    fm->UpdatedFltrList = false;
    fm->PnPar->wcStr->Edit()->setText(QStringLiteral("2024-001"));
    fm->Save();
    EXPECT_FALSE(fm->UpdatedFltrList);
    EXPECT_EQ(e.Value(QStringLiteral("select FLTRIT_VALUE from FLTRIT where FLTR_ID = :F"), {id}).toString(),
              QStringLiteral("2024-001"));

    // Save as: a new filter; rename: the head only.
    AnswerName(QStringLiteral("Мой второй"), &started);
    fm->SaveAs();
    EXPECT_EQ(started, QStringLiteral("Мой|Сохранение фильтра как"));
    const Variant second = fm->Fltr().Id();
    EXPECT_NE(second, id);
    AnswerName(QStringLiteral("Мой третий"), &started);
    fm->Rename();
    EXPECT_EQ(started, QStringLiteral("Мой второй|Переименование фильтра"));
    EXPECT_EQ(e.Value(QStringLiteral("select FLTR_NAME from FLTR where FLTR_ID = :F"), {second}).toString(),
              QStringLiteral("Мой третий"));

    // Open the first one again; delete it after the question.
    fm->Open(id.toInt());
    EXPECT_EQ(fm->PnCon->Fltr().Root()->Value().toString(), QStringLiteral("2024-001"));
    dialogs.answers << mrNo;
    fm->Delete();
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FLTR where FLTR_ID = :F"), {id}).toInt(), 1);
    dialogs.answers << mrYes;
    fm->Delete();
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FLTR where FLTR_ID = :F"), {id}).toInt(), 0);
    EXPECT_EQ(fm->Fltr().Root(), nullptr);
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Сложный фильтр"));

    // A filter of a pivot report not saved yet cannot be saved, and no name is asked.
    TFmAdvFltr report(ord, fld("FLTR", "ST_ID"));
    report.SetFldValue(Variant::null());
    Drag(report, {fld("ORD", "ORD_NUM")});
    try {
        report.Save();
        ADD_FAILURE() << "saved without report";
    } catch (const ExceptionPos &err) {
        EXPECT_EQ(err.message(), QStringLiteral("Перед сохранением фильтра нужно сохранить отчет."));
    }
}

TEST_F(FmAdvFltrTest, AFilterBuiltByDraggingIsSavedAndOfferedInTheGridTickedAsItsLevelSays)
{
    RegisterAdvFltrEditor();
    QWidget host;
    host.resize(800, 360);
    auto *grid = new TPnTbl(&host);
    SetAlign(grid, TAlign::alClient);
    grid->InitByUser(ord, nullptr, me);
    host.show();
    grid->Open();
    ASSERT_NE(grid->MyToolBar()->GetByBtnType(TBtnType::btAdvFltr), nullptr);

    // Orders of the client "ООО «Северный ветер»" since the start of the week before last: by the clock of 20
    // March 2024 that is Monday 4 March (orders 2024-001 and 2024-003; the lag matters: without it the start is
    // 18 March).
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmAdvFltr *>(w);
        ASSERT_NE(fm, nullptr);
        TPnPar &par = *fm->PnPar;
        Drag(*fm, {fld("ORD", "ORD_DATE")});
        Choose(*par.wcType, DB().FltrItTypeToName(fitGreaterEqual));
        Choose(*par.wcTypeOfValue, DB().FltrItTypeOfValueToName(fitvFunc));
        Choose(*par.wcFn, DB().FltrItFnToName(fifBegW));
        TypeNumber(*par.wcLag, QStringLiteral("-2"));
        Drag(*fm, {fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")}, fm->PnCon->IndexOf(fm->Fltr().Root()));
        par.wcStr->Edit()->setText(QStringLiteral("ветер"));
        SaveShot(fm, "adv_filter_editor");
        AnswerName(QStringLiteral("Северный ветер с позапрошлой недели"));
        fm->Save();
        fm->PnBotBtns->GetButton(TBotBtnType::bbtOk)->click();
    });
    QTest::keyClick(grid->Grid(), Qt::Key_F4);
    EXPECT_EQ(Numbers(*grid), (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003")}));
    EXPECT_TRUE(grid->FltrActive());
    // The saved filter is in the menu now, not checked (its level for everybody is none: the owner's temporary
    // group).
    QStringList menu;
    for (TMyToolBtn *item : FltrMenuItems(grid->FltrBtn()))
        if (item->isVisible())
            menu << item->text() + (item->isChecked() ? QStringLiteral("+") : QString());
    EXPECT_EQ(menu, QStringList{QStringLiteral("Северный ветер с позапрошлой недели")});

    // Given the level "temporary, on by default", a grid opened anew finds it ticked and applies it.
    const Variant id = e.Value(QStringLiteral("select FLTR_ID from FLTR where FLTR_NAME = :N"),
                               {QStringLiteral("Северный ветер с позапрошлой недели")});
    e.Exec(QStringLiteral("update FLTR set ACCF_ID = :A where FLTR_ID = :F"), {e.AccFCode(afTempDef), id});
    delete grid;
    grid = new TPnTbl(&host);
    SetAlign(grid, TAlign::alClient);
    grid->InitByUser(ord, nullptr, me);
    grid->Open();
    menu.clear();
    for (TMyToolBtn *item : FltrMenuItems(grid->FltrBtn()))
        if (item->isVisible())
            menu << item->text() + (item->isChecked() ? QStringLiteral("+") : QString());
    EXPECT_EQ(menu, QStringList{QStringLiteral("Северный ветер с позапрошлой недели+")});
    EXPECT_EQ(Numbers(*grid), (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003")}));
    grid->FltrBtn()->Menu->popup(grid->mapToGlobal(QPoint(60, 20)));
    QApplication::processEvents();
    SaveShot(grid->FltrBtn()->Menu, "grid_saved_filter_menu");
    grid->FltrBtn()->Menu->hide();
    TPnTbl::AdvFltrEditor() = nullptr;
}
