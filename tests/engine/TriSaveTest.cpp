/*
 * Tests how field triggers are checked, saved and dropped. The fixture builds a header object with
 * integer, numeric and string fields. It adds a line object tied to the header by a cascading
 * foreign key, then seeds two headers and three lines. Each test passes TTriSpec values to the
 * check functions and to SaveTri and DropTri. It then reads back the TRI rows, the FLD trigger
 * counters both in the catalog and in memory, the database triggers whose names start with T, and
 * the header values that recalculation writes. Most tests end by comparing catalog and physical
 * schema.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldSave.h"
#include "client/engine/RecFld.h"
#include "client/engine/TriSave.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// A document HEAD with lines LINE (link HEAD_ID); two existing documents, the first with three lines.
class TriSave : public ::testing::Test
{
protected:
    // Each Add call commits on its own. Commit then reloads the catalog, which H, L and Link
    // depend on. Rows are inserted only after that, once the new tables exist.
    void SetUp() override
    {
        head = u.AddObj(QStringLiteral("HEAD"), QStringLiteral("Документ"));
        u.AddFld(head, QStringLiteral("HEAD_CNT"), QStringLiteral("Integ"), QStringLiteral("Строк"));
        u.AddFld(head, QStringLiteral("HEAD_SUM"), QStringLiteral("Num182"), QStringLiteral("Сумма"));
        u.AddFld(head, QStringLiteral("HEAD_SUM4"), QStringLiteral("Num184"), QStringLiteral("Сумма4"));
        u.AddFld(head, QStringLiteral("HEAD_A"), QStringLiteral("Num182"), QStringLiteral("А"));
        u.AddFld(head, QStringLiteral("HEAD_B"), QStringLiteral("Num182"), QStringLiteral("Б"));
        u.AddFld(head, QStringLiteral("HEAD_NAME"), QStringLiteral("Str"), QStringLiteral("Название"), 40);
        line = u.AddObj(QStringLiteral("LINE"), QStringLiteral("Строка"));
        // The id of the header-link field is kept because AddDep ties the link to this field, not
        // to the line object.
        const qint64 lineHead = u.AddFld(line, QStringLiteral("HEAD_ID"), QStringLiteral("FK"), QStringLiteral("Документ"));
        // AddDep is called without ADelTr, so no cascade-delete trigger is created and neither
        // table starts with T-named triggers.
        u.AddDep(head, lineHead, fkCascade);
        u.AddFld(line, QStringLiteral("LINE_AMT"), QStringLiteral("Num182"), QStringLiteral("Сумма строки"));
        u.AddFld(line, QStringLiteral("LINE_AMT4"), QStringLiteral("Num184"), QStringLiteral("Точная сумма"));
        u.AddFld(line, QStringLiteral("LINE_OK"), QStringLiteral("Bool"), QStringLiteral("Принята"));
        u.Commit();
        // Header 1 gets A = 2 and B = 5, so a product trigger yields 10. Header 2 has no values
        // and, below, no lines.
        u.Exec(QStringLiteral("insert into HEAD (HEAD_ID, HEAD_A, HEAD_B) values (1, 2, 5)"));
        u.Exec(QStringLiteral("insert into HEAD (HEAD_ID) values (2)"));
        // With i = 1..3 the text "%1.5" gives amounts 1.5, 2.5 and 3.5, all under header 1, for a
        // total of 7.5.
        for (int i = 1; i <= 3; ++i)
            u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID, LINE_AMT) values (%1, 1, %1.5)").arg(i));
    }

    // Looks the field up through the current catalog on every call, so the pointer returned
    // matches whatever the last Commit loaded.
    TFld *H(const char *AField) { return u.Catalog().GetObjByTable(QStringLiteral("HEAD"))->GetFldByField(QString::fromLatin1(AField)); }
    TFld *L(const char *AField) { return u.Catalog().GetObjByTable(QStringLiteral("LINE"))->GetFldByField(QString::fromLatin1(AField)); }
    // The dependency is found in the line object's parent list by its link field. It is the Dep
    // that the aggregating cases pass.
    TDep *Link() { return L("HEAD_ID")->Obj()->ParentList.GetByFld(L("HEAD_ID")); }
    qint64 N(const QString &ASql) { return u.Sel(ASql).toInt(); }
    double D(const QString &ASql) { return u.Sel(ASql).toDouble(); }
    // Only triggers whose names start with T on the given table are listed, so they can be counted
    // before and after a save.
    QStringList TriggersOn(const QString &ATable)
    {
        QStringList names;
        const QString sql = QStringLiteral("select list(trim(RDB$TRIGGER_NAME), ' ') from RDB$TRIGGERS where "
                                           "RDB$RELATION_NAME = '%1' and RDB$TRIGGER_NAME starting with 'T'")
                                .arg(ATable);
        const Variant v = u.Sel(sql);
        // On no match the LIST aggregate is null, and that maps to an empty list rather than a
        // list holding one empty name.
        return v.isEmpty() ? QStringList() : v.toString().split(QLatin1Char(' '));
    }

    UserObjects u;
    qint64 head = 0, line = 0;
};

TEST_F(TriSave, TheChecksComeInTheirOrderAndStopBeforeAnythingIsWritten)
{
    TDep *link = Link();
    struct Case
    {
        const char *what;
        TTriSpec tri;
        QString message;
    };
    // The order of the cases matters. In "decimals before sameness" the destination is also the
    // source, yet the decimal-places message is the one reported, so the precision check must run
    // before the same-field check.
    const Case cases[] = {
        {"two-decimal destination, four-decimal source",
         {ttAddSum, link, H("HEAD_SUM"), L("LINE_AMT4"), nullptr, 0, true},
         QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику.")},
        {"integer destination, two-decimal source",
         {ttAddSum, link, H("HEAD_CNT"), L("LINE_AMT"), nullptr, 0, true},
         QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику.")},
        {"second source with more decimals",
         {ttDedSum, link, H("HEAD_SUM"), L("LINE_AMT"), L("LINE_AMT4"), 0, true},
         QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику 2.")},
        {"decimals before sameness",
         {ttAddSum, nullptr, H("HEAD_SUM"), H("HEAD_SUM"), H("HEAD_SUM4"), 0, true},
         QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику 2.")},
        {"running total of itself",
         {ttAddSum, nullptr, H("HEAD_SUM"), H("HEAD_SUM"), nullptr, 0, true},
         QStringLiteral("Поля \"Приемник\" и \"Источник\" не должны ссылаться на одно поле.")},
        {"second source is the destination",
         {ttAddSum, nullptr, H("HEAD_SUM"), H("HEAD_A"), H("HEAD_SUM"), 0, true},
         QStringLiteral("Поля \"Приемник\" и \"Источник 2\" не должны ссылаться на одно поле.")},
        {"count into a number",
         {ttAddCnt, link, H("HEAD_SUM"), nullptr, nullptr, 0, true},
         QStringLiteral("В приемнике должно быть поле целого типа.")},
        {"replacing from one field twice",
         {ttMul, nullptr, H("HEAD_SUM"), H("HEAD_A"), H("HEAD_A"), 0, true},
         QStringLiteral("Поля \"Источник\" и \"Источник 2\" не должны ссылаться на одно поле.")},
        {"sum from one field twice",
         {ttAddSum, link, H("HEAD_SUM"), L("LINE_AMT"), L("LINE_AMT"), 0, true},
         QStringLiteral("Поля \"Источник\" и \"Источник 2\" не должны ссылаться на одно поле.")},
    };
    // The TRI row count is taken before the loop, so any row a failing SaveTri left behind would
    // show up afterwards.
    const qint64 rows = N(QStringLiteral("select count(*) from TRI"));
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf([&] { CheckTri(c.tri); }), c.message) << c.what;
        // CheckTri throws first, so SaveTri is never reached. Together with the counts checked
        // after the loop, this shows that no TRI row and no trigger is written.
        EXPECT_EQ(errorOf([&] {
                      CheckTri(c.tri);
                      SaveTri(c.tri);
                  }),
                  c.message)
            << c.what;
    }
    EXPECT_EQ(N(QStringLiteral("select count(*) from TRI")), rows);
    EXPECT_TRUE(TriggersOn(QStringLiteral("LINE")).isEmpty());
    EXPECT_TRUE(TriggersOn(QStringLiteral("HEAD")).isEmpty());

    // The card's mandatory rule by role, and what its selectors would not offer.
    struct Missing
    {
        TTriRole role;
        TTriSpec tri;
        const char *column;
    };
    // TriMissing returns the catalog column that the card's mandatory rule reports for the role,
    // or an empty string when none is reported. For example, a count without a link reports
    // DEP_ID, and a sum with a link but no source reports SFLD_ID.
    const Missing missing[] = {
        {TTriRole::Dst, {ttAddCnt, nullptr, H("HEAD_CNT"), nullptr, nullptr, 0, true}, "DEP_ID"},
        {TTriRole::Dst, {ttAddSum, link, H("HEAD_SUM"), nullptr, nullptr, 0, true}, "SFLD_ID"},
        {TTriRole::Dst, {ttAddSum, link, H("HEAD_SUM"), nullptr, L("LINE_AMT"), 0, true}, ""},
        {TTriRole::Dst, {ttDiv, nullptr, H("HEAD_SUM"), H("HEAD_A"), nullptr, 0, true}, "S2FLD_ID"},
        {TTriRole::Dst, {ttDiv, nullptr, H("HEAD_SUM"), nullptr, H("HEAD_A"), 0, true}, "SFLD_ID"},
        {TTriRole::Src, {ttAdd, nullptr, H("HEAD_SUM"), H("HEAD_A"), nullptr, 0, true}, "S2FLD_ID"},
        {TTriRole::Src2, {ttAdd, nullptr, H("HEAD_SUM"), nullptr, H("HEAD_A"), 0, true}, "SFLD_ID"},
        {TTriRole::Src, {ttAddSum, link, H("HEAD_SUM"), L("LINE_AMT"), nullptr, 0, true}, ""},
    };
    for (const Missing &m : missing)
        EXPECT_EQ(TriMissing(m.role, m.tri), QString::fromLatin1(m.column)) << m.column;
    // missing[1] is the sum with no source, so its message names the source field. missing[0] is
    // the count with no link, so its message names the link.
    EXPECT_EQ(errorOf([&] { CheckTriMand(TTriRole::Dst, missing[1].tri); }),
              QStringLiteral("Поле \"Источник\" обязательно к заполнению."));
    EXPECT_EQ(errorOf([&] { CheckTriMand(TTriRole::Dst, missing[0].tri); }),
              QStringLiteral("Поле \"Связь\" обязательно к заполнению."));
    // A linked sum must take its source from the line object. A header field is rejected here.
    EXPECT_EQ(errorOf([&] { CheckTriChoice({ttAddSum, link, H("HEAD_SUM"), H("HEAD_A"), nullptr, 0, true}); }),
              QStringLiteral("Поле \"А\" (источник) должно принадлежать объекту \"Строка\"."));
    EXPECT_EQ(errorOf([&] { CheckTriChoice({ttAdd, link, H("HEAD_SUM"), H("HEAD_A"), H("HEAD_B"), 0, true}); }),
              QStringLiteral("У заменяющего триггера нет связи: его поля принадлежат одному объекту."));
    EXPECT_EQ(errorOf([&] { CheckTriChoice({ttAddSum, nullptr, H("HEAD_NAME"), H("HEAD_A"), nullptr, 0, true}); }),
              QStringLiteral("Поле-приемник \"Название\" должно быть целым или числовым."));
    EXPECT_EQ(errorOf([&] { CheckTriChoice({ttAddCnt, link, H("HEAD_CNT"), nullptr, nullptr, 3, true}); }),
              QStringLiteral("Порядок задаётся только у триггера без связи."));
    // A Bool line field passes the choice check, which is shown by the empty message.
    EXPECT_EQ(errorOf([&] { CheckTriChoice({ttAddSum, link, H("HEAD_SUM"), L("LINE_OK"), nullptr, 0, true}); }),
              QString());
}

TEST_F(TriSave, ACountCreatedWithRecalculationIsKeptAndDroppedInOneTransactionEach)
{
    TFld *cnt = H("HEAD_CNT");
    // The recalculate flag is true, so saving the trigger also fills in existing headers.
    const TTriSpec tri{ttAddCnt, Link(), cnt, nullptr, nullptr, 0, true};
    CheckTriChoice(tri);
    CheckTriMand(TTriRole::Dst, tri);
    CheckTri(tri);
    // Nothing uses HEAD_CNT in a formula yet, so AskTriFrml returns true without a dialog.
    ASSERT_TRUE(AskTriFrml(tri));
    const qint64 id = SaveTri(tri);
    EXPECT_EQ(N(QStringLiteral("select TRI_VER from TRI where TRI_ID = %1").arg(id)), 1);
    EXPECT_EQ(N(QStringLiteral("select FLD_TRIDST from FLD where FLD_ID = %1").arg(cnt->Id())), 1);
    EXPECT_EQ(cnt->TriDst(), 1);
    // Three T triggers now exist on LINE, while HEAD gets none.
    EXPECT_EQ(TriggersOn(QStringLiteral("LINE")).size(), 3);
    // Existing lines counted, new and moved lines followed.
    EXPECT_EQ(N(QStringLiteral("select HEAD_CNT from HEAD where HEAD_ID = 1")), 3);
    // Header 2 has no lines, and coalesce makes the check pass whether the recalculation left it
    // null or zero.
    EXPECT_EQ(N(QStringLiteral("select coalesce(HEAD_CNT, 0) from HEAD where HEAD_ID = 2")), 0);
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID) values (4, 2)"));
    u.Exec(QStringLiteral("update LINE set HEAD_ID = 2 where LINE_ID = 1"));
    EXPECT_EQ(N(QStringLiteral("select HEAD_CNT from HEAD where HEAD_ID = 1")), 2);
    EXPECT_EQ(N(QStringLiteral("select HEAD_CNT from HEAD where HEAD_ID = 2")), 2);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    // A second program attachment of this process (the notices thread) does not stop a change.
    FbDatabase second;
    second.setDatabaseName(u.path);
    second.setParams(u.db.Database().params());
    second.open();
    EXPECT_EQ(OtherProgramAttachments(), 0);

    // ReadTri maps the stored ids back to the very same catalog objects, so the pointers compare
    // equal.
    const TTriRow row = ReadTri(id);
    EXPECT_EQ(row.TriType, ttAddCnt);
    EXPECT_EQ(row.DFld, cnt);
    EXPECT_EQ(row.Dep, Link());
    DropTri(id, true);
    second.close();
    EXPECT_EQ(N(QStringLiteral("select count(*) from TRI where TRI_ID = %1").arg(id)), 0);
    EXPECT_EQ(N(QStringLiteral("select FLD_TRIDST from FLD where FLD_ID = %1").arg(cnt->Id())), 0);
    EXPECT_EQ(cnt->TriDst(), 0);
    EXPECT_TRUE(TriggersOn(QStringLiteral("LINE")).isEmpty());
    // Dropping with recalculation clears the totals it had kept, so the sum over all headers comes
    // back to 0.
    EXPECT_EQ(N(QStringLiteral("select sum(HEAD_CNT) from HEAD")), 0);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    // Without recalculation the existing rows are left as they are, both ways.
    const qint64 again = SaveTri({ttAddCnt, Link(), cnt, nullptr, nullptr, 0, false});
    EXPECT_EQ(N(QStringLiteral("select sum(HEAD_CNT) from HEAD")), 0);
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID) values (5, 1)"));
    DropTri(again, false);
    EXPECT_EQ(N(QStringLiteral("select HEAD_CNT from HEAD where HEAD_ID = 1")), 1);

    // Id 1 is refused as a system trigger, and an id with no TRI row is reported as not found.
    EXPECT_EQ(errorOf([] { DropTri(1, true); }), QStringLiteral("Системный триггер удалить нельзя."));
    EXPECT_EQ(errorOf([] { DropTri(999999, true); }), QStringLiteral("Триггер с кодом 999999 не найден."));
}

TEST_F(TriSave, AReplacingTriggerMarksItsDestinationAndBothRefuseEachOther)
{
    TFld *sum = H("HEAD_SUM");
    // A replacing product with order 2 and no link writes A * B = 2 * 5 = 10 into header 1. It
    // marks the destination's TriDst1 and raises the source counters, TriSrc on A and TriSrc2 on
    // B.
    const qint64 id = SaveTri({ttMul, nullptr, sum, H("HEAD_A"), H("HEAD_B"), 2, true});
    EXPECT_EQ(N(QStringLiteral("select FLD_TRIDST1 from FLD where FLD_ID = %1").arg(sum->Id())), 1);
    EXPECT_TRUE(sum->TriDst1());
    EXPECT_EQ(H("HEAD_A")->TriSrc(), 1);
    EXPECT_EQ(H("HEAD_B")->TriSrc2(), 1);
    EXPECT_EQ(N(QStringLiteral("select FLD_TRISRC2 from FLD where FLD_ID = %1").arg(H("HEAD_B")->Id())), 1);
    EXPECT_DOUBLE_EQ(D(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1")), 10);
    EXPECT_EQ(TriggersOn(QStringLiteral("HEAD")).size(), 2);
    // A destination of a replacing trigger takes no other trigger.
    EXPECT_EQ(errorOf([&] { CheckTri({ttAddSum, Link(), sum, L("LINE_AMT"), nullptr, 0, true}); }),
              QStringLiteral("Поле-приемник уже используется в заменяющем триггере.\r\nВы не можете его использовать "
                             "как поле-приемник в новых триггерах."));

    // Dropping a replacing trigger with recalculation leaves the destination null, unlike a
    // dropped total, which goes to 0.
    DropTri(id, true);
    EXPECT_EQ(N(QStringLiteral("select FLD_TRIDST1 from FLD where FLD_ID = %1").arg(sum->Id())), 0);
    EXPECT_FALSE(sum->TriDst1());
    EXPECT_TRUE(u.Sel(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1")).isNull());

    // ... and a replacing trigger needs a destination without triggers.
    const qint64 total = SaveTri({ttAddSum, Link(), sum, L("LINE_AMT"), nullptr, 0, true});
    EXPECT_DOUBLE_EQ(D(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1")), 7.5);
    EXPECT_EQ(errorOf([&] { CheckTri({ttAdd, nullptr, sum, H("HEAD_A"), H("HEAD_B"), 0, true}); }),
              QStringLiteral("Поле-приемник уже используется в триггере.\r\nВы не можете его использовать как "
                             "поле-приемник в новом заменяющем триггере."));
    // A failing statement (the same rule twice: its trigger names exist) leaves catalog and memory unchanged.
    const qint64 rows = N(QStringLiteral("select count(*) from TRI"));
    // Saving the same rule a second time fails on trigger names that already exist. The TRI count,
    // the in-memory TriDst counter and the stored total all stay as they were.
    EXPECT_FALSE(errorOf([&] { SaveTri({ttAddSum, Link(), sum, L("LINE_AMT"), nullptr, 0, true}); }).isEmpty());
    EXPECT_EQ(N(QStringLiteral("select count(*) from TRI")), rows);
    EXPECT_EQ(sum->TriDst(), 1);
    EXPECT_DOUBLE_EQ(D(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1")), 7.5);
    DropTri(total, true);
    EXPECT_DOUBLE_EQ(D(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1")), 0);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());
}

TEST_F(TriSave, ADestinationUsedByAFormulaIsAskedAbout)
{
    // A calculated field is added on HEAD through the field record, so its formula refers to
    // HEAD_CNT by its display name.
    TRecFld rec;
    rec.SetObj(u.Catalog().GetObjByTable(QStringLiteral("FLD")));
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(head);
    rec.RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(QStringLiteral("Вдвое"));
    rec.RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(u.db.FldTypeToCode(ftNum182));
    TFrml frml;
    FrmlFromText(frml, QStringLiteral("Строк * 2"), u.Catalog().GetObjById(head));
    rec.SetFrml(frml);
    SaveFld(rec);

    const TTriSpec tri{ttAddCnt, Link(), H("HEAD_CNT"), nullptr, nullptr, 0, true};
    EXPECT_TRUE(TriDstInFormulas(H("HEAD_CNT")));
    EXPECT_FALSE(TriDstInFormulas(H("HEAD_SUM")));
    ScriptedDialogs dialogs;
    // Dialog answers are used in order: the first call gets No and returns false, and the second
    // gets Yes and returns true.
    dialogs.answers = {mrNo, mrYes};
    EXPECT_FALSE(AskTriFrml(tri));
    // Only one dialog is shown per call, with Yes and No buttons.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message,
              QStringLiteral("Поле-приемник используется в формулах.\r\nИзменение триггером этого поля не всегда будет "
                             "приводить к пересчету этих формул.\r\nПродолжить?"));
    EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_TRUE(AskTriFrml(tri));
}

} // namespace
