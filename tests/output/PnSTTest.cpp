// The reports window: the saved reports and the sample one built, the drop areas and their groupings, changing
// the object of a report with saved filters, saving as a new report with its filters, the read-only rules, and the
// filter button (saved filters checked by default, forced filters of other users, the advanced filter saved under
// the report).

#include "client/admin/FmAdvFltr.h"
#include "client/app/ReportFltrEditor.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/PivotStore.h"
#include "client/output/MDIST.h"
#include "client/output/PnST.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table));
}

TFld *fld(const char *table, const char *field)
{
    return obj(table)->GetFldByField(QString::fromLatin1(field));
}

QString cell(QAbstractItemView *AGrid, int ARow, int ACol)
{
    return AGrid->model()->index(ARow, ACol).data().toString();
}

struct PnSTTest : ::testing::Test
{
    UserObjects db;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(PnSTTest, TheWindowOpensTheSampleReportAndBuildsIt)
{
    RegisterMDIST();
    QPointer<TMDI> w = MDIFactory(TMDIType::mtST)(nullptr);
    auto *mdi = qobject_cast<TMDIST *>(w.data());
    ASSERT_TRUE(mdi);
    mdi->resize(1000, 560);
    mdi->show();
    EXPECT_EQ(mdi->windowTitle(), obj("ST")->Name2());
    TPnST *pn = mdi->PnST();
    // The first report is focused and loaded.
    EXPECT_EQ(mdi->PnTbl()->RecId(), Variant(qint64(1)));
    EXPECT_EQ(pn->Id(), Variant(qint64(1)));
    EXPECT_EQ(pn->ObjCombo()->currentText(), obj("ORD")->Name());
    EXPECT_EQ(pn->AxisEdit(TPnST::arRow)->text(), QStringLiteral("Клиент>Название"));
    EXPECT_TRUE(pn->GrpCombo(TPnST::arCol)->isVisibleTo(pn));
    EXPECT_EQ(pn->GrpCombo(TPnST::arCol)->currentText(), DB().DateGrpToName(dgMonth));
    EXPECT_FALSE(pn->GrpCombo(TPnST::arRow)->isVisibleTo(pn));
    EXPECT_FALSE(pn->ReadOnly());
    // Reports are a system object: anybody adds them, and without a rights row on them exports them too.
    EXPECT_TRUE(pn->ParamToolBar()->GetByBtnType(TBtnType::btNew)->isEnabled());
    EXPECT_TRUE(pn->ParamToolBar()->GetByBtnType(TBtnType::btSaveAs)->isEnabled());
    EXPECT_NE(pn->RepToolBar(), nullptr);
    SaveShot(mdi, "reports-parameters");

    pn->BuildReport();
    EXPECT_EQ(pn->PC()->ActiveTabSh(), pn->RepTS());
    QAbstractItemView *grid = pn->Grid();
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("03 мес. 2024"));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Итого"));
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("ООО «Северный ветер»"));
    EXPECT_EQ(cell(grid, 3, 0), QStringLiteral("Итого"));
    EXPECT_EQ(cell(grid, 0, 3), DB().VarToStrByFldType(Variant::fromScaled(13772000, 2), ftNum182, true));
    SaveShot(mdi, "reports-grid");

    // Without a rights row on the reports, the export takes the export right on the report's object.
    obj("ORD")->UOA->Set(QStringLiteral("UOA_EXPORT"), false);
    try {
        pn->ExportReport();
        ADD_FAILURE() << "exported without the export right on orders";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет права экспорта из объекта \"%1\".").arg(obj("ORD")->Name()));
    }
    mdi->close();
}

TEST_F(PnSTTest, DropAreasGroupingsAndTheirMessages)
{
    TPnST pn(nullptr);
    pn.resize(800, 500);
    EXPECT_EQ(ERROR_TEXT_OF(pn.BuildReport()), QStringLiteral("Для построения отчета необходимо выбрать объект."));
    EXPECT_EQ(pn.AxisHint(TPnST::arRow)->text(), QStringLiteral("Перетащите сюда поле строк"));
    EXPECT_EQ(pn.AxisHint(TPnST::arCol)->text(), QStringLiteral("Перетащите сюда поле столбцов"));
    EXPECT_EQ(pn.AxisHint(TPnST::arDat)->text(), QStringLiteral("Перетащите сюда поле данных"));
    EXPECT_TRUE(pn.AxisHint(TPnST::arRow)->isVisibleTo(&pn));
    EXPECT_FALSE(pn.AxisEdit(TPnST::arRow)->isVisibleTo(&pn));

    const int ord = pn.ObjCombo()->findText(obj("ORD")->Name());
    ASSERT_GE(ord, 0);
    EXPECT_LT(pn.ObjCombo()->findText(obj("ST")->Name()), 0); // system objects are not offered
    pn.ObjCombo()->setCurrentIndex(ord);
    emit pn.ObjCombo()->activated(ord);
    EXPECT_EQ(pn.Obj(), obj("ORD"));
    EXPECT_EQ(ERROR_TEXT_OF(pn.BuildReport()), QStringLiteral("Для построения отчета необходимо выбрать поле данных."));

    // The field tree's node dropped on an area.
    TPnObjTree *tree = pn.ObjTree();
    tree->FocusNode(tree->FindNode({fld("ORD", "ORD_DATE")}));
    pn.DropOn(pn.AxisArea(TPnST::arRow));
    EXPECT_EQ(pn.AxisEdit(TPnST::arRow)->text(), obj("ORD")->GetFldByField(QStringLiteral("ORD_DATE"))->Name());
    EXPECT_FALSE(pn.AxisHint(TPnST::arRow)->isVisibleTo(&pn));
    EXPECT_TRUE(pn.GrpCombo(TPnST::arRow)->isVisibleTo(&pn));
    EXPECT_EQ(pn.Pivot().Row.Grp, dgMonth);
    const int quarter = pn.GrpCombo(TPnST::arRow)->findData(int(dgQuarter));
    pn.GrpCombo(TPnST::arRow)->setCurrentIndex(quarter);
    emit pn.GrpCombo(TPnST::arRow)->activated(quarter);
    EXPECT_EQ(pn.Pivot().Row.Grp, dgQuarter);
    EXPECT_EQ(ERROR_TEXT_OF(pn.DropOn(pn.ObjCombo())), QStringLiteral("Неизвестный приемник DragDrop."));

    tree->FocusNode(tree->FindNode({fld("ORD", "ORD_NUM")}));
    pn.DropOn(pn.AxisArea(TPnST::arDat));
    pn.BuildReport();
    // Quarters 1 and 2 of 2024 and the total; counted ("Количество").
    EXPECT_EQ(pn.Grid()->model()->rowCount(), 3);
    EXPECT_EQ(pn.Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Количество"));
    EXPECT_EQ(cell(pn.Grid(), 2, 1), QStringLiteral("4"));

    pn.ClearAxis(TPnST::arRow);
    EXPECT_TRUE(pn.AxisHint(TPnST::arRow)->isVisibleTo(&pn));
    EXPECT_FALSE(pn.GrpCombo(TPnST::arRow)->isVisibleTo(&pn));
}

TEST_F(PnSTTest, ChangingTheObjectOfAReportWithThreeFiltersAsksToDeleteThem)
{
    for (int f = 1; f <= 3; ++f)
        db.Exec(QStringLiteral("insert into FLTR (FLTR_ID, ST_ID, FLTR_NAME, ACCF_ID) values (%1, 1, 'Фильтр %1', 1)")
                    .arg(100 + f));
    TPnST pn(nullptr);
    pn.SetId(1);
    const int client = pn.ObjCombo()->findText(obj("CLIENT")->Name());
    pn.ObjCombo()->setCurrentIndex(client);
    dialogs.answers << mrNo;
    emit pn.ObjCombo()->activated(client);
    EXPECT_EQ(dialogs.Messages().last(),
              QStringLiteral("Для изменении объекта требуется удалить 3 сохраненных фильтров. Удалить и продолжить?"));
    // "No" keeps everything: the object, the axes and the filters.
    EXPECT_EQ(pn.Obj(), obj("ORD"));
    EXPECT_EQ(pn.ObjCombo()->currentText(), obj("ORD")->Name());
    EXPECT_EQ(pn.AxisEdit(TPnST::arRow)->text(), QStringLiteral("Клиент>Название"));
    EXPECT_EQ(PivotStore::FltrCount(1), 3);

    pn.ObjCombo()->setCurrentIndex(client);
    dialogs.answers << mrYes;
    emit pn.ObjCombo()->activated(client);
    EXPECT_EQ(pn.Obj(), obj("CLIENT"));
    EXPECT_EQ(PivotStore::FltrCount(1), 0);
    EXPECT_EQ(pn.Pivot().Row.Fld, nullptr);
    EXPECT_EQ(pn.Pivot().Dat.Fld, nullptr);
}

TEST_F(PnSTTest, SaveAsCopiesTheFiltersAndReadOnlyReportsAreNotSaved)
{
    db.Exec(QStringLiteral("insert into FLTR (FLTR_ID, ST_ID, FLTR_NAME, ACCF_ID) values (100, 1, 'Мой', 1)"));
    TPnST pn(nullptr);
    pn.SetId(1);
    int asked = 0;
    pn.OnNeedId = [&] {
        ++asked;
        db.Exec(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ST_NAME) values (%1, 16, 'Копия')").arg(50 + asked));
        return Variant(qint64(50 + asked));
    };
    pn.Pivot().Col.Grp = dgYear;
    pn.SaveReportAs();
    EXPECT_EQ(pn.Id(), Variant(qint64(51)));
    EXPECT_EQ(PivotStore::FltrCount(51), 1);
    TPivot saved;
    PivotStore::Load(saved, 51);
    EXPECT_EQ(saved.Col.Grp, dgYear);
    EXPECT_EQ(saved.Row.Path.Count(), 1);

    // Read-only: "Сохранить" is refused, the areas do not change.
    pn.SetId(1);
    pn.SetReadOnly(true);
    pn.Pivot().Col.Grp = dgDay;
    pn.SaveReport();
    PivotStore::Load(saved, 1);
    EXPECT_EQ(saved.Col.Grp, dgMonth);
    EXPECT_FALSE(pn.ObjCombo()->isEnabled());

    // A new report asks the owner for its row on the first save.
    pn.NewReport();
    EXPECT_TRUE(pn.Id().isNull());
    EXPECT_FALSE(pn.ReadOnly());
    pn.SetObj(obj("ORD"));
    pn.SetAxis(TPnST::arDat, fld("ORD", "ORD_SUM"), TFldList());
    pn.SaveReport();
    EXPECT_EQ(pn.Id(), Variant(qint64(52)));
    EXPECT_EQ(db.Sel(QStringLiteral("select DATFLD_ID from ST where ST_ID = 52")), Variant(fld("ORD", "ORD_SUM")->Id()));
}

namespace {

// The row captions of the built report, the total row last.
QStringList ReportRows(TPnST &APn)
{
    QStringList r;
    for (int i = 0; i < APn.Grid()->model()->rowCount(); ++i)
        r << cell(APn.Grid(), i, 0);
    return r;
}

// The filter button's entries as "name" with "+" when checked, visible ones only, in menu order.
QStringList FltrMenu(TPnST &APn)
{
    QStringList r;
    for (TMyToolBtn *item : FltrMenuItems(APn.FltrBtn()))
        if (item->isVisible())
            r << item->text() + (item->isChecked() ? QStringLiteral("+") : QString());
    return r;
}

TMyToolBtn *FltrEntry(TPnST &APn, const QString &AText)
{
    for (TMyToolBtn *item : APn.FltrBtn()->Items)
        if (item->text() == AText)
            return item;
    return nullptr;
}

// A saved filter of the sample report 1 on the order number (containing ANumber, or not with ANo).
qint64 ReportFilter(const char *AName, const Variant &AOwner, TAccF ALevel, const char *ANumber, bool ANo)
{
    TFltr f;
    f.SetName(QString::fromUtf8(AName));
    f.Set(QStringLiteral("ST_ID"), Variant(qint64(1)));
    f.SetUsrId(AOwner);
    f.SetAccFId(DB().AccFToCode(ALevel));
    f.AddChild(nullptr, Variant::null(), fld("ORD", "ORD_NUM"), nullptr, ANo, fitContaining, fitvConst,
               QString::fromLatin1(ANumber), fifNone, nullptr, Variant::null());
    f.Save(false);
    return f.Id().toInt();
}

} // namespace

// The sample report by client and month: "ООО «Северный ветер»" (orders 001 and 003), "ИП Смирнова А. В." (002) and
// "АО «Вектор»" (004).
TEST_F(PnSTTest, SavedFiltersCheckedByDefaultAndForcedOnesOfOthersNarrowTheReport)
{
    db.Exec(QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                           "(gen_id(USR_ID, 1), 'Другой', 'other', '', 1)"));
    const Variant other = db.Sel(QStringLiteral("select USR_ID from USR where USR_LOGIN = 'other'"));
    const Variant me = Variant(qint64(DB().CurrentUserId));
    ReportFilter("Без Вектора", me, afTempDef, "2024-004", true);
    ReportFilter("Только первый", me, afNoAcc, "2024-001", false);
    ReportFilter("Без Смирновой", other, afPermDefHide, "2024-002", true);
    // Another user's permanent filter that is not on by default, and a filter of the object's own grid: neither
    // applies to the report.
    ReportFilter("Чужой", other, afPerm, "2024-003", true);
    {
        TFltr f;
        f.SetName(QStringLiteral("Таблица заказов"));
        f.SetObjId(obj("ORD")->Id());
        f.SetUsrId(me);
        f.SetAccFId(DB().AccFToCode(afTempDef));
        f.AddChild(nullptr, Variant::null(), fld("ORD", "ORD_NUM"), nullptr, false, fitContaining, fitvConst,
                   QStringLiteral("2024-002"), fifNone, nullptr, Variant::null());
        f.Save(false);
    }

    TPnST pn(nullptr);
    pn.resize(900, 500);
    pn.show();
    pn.SetId(1);
    // The other user's hidden filter is not shown; the default one is checked.
    EXPECT_EQ(FltrMenu(pn), (QStringList{QStringLiteral("Без Вектора+"), QStringLiteral("Только первый"),
                                         QStringLiteral("Чужой")}));
    EXPECT_TRUE(pn.FltrActive());
    EXPECT_TRUE(pn.FltrBtn()->Marked());
    SaveShot(&pn, "reports-filter-button");
    if (qEnvironmentVariableIsSet("NORVALEX_SHOTS")) {
        pn.FltrBtn()->Menu->popup(pn.mapToGlobal(QPoint(120, 40)));
        SaveShot(pn.FltrBtn()->Menu, "reports-filter-menu");
        pn.FltrBtn()->Menu->hide();
    }
    pn.BuildReport();
    EXPECT_EQ(ReportRows(pn), (QStringList{QStringLiteral("ООО «Северный ветер»"), QStringLiteral("Итого")}));

    // Choosing another temporary filter replaces the default one; the forced one stays.
    FltrEntry(pn, QStringLiteral("Только первый"))->trigger();
    EXPECT_EQ(FltrMenu(pn), (QStringList{QStringLiteral("Без Вектора"), QStringLiteral("Только первый+"),
                                         QStringLiteral("Чужой")}));
    pn.BuildReport();
    EXPECT_EQ(ReportRows(pn), (QStringList{QStringLiteral("ООО «Северный ветер»"), QStringLiteral("Итого")}));
    const Variant first = db.Sel(QStringLiteral("select ORD_SUM from ORD where ORD_NUM = '2024-001'"));
    EXPECT_EQ(cell(pn.Grid(), 1, 2), DB().VarToStrByFldType(first, ftNum182, true)); // March only: the total column

    // "Сбросить": the chosen filters off, the forced one still in force; a permanent one switched on.
    FltrEntry(pn, QStringLiteral("Сбросить"))->trigger();
    EXPECT_FALSE(pn.FltrActive());
    pn.BuildReport();
    EXPECT_EQ(ReportRows(pn), (QStringList{QStringLiteral("ООО «Северный ветер»"), QStringLiteral("АО «Вектор»"),
                                          QStringLiteral("Итого")}));

    // The quick filter (the button itself): a card of orders; with it the default filter is off.
    OnNextModal([](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        QLineEdit *e = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->Edit();
        QTest::keyClicks(e, QStringLiteral("2024-004"));
        QTest::keyClick(e, Qt::Key_Return);
    });
    pn.FltrBtn()->Click();
    EXPECT_TRUE(pn.FltrActive());
    pn.BuildReport();
    EXPECT_EQ(ReportRows(pn), (QStringList{QStringLiteral("АО «Вектор»"), QStringLiteral("Итого")}));
    FltrEntry(pn, QStringLiteral("Сбросить"))->trigger();

    FltrEntry(pn, QStringLiteral("Чужой"))->trigger();
    pn.BuildReport();
    // Without order 003 the first client keeps order 001 only (still the larger total).
    EXPECT_EQ(cell(pn.Grid(), 0, 3), DB().VarToStrByFldType(first, ftNum182, true));

    // Loading the report again starts from its defaults.
    pn.SetId(1);
    EXPECT_EQ(FltrMenu(pn), (QStringList{QStringLiteral("Без Вектора+"), QStringLiteral("Только первый"),
                                         QStringLiteral("Чужой")}));
}

TEST_F(PnSTTest, FilterCommandsWithoutAnObjectAndTheAdvancedFilterSavedUnderTheReport)
{
    RegisterReportFltrEditor();
    TPnST pn(nullptr);
    pn.resize(900, 500);
    pn.show();
    // A new report without object: every filter command refuses.
    ASSERT_NE(pn.ParamToolBar()->GetByBtnType(TBtnType::btAdvFltr), nullptr);
    const QString noObj = QStringLiteral("Для использования фильтра необходимо выбрать объект.");
    pn.FltrBtn()->Click();
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(dialogs.Messages().last(), noObj);
    EXPECT_EQ(ERROR_TEXT_OF(pn.AdvFltr()), noObj);
    EXPECT_EQ(ERROR_TEXT_OF(pn.ResetFltr()), noObj);
    EXPECT_EQ(ERROR_TEXT_OF(pn.QuickFltr()), noObj);

    // The sample report: a filter composed in the editor and saved is stored under the report, offered in its
    // menu and, on OK, narrows the report.
    pn.SetId(1);
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmAdvFltr *>(w);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->Obj, obj("ORD"));
        fm->Fltr().AddChild(nullptr, Variant::null(), fld("ORD", "ORD_NUM"), nullptr, false, fitContaining,
                            fitvConst, QStringLiteral("2024-004"), fifNone, nullptr, Variant::null());
        OnNextModal([](QWidget *dlg) {
            auto *line = dlg->findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            line->setText(QStringLiteral("Вектор"));
            QTest::keyClick(line, Qt::Key_Return);
        });
        fm->Save();
        fm->PnBotBtns->GetButton(TBotBtnType::bbtOk)->click();
    });
    pn.ParamToolBar()->GetByBtnType(TBtnType::btAdvFltr)->Click();
    const Variant id = db.Sel(QStringLiteral("select FLTR_ID from FLTR where FLTR_NAME = 'Вектор'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(db.Sel(QStringLiteral("select ST_ID from FLTR where FLTR_NAME = 'Вектор'")).toInt(), 1);
    EXPECT_TRUE(db.Sel(QStringLiteral("select OBJ_ID from FLTR where FLTR_NAME = 'Вектор'")).isNull());
    EXPECT_EQ(FltrMenu(pn), QStringList{QStringLiteral("Вектор")});
    EXPECT_TRUE(pn.FltrActive());
    pn.BuildReport();
    EXPECT_EQ(ReportRows(pn), (QStringList{QStringLiteral("АО «Вектор»"), QStringLiteral("Итого")}));

    // The advanced filter refused for a report the user may not read.
    pn.SetAdvFltrReadOnly(true);
    EXPECT_FALSE(pn.ParamToolBar()->GetByBtnType(TBtnType::btAdvFltr)->isEnabled());
    TPnST::AdvFltrEditor() = nullptr;
}
