// The reports window: the saved reports and the sample one built, the drop areas and their groupings, changing
// the object of a report with saved filters, saving as a new report with its filters, and the read-only rules.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/PivotStore.h"
#include "client/output/MDIST.h"
#include "client/output/PnST.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>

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
    QStringList Messages() const
    {
        QStringList r;
        for (const auto &s : dialogs.shown)
            r << s.message;
        return r;
    }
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
    EXPECT_EQ(Messages().last(),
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
