/*
 * Tests formula evaluation, validation, text form and storage on a small user schema: GRP, with
 * one row, and FX, which links to it. The schema is built once for the suite under a Russian
 * locale. Each test hangs trees built with FrmlBuild on FX fields and evaluates them through a
 * TRec, whose writes trigger recalculation. TearDown clears every FX formula, because the catalog
 * is shared between tests. ScriptedDialogs counts the beeps that recalculation produces.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/engine/FrmlSave.h"
#include "client/engine/Rec.h"
#include "foundation/DateSerial.h"
#include "tests/engine/FrmlBuild.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace FrmlBuild;

namespace {

// A calendar date as a day serial wrapped in a Variant.
Variant Day(int y, int m, int d)
{
    return Variant(DateSerial::fromDate(QDate(y, m, d)));
}

// One database for the suite: a group GRP (a row "Отдел" with counter 5) and an object FX whose field FX_R (text,
// so that it keeps any value as computed) gets the formula of each case.
class Formulas : public ::testing::Test
{
protected:
    // The schema must be committed before the GRP row with key 1 is inserted; the link to GRP uses
    // fkNoAction, and both objects get full access.
    static void SetUpTestSuite()
    {
        // Texts users read follow the regional settings: Russian ones here.
        s_locale = QLocale();
        // The Russian locale means a comma decimal point and a space group separator; the previous
        // default is kept in s_locale for TearDownTestSuite.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        u = new UserObjects;
        const qint64 grp = u->AddObj(QStringLiteral("GRP"), QStringLiteral("Группа"));
        u->AddFld(grp, QStringLiteral("GRP_NAME"), QStringLiteral("Str"), QStringLiteral("Название"), 50);
        u->AddFld(grp, QStringLiteral("GRP_CNT"), QStringLiteral("Integ"), QStringLiteral("Счетчик"));
        const qint64 fx = u->AddObj(QStringLiteral("FX"), QStringLiteral("Расчет"));
        const qint64 link = u->AddFld(fx, QStringLiteral("GRP_ID"), QStringLiteral("FK"), QStringLiteral("Группа"));
        u->AddDep(grp, link, fkNoAction);
        const struct { const char *field, *type, *name; int len; } fields[] = {
            {"FX_A", "Num184", "А", 1},        {"FX_B", "Num184", "Б", 1},      {"FX_T", "Str", "Текст", 100},
            {"FX_D", "Date", "Дата", 1},       {"FX_DT", "DateTime", "Момент", 1}, {"FX_X", "Integ", "Икс", 1},
            {"FX_Y", "Integ", "Игрек", 1},     {"FX_R", "Str", "Результат", 250},
        };
        for (const auto &f : fields)
            u->AddFld(fx, QString::fromLatin1(f.field), QString::fromLatin1(f.type), QString::fromUtf8(f.name), f.len);
        u->AddUOA(grp, QStringLiteral("Full"), QStringLiteral("Full"), true);
        u->AddUOA(fx, QStringLiteral("Full"), QStringLiteral("Full"), true);
        u->Commit();
        u->Exec(QStringLiteral("insert into GRP (GRP_ID, GRP_NAME, GRP_CNT) values (1, 'Отдел', 5)"));
    }
    static void TearDownTestSuite()
    {
        delete u;
        u = nullptr;
        QLocale::setDefault(s_locale);
    }
    void TearDown() override
    {
        // Without this, a formula set by one test would stay on the shared FX fields and be
        // computed in the next test.
        for (TFld *f : Obj()->FldList)
            f->Frml.Clear();
    }

    static TObj *Obj() { return u->Catalog().GetObjByTable(QStringLiteral("FX")); }
    static TFld *F(const char *AField)
    {
        const QString field = QString::fromLatin1(AField);
        // GRP_ID names FX's own link field; every other GRP_ field belongs to GRP.
        return (field.startsWith(QStringLiteral("GRP_")) && field != QStringLiteral("GRP_ID")
                    ? u->Catalog().GetObjByTable(QStringLiteral("GRP"))
                    : Obj())
            ->GetFldByField(field);
    }

    using Inputs = std::vector<std::pair<const char *, Variant>>;
    // FX_R computed by ARoot in a new record after the inputs were written.
    static Variant Eval(Node ARoot, const Inputs &AInputs = {})
    {
        // The formula is set in memory before the record is created; writing each input triggers
        // recalculation, so FX_R is read only after the last write.
        SetFrml(F("FX_R"), std::move(ARoot));
        TRec rec;
        rec.SetObj(Obj());
        rec.SetDefaultValues();
        for (const auto &[field, value] : AInputs)
            rec.RecItemByField(QString::fromLatin1(field))->SetValue(value);
        return rec.RecItemByField(QStringLiteral("FX_R"))->Value();
    }

    static UserObjects *u;
    static QLocale s_locale;
};

UserObjects *Formulas::u = nullptr;
QLocale Formulas::s_locale;

} // namespace

TEST_F(Formulas, EveryFunctionWithItsNullCases)
{
    // Dividing "x" raises an error, so a case that returns a value while holding bad() proves that
    // this argument was never evaluated.
    auto bad = [] { return Fn(ffDiv, K("x"), K(1)); }; // raises when it is evaluated
    const Variant null = Variant::null();
    // Under Russian settings a date prints as day.month.year with two-digit day and month; the
    // assertion below protects the case texts that rely on this.
    const Variant march5 = Day(2024, 3, 5);
    const QString march5Text = LocalFormat::DateText(march5.toDouble(), LocalFormat::Settings::current());
    // These texts must agree with the current moment the CurDT case expects; text shows it to the
    // minute only.
    const QString nowText = QStringLiteral("Создано 20.03.2024 10:37");
    const QString todayText = QStringLiteral("20.03.2024");
    ASSERT_EQ(march5Text, QStringLiteral("05.03.2024"));
    struct Case
    {
        const char *label;
        std::function<Node()> tree;
        Inputs inputs;
        Variant expected;
    };
    // A null argument makes Add, Ded, Mul and Div null, and so does division by zero. Text joined
    // with a number concatenates, with the number formatted by the locale. Numeric text is read in
    // regional or point form, so "1 000,5" * 2 gives 2001. And stops at a 0 and Or at a 1, but a
    // null met first makes Or(0, Null, 1) null. Null compares lowest, and Equal(Null, Null) is 1.
    // Containing is case-sensitive. SimpleRoundTo(1234.5, 2) gives 1200, and Percent(200, 50) is
    // 50 * 100 / 200 = 25.
    const Case cases[] = {
        {"Add numbers", [] { return Fn(ffAdd, K(1), K(2.5), K(-1)); }, {}, 2.5},
        {"Add keeps fixed-point exact", [] { return Fn(ffAdd, Op(F("FX_A")), Op(F("FX_B"))); },
         {{"FX_A", 0.1}, {"FX_B", 0.2}}, Variant::fromCurrencyScaled(3000)},
        {"Add with Null", [] { return Fn(ffAdd, K(1), Null(), K(2)); }, {}, null},
        {"Add of text and number", [] { return Fn(ffAdd, K("A"), K(5)); }, {}, "A5"},
        {"Add of text and date field", [] { return Fn(ffAdd, Op(F("FX_T")), Op(F("FX_D"))); },
         {{"FX_T", "Срок: "}, {"FX_D", march5}}, QStringLiteral("Срок: ") + march5Text},
        {"Add of text and a fraction", [] { return Fn(ffAdd, K("Цена "), K(2.5)); }, {}, "Цена 2,5"},
        {"Add of a fraction and text", [] { return Fn(ffAdd, K(2.5), K(" кг")); }, {}, "2,5 кг"},
        {"Add of text and a number field", [] { return Fn(ffAdd, K("Итого "), Op(F("FX_A"))); },
         {{"FX_A", 25960.5}}, QStringLiteral("Итого 25") + QChar(0xA0) + QStringLiteral("960,5000")},
        {"Add of text and an integer", [] { return Fn(ffAdd, K("№ "), Op(F("FX_X"))); }, {{"FX_X", 12345}}, "№ 12345"},
        {"Add of text and now", [] { return Fn(ffAdd, K("Создано "), Fn(ffCurDT)); }, {}, nowText},
        {"Add of text and today", [] { return Fn(ffAdd, K("На "), Fn(ffCurD)); }, {}, QStringLiteral("На ") + todayText},
        {"Add of a date field and text", [] { return Fn(ffAdd, Op(F("FX_D")), K(" срок")); },
         {{"FX_D", march5}}, march5Text + QStringLiteral(" срок")},
        {"Add beyond the exact range stays a number", [] { return Fn(ffAdd, Op(F("FX_A")), Op(F("FX_B"))); },
         {{"FX_A", qint64(900000000000000)}, {"FX_B", qint64(900000000000000)}}, 1.8e15},
        {"Ded beyond the exact range stays a number", [] { return Fn(ffDed, Op(F("FX_A")), Op(F("FX_B"))); },
         {{"FX_A", qint64(-900000000000000)}, {"FX_B", qint64(900000000000000)}}, -1.8e15},
        {"Ded", [] { return Fn(ffDed, K(10), K(3), K(2)); }, {}, 5},
        {"Ded reads regional text", [] { return Fn(ffDed, K("7,5"), K(2)); }, {}, 5.5},
        {"Mul reads regional text", [] { return Fn(ffMul, K("1 000,5"), K(2)); }, {}, 2001.0},
        {"Div reads locale-free text", [] { return Fn(ffDiv, K("7.5"), K("2,5")); }, {}, 3.0},
        {"Ded with Null", [] { return Fn(ffDed, K(10), Null()); }, {}, null},
        {"Ded reads text as a number", [] { return Fn(ffDed, K("7"), K(2)); }, {}, 5},
        {"Mul of text and number", [] { return Fn(ffMul, K("3"), K(2)); }, {}, 6},
        {"Mul with Null", [] { return Fn(ffMul, K(3), Null()); }, {}, null},
        {"Div", [] { return Fn(ffDiv, K(10), K(4)); }, {}, 2.5},
        {"Div by zero", [] { return Fn(ffDiv, K(10), K(0), K(2)); }, {}, null},
        {"If of Null", [] { return Fn(ffIf, Null(), K(1), K(2)); }, {}, null},
        {"If of 0 skips its second argument", [&] { return Fn(ffIf, K(0), bad(), K(2)); }, {}, 2},
        {"If of 1 skips its third argument", [&] { return Fn(ffIf, K(1), K(5), bad()); }, {}, 5},
        {"And(1, Null)", [] { return Fn(ffAnd, K(1), Null()); }, {}, null},
        {"And(Null, 1)", [] { return Fn(ffAnd, Null(), K(1)); }, {}, 1},
        {"And(0, ...) stops", [&] { return Fn(ffAnd, K(0), bad()); }, {}, 0},
        {"Or(0, Null, 1)", [] { return Fn(ffOr, K(0), Null(), K(1)); }, {}, null},
        {"Or(0, 0)", [] { return Fn(ffOr, K(0), K(0)); }, {}, 0},
        {"Or(0, 1, ...) stops", [&] { return Fn(ffOr, K(0), K(1), bad()); }, {}, 1},
        {"Greater of texts", [] { return Fn(ffGreater, K("b"), K("a")); }, {}, 1},
        {"GreaterEqual(1, 2)", [] { return Fn(ffGreaterEqual, K(1), K(2)); }, {}, 0},
        {"Less(Null, 1): Null is lowest", [] { return Fn(ffLess, Null(), K(1)); }, {}, 1},
        {"Less(1, Null)", [] { return Fn(ffLess, K(1), Null()); }, {}, 0},
        {"Equal(1, 1.0)", [] { return Fn(ffEqual, K(1), K(1.0)); }, {}, 1},
        {"Equal(Null, Null)", [] { return Fn(ffEqual, Null(), Null()); }, {}, 1},
        {"Empty(Null)", [] { return Fn(ffEmpty, Op(F("FX_T"))); }, {}, 1},
        {"Empty(0)", [] { return Fn(ffEmpty, K(0)); }, {}, 0},
        {"Containing(bc, abcd)", [] { return Fn(ffContaining, K("bc"), K("abcd")); }, {}, 1},
        {"Containing(BC, abcd)", [] { return Fn(ffContaining, K("BC"), K("abcd")); }, {}, 0},
        {"Containing of an empty text", [] { return Fn(ffContaining, K(""), K("abcd")); }, {}, 0},
        {"Not(0)", [] { return Fn(ffNot, K(0)); }, {}, 1},
        {"Not(5)", [] { return Fn(ffNot, K(5)); }, {}, 0},
        {"Not of text", [] { return Fn(ffNot, K("x")); }, {}, null},
        {"SimpleRoundTo(1234.5, 2)", [] { return Fn(ffSimpleRoundTo, K(1234.5), K(2)); }, {}, 1200},
        {"SimpleRoundTo(-2.5, 0)", [] { return Fn(ffSimpleRoundTo, K(-2.5), K(0)); }, {}, -3},
        {"SimpleRoundTo(2.346, -2)", [] { return Fn(ffSimpleRoundTo, K(2.346), K(-2)); }, {}, 2.35},
        {"SimpleRoundTo of Null", [] { return Fn(ffSimpleRoundTo, Null(), K(0)); }, {}, null},
        {"Percent(200, 50)", [] { return Fn(ffPercent, K(200), K(50)); }, {}, 25},
        {"Percent(0, 50)", [] { return Fn(ffPercent, K(0), K(50)); }, {}, null},
        {"NumberPercent(200, 50)", [] { return Fn(ffNumberPercent, K(200), K(50)); }, {}, 100},
        {"DayOf a date field", [] { return Fn(ffDayOf, Op(F("FX_D"))); }, {{"FX_D", march5}}, 5},
        {"MonthOf", [] { return Fn(ffMonthOf, Op(F("FX_D"))); }, {{"FX_D", march5}}, 3},
        {"YearOf", [] { return Fn(ffYearOf, Op(F("FX_D"))); }, {{"FX_D", march5}}, 2024},
        {"WeekOf 3 January 2021 (ISO week 53)", [] { return Fn(ffWeekOf, Op(F("FX_D"))); },
         {{"FX_D", Day(2021, 1, 3)}}, 53},
        {"WeekOf 30 December 2024 (ISO week 1)", [] { return Fn(ffWeekOf, Op(F("FX_D"))); },
         {{"FX_D", Day(2024, 12, 30)}}, 1},
        {"DayOf a date-time field (a number)", [] { return Fn(ffDayOf, Op(F("FX_DT"))); },
         {{"FX_DT", Variant(Day(2024, 3, 7).toDouble() + 0.75)}}, 7},
        {"DayOf text", [] { return Fn(ffDayOf, K("x")); }, {}, null},
        {"DayOf a date-time value", [] { return Fn(ffDayOf, Fn(ffCurDT)); }, {}, null},
        {"DayOf today", [] { return Fn(ffDayOf, Fn(ffCurD)); }, {}, 20},
        {"CurD is a day number", [] { return Fn(ffCurD); }, {}, Variant(qint64(Day(2024, 3, 20).toDouble()))},
        {"CurDT", [] { return Fn(ffCurDT); }, {},
         Variant::fromDateTime(DateSerial::fromDateTime(QDate(2024, 3, 20), QTime(10, 37, 25)))},
        {"CurU", [] { return Fn(ffCurU); }, {}, Variant(DB().CurrentUserId)},
        {"Rate", [] { return Fn(ffRate, K(2), Op(F("FX_D"))); }, {{"FX_D", Day(2024, 2, 15)}},
         Variant::fromCurrencyScaled(896883)},
        {"Rate after the last date", [] { return Fn(ffRate, K(2), Op(F("FX_D"))); }, {{"FX_D", Day(2025, 1, 1)}},
         Variant::fromCurrencyScaled(923660)},
        {"Rate of the base currency", [] { return Fn(ffRate, K(1), Op(F("FX_D"))); }, {{"FX_D", Day(1990, 1, 1)}},
         1},
        {"Rate of Null", [] { return Fn(ffRate, Null(), Op(F("FX_D"))); }, {{"FX_D", march5}}, null},
        {"A field of the linked row", [] { return Op(F("GRP_NAME"), {F("GRP_ID")}); }, {{"GRP_ID", 1}}, "Отдел"},
        {"A field of no linked row", [] { return Op(F("GRP_NAME"), {F("GRP_ID")}); }, {}, null},
    };
    // result is assigned only if Eval raises nothing, so a failing case reports its error and then
    // a mismatch.
    for (const Case &c : cases) {
        Variant result;
        const QString error = ERROR_TEXT_OF(result = Eval(c.tree(), c.inputs));
        EXPECT_EQ(error, QString()) << c.label;
        // Fractions and date-times are compared within 1e-9, since their computed values may not
        // be bit-exact.
        if (c.expected.kind() == Variant::Kind::Float || c.expected.kind() == Variant::Kind::DateTime)
            EXPECT_NEAR(result.toDouble(), c.expected.toDouble(), 1e-9) << c.label;
        else
            EXPECT_EQ(result, c.expected) << c.label;
    }
}

TEST_F(Formulas, ComparisonsChainTheirArguments)
{
    // Validation lets comparisons have two arguments; evaluation takes more as a chain.
    TRec rec;
    rec.SetObj(Obj());
    rec.SetDefaultValues();
    // Greater(3, 2, 1) holds because 3 > 2 and 2 > 1; Greater(3, 2, 2) fails at 2 > 2.
    const struct { Node tree; Variant expected; } cases[] = {
        {Fn(ffGreater, K(3), K(2), K(1)), 1},
        {Fn(ffGreater, K(3), K(2), K(2)), 0},
        {Fn(ffLessEqual, K(2), K(2), K(3)), 1},
        {Fn(ffEqual, K(1), K(1), K(2)), 0},
        {Fn(ffEqual, K("a"), K("a"), K("a")), 1},
    };
    // Calc evaluates a bare tree in the record's context without attaching it to any field.
    for (const auto &c : cases)
        EXPECT_EQ(rec.Calc(c.tree.get()), c.expected) << c.tree->Text(true).toStdString();
}

TEST_F(Formulas, EvaluationErrorsAbortTheRecalculation)
{
    const QString day = LocalFormat::DateText(Day(2023, 6, 1).toDouble(), LocalFormat::Settings::current());
    // No rate is found for currency 2 on that date; the message quotes the code and the date in
    // regional form.
    EXPECT_EQ(ERROR_TEXT_OF(Eval(Fn(ffRate, K(2), Op(F("FX_D"))), {{"FX_D", Day(2023, 6, 1)}})),
              QStringLiteral("Курс не найден для валюты с кодом \"2\" на дату \"%1\".").arg(day));
    EXPECT_FALSE(ERROR_TEXT_OF(Eval(Fn(ffMul, Op(F("FX_T")), K(2)), {{"FX_T", "три"}})).isEmpty());

    // The failed item is no longer waiting: the next change computes it again without a beep.
    ScriptedDialogs dialogs;
    SetFrml(F("FX_R"), Fn(ffMul, Op(F("FX_T")), K(2)));
    TRec rec;
    rec.SetObj(Obj());
    rec.SetDefaultValues();
    // The first write fails, yet writing "3" then gives 6 with no beep, so the failed item was not
    // left pending.
    EXPECT_FALSE(ERROR_TEXT_OF(rec.RecItemByField(QStringLiteral("FX_T"))->SetValue("три")).isEmpty());
    rec.RecItemByField(QStringLiteral("FX_T"))->SetValue("3");
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FX_R"))->Value(), Variant(6));
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(Formulas, ItemsNotReachedBeforeAnErrorStillWaitForTheirValue)
{
    // Икс = Если(Б; Текст * 2; 0) fails while Б is set and the text is no number; Результат = Текст + "!" comes after
    // it and is never reached then. Clearing Б mends Икс without touching the text: Результат must follow as well.
    SetFrml(F("FX_X"), Fn(ffIf, Op(F("FX_B")), Fn(ffMul, Op(F("FX_T")), K(2)), K(0)));
    SetFrml(F("FX_R"), Fn(ffAdd, Op(F("FX_T")), K("!")));
    ScriptedDialogs dialogs;
    TRec rec;
    rec.SetObj(Obj());
    rec.SetDefaultValues();
    auto item = [&](const char *AField) { return rec.RecItemByField(QString::fromLatin1(AField)); };
    // Trace: with Б = 1, writing "три" makes Икс's product fail before Результат is reached, so it
    // stays null; setting Б = 0 sends Если to 0, and Результат must then compute "три!" even
    // though Текст did not change.
    item("FX_B")->SetValue(1);
    EXPECT_EQ(ERROR_TEXT_OF(item("FX_T")->SetValue("три")),
              QStringLiteral("Значение \"три\" нельзя преобразовать в число."));
    EXPECT_TRUE(item("FX_R")->Value().isNull());
    item("FX_B")->SetValue(0);
    EXPECT_EQ(item("FX_X")->Value(), Variant(0));
    EXPECT_EQ(item("FX_R")->Value(), Variant("три!"));
    // Every item ends in csNorm, so none is left waiting.
    for (const auto &i : rec)
        EXPECT_EQ(i->CalcState, csNorm);
    EXPECT_EQ(dialogs.beeps, 0);

    // A result too large for its field is refused with the field's name, not wrapped around.
    SetFrml(F("FX_B"), Fn(ffMul, Op(F("FX_A")), K(1000)));
    TRec big;
    big.SetObj(Obj());
    big.SetDefaultValues();
    EXPECT_EQ(ERROR_TEXT_OF(big.RecItemByField(QStringLiteral("FX_A"))->SetValue(qint64(1000000000000))),
              QStringLiteral("Число \"1000000000000000\" слишком велико для поля \"Б\"."));
    EXPECT_TRUE(big.RecItemByField(QStringLiteral("FX_B"))->Value().isNull());
}

TEST_F(Formulas, FormulasThatReadEachOtherEndWithABeep)
{
    // Икс = Игрек + 1, Игрек = Икс + 1: validation accepts them; evaluation answers the cycle with the current value.
    SetFrml(F("FX_X"), Fn(ffAdd, Op(F("FX_Y")), K(1)));
    SetFrml(F("FX_Y"), Fn(ffAdd, Op(F("FX_X")), K(1)));
    ScriptedDialogs dialogs;
    TRec rec;
    rec.SetObj(Obj());
    rec.SetDefaultValues();
    // SetDefaultValues meets the cycle and beeps once, leaving Икс null.
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(rec.RecItemByField(QStringLiteral("FX_X"))->Value().isNull());

    // Writing 10 gives Игрек = 11, and Икс is then recomputed from it as 12 with a second beep;
    // the cycle is cut after one round.
    rec.RecItemByField(QStringLiteral("FX_X"))->SetValue(10);
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FX_Y"))->Value(), Variant(11));
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FX_X"))->Value(), Variant(12));
    for (const auto &item : rec)
        EXPECT_EQ(item->CalcState, csNorm);
}

TEST_F(Formulas, ValidationMessages)
{
    TFld *cnt = F("GRP_CNT"), *name = F("GRP_NAME"), *link = F("GRP_ID");
    struct Case
    {
        std::function<Node(TFrmlIt *&)> tree; // sets the node expected to fail
        const char *message;
    };
    // at records the raw node pointer before the Node is moved into the tree, so each case can
    // name the node expected to fail.
    auto at = [](TFrmlIt *&AErr, Node ANode) {
        AErr = ANode.get();
        return ANode;
    };
    const QString integName = DB().FldTypeToName(ftInteg);
    const Case cases[] = {
        {[&](TFrmlIt *&e) { return Fn(ffIf, at(e, Fn(ffAdd, K(1))), K(1), K(2)); },
         "У функции должно быть 2 параметра или больше."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffCurD, K(1))); }, "У функции не должно быть параметров."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffIf, K(1), K(2))); }, "У функции должно быть 3 параметра."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffNot, K(1), K(2))); }, "У функции должен быть 1 параметр."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffPercent, K(1))); }, "У функции должно быть 2 параметра."},
        {[&](TFrmlIt *&e) { return Fn(ffAdd, K(1), at(e, Fn(ffParId))); },
         "Функция может быть только корневым элементом иерархии формулы."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffInc, K(1))); }, "У функции параметром должно быть поле."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffInc, Op(F("FX_X")))); },
         "У функции параметром должно быть поле родительского объекта."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffInc, Op(name, {link}))); }, nullptr},
        {[&](TFrmlIt *&e) { return Fn(ffAdd, K(1), at(e, Op(F("FX_X"))), K(2)) ; }, ""},
        {[&](TFrmlIt *&e) { return Fn(ffAdd, K(1), at(e, [&] { Node n = Op(F("FX_X")); n->FrmlItList.Add(K(1)); return n; }())); },
         "У поля не должно быть параметров."},
        {[&](TFrmlIt *&e) { return at(e, Fn(ffNone, K(1))); }, "У константы не должно быть параметров."},
    };
    for (const Case &c : cases) {
        TFrmlIt *expected = nullptr;
        TFrml frml;
        frml.SetRootFrmlIt(c.tree(expected));
        TFrmlIt *err = nullptr;
        QString msg;
        const bool valid = frml.isValid(err, msg);
        // A null message stands for the integer-field message, built with the type name the DB
        // gives; an empty message means the tree must validate.
        const QString want = c.message ? QString::fromUtf8(c.message)
                                       : QStringLiteral("У функции параметром должно быть поле типа \"%1\".").arg(integName);
        if (want.isEmpty()) {
            EXPECT_TRUE(valid) << msg.toStdString();
            continue;
        }
        EXPECT_FALSE(valid) << c.message;
        EXPECT_EQ(msg, want);
        EXPECT_EQ(err, expected) << c.message;
    }

    // A counter may not take a field that summary rules write.
    cnt->SetTriDst(1);
    TFrml frml;
    frml.SetRootFrmlIt(Fn(ffInc, Op(cnt, {link})));
    TFrmlIt *err = nullptr;
    QString msg;
    EXPECT_FALSE(frml.isValid(err, msg));
    EXPECT_EQ(msg, QStringLiteral("У функции параметром не может быть поле-приемник."));
    cnt->SetTriDst(0);
    EXPECT_TRUE(frml.isValid(err, msg));
    EXPECT_TRUE(TFrml().isValid(err, msg));

    // A record refuses a faulty formula with the field's name.
    SetFrml(F("FX_R"), Fn(ffNot));
    TRec rec;
    rec.SetObj(Obj());
    // Not without arguments is invalid, so creating the record's default values refuses it and
    // names the field.
    EXPECT_EQ(ERROR_TEXT_OF(rec.SetDefaultValues()),
              QStringLiteral("Формула поля \"Результат\" имеет ошибку:\r\nУ функции должен быть 1 параметр."));
}

TEST_F(Formulas, TextForm)
{
    TFld *a = F("FX_A"), *b = F("FX_B");
    auto A = [&] { return Op(a); };
    auto B = [&] { return Op(b); };
    TDB &db = DB();
    // Subtraction, multiplication and division bracket a compound argument, while an Add with a
    // Ded on its left prints flat as А - Б + А. Если separates arguments with ';' and no spaces,
    // paths join with '>', and strings are in single quotes.
    const struct
    {
        std::function<Node()> tree;
        QString text;
    } cases[] = {
        {[&] { return Fn(ffDed, Fn(ffAdd, A(), B()), K(2, ftInteg)); }, QStringLiteral("(А + Б) - 2")},
        {[&] { return Fn(ffMul, Fn(ffAdd, A(), B()), K(2, ftInteg)); }, QStringLiteral("(А + Б) * 2")},
        {[&] { return Fn(ffDiv, Fn(ffMul, A(), B()), Fn(ffDed, A(), B())); }, QStringLiteral("(А * Б) / (А - Б)")},
        {[&] { return Fn(ffAdd, Fn(ffDed, A(), B()), A()); }, QStringLiteral("А - Б + А")},
        {[&] { return Fn(ffIf, Fn(ffGreater, A(), K(10, ftInteg)), K("много", ftStr), Op(F("GRP_NAME"), {F("GRP_ID")})); },
         QStringLiteral("Если(А > 10;'много';Группа>Название)")},
        {[&] { return Fn(ffOr, Fn(ffAnd, Fn(ffEqual, A(), B()), Fn(ffEmpty, Op(F("FX_T")))), Fn(ffLess, A(), B())); },
         QStringLiteral("((А = Б) и Пустое(Текст)) или (А < Б)")},
        {[&] { return Fn(ffContaining, K("бв", ftStr), Op(F("FX_T"))); }, QStringLiteral("'бв' содержится в Текст")},
        {[&] { return Fn(ffInc, Op(F("GRP_CNT"), {F("GRP_ID")})); }, QStringLiteral("Счетчик(Группа>Счетчик)")},
        {[&] { return Fn(ffRate, K(2, ftInteg), Fn(ffCurD)); }, QStringLiteral("Курс валюты(2;Текущая дата)")},
        {[&] { return K(Variant::fromScaled(15, 1), ftNum182); },
         db.VarToStrByFldType(Variant::fromScaled(15, 1), ftNum182, false)},
    };
    for (const auto &c : cases) {
        TFrml frml;
        frml.SetRootFrmlIt(c.tree());
        EXPECT_EQ(frml.Text(), c.text);
    }
    // Text(false) prints only the function's name.
    EXPECT_EQ(Fn(ffIf, K(1), K(2), K(3))->Text(false), QStringLiteral("Если"));
    EXPECT_EQ(TFrml().Text(), QString());
    // Text(true) of CurD with an argument raises an error naming the function.
    EXPECT_EQ(ERROR_TEXT_OF(Fn(ffCurD, K(1))->Text(true)),
              QStringLiteral("TFrmlIt.Text: Неизвестная функция \"Текущая дата\"."));

    TFrml ext;
    ext.SetRootFrmlIt(Fn(ffAdd, K(1), K(2)));
    // A tree of constants answers false, and one holding a field operand answers true.
    EXPECT_FALSE(ext.HasExtFld());
    ext.SetRootFrmlIt(Fn(ffAdd, K(1), Fn(ffNot, A())));
    EXPECT_TRUE(ext.HasExtFld());
}

TEST_F(Formulas, StoredAsANestedSetAndLoadedBack)
{
    TFld *r = F("FX_R");
    // Preorder numbering gives If 1..12, Greater 2..7 around А at 3..4 and 10.5 at 5..6, 'много'
    // at 8..9, and Группа>Название at 10..11.
    SetFrml(r, Fn(ffIf, Fn(ffGreater, Op(F("FX_A")), K(Variant::fromScaled(105, 1), ftNum182)), K("много", ftStr),
                  Op(F("GRP_NAME"), {F("GRP_ID")})));
    const QString text = r->Frml.Text();
    u->db.StartTransaction();
    SaveFrml(*r);
    u->db.CommitTransaction();
    const qint64 id = r->Id();
    EXPECT_EQ(u->Sel(QStringLiteral("select count(*) from FRMLIT where FLD_ID = %1 and FRMLIT_LFT = 1 and FRMLIT_RGT = 12")
                         .arg(id)),
              Variant(1));
    // The constant is stored with a point, despite the Russian locale.
    EXPECT_EQ(u->Sel(QStringLiteral("select FRMLIT_VALUE from FRMLIT where FLD_ID = %1 and FRMLIT_LFT = 5").arg(id)),
              Variant("10.5"));
    // One path row links the GRP_NAME operand through GRP_ID.
    EXPECT_EQ(u->Sel(QStringLiteral("select count(*) from FRMLITPT P join FRMLIT I on I.FRMLIT_ID = P.FRMLIT_ID "
                                    "where I.FLD_ID = %1 and P.FLD_ID = %2")
                         .arg(id)
                         .arg(F("GRP_ID")->Id())),
              Variant(1));
    const qint64 rootId = r->Frml.RootFrmlIt()->Id();

    // Saved again, the nodes keep their keys; loaded, the tree reads the same.
    u->db.StartTransaction();
    SaveFrml(*r);
    u->db.ExecSQL(QStringLiteral("update FLD set FLD_HASFRML = 1 where FLD_ID = %d"), {id});
    u->db.CommitTransaction();
    // The second save kept the root's key instead of recreating the node.
    EXPECT_EQ(u->Sel(QStringLiteral("select FRMLIT_ID from FRMLIT where FLD_ID = %1 and FRMLIT_LFT = 1").arg(id)),
              Variant(rootId));
    u->Commit();
    // The formula read back through the catalog prints the same text as the one saved.
    EXPECT_EQ(F("FX_R")->Frml.Text(), text);
    TRec rec;
    rec.SetObj(Obj());
    rec.SetDefaultValues();
    // А = 20 exceeds 10.5, which gives "много"; with GRP_ID = 1 and А = 10.5 the comparison fails,
    // so the linked row's name "Отдел" is returned.
    rec.RecItemByField(QStringLiteral("FX_A"))->SetValue(20);
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FX_R"))->Value(), Variant("много"));
    rec.RecItemByField(QStringLiteral("GRP_ID"))->SetValue(1);
    rec.RecItemByField(QStringLiteral("FX_A"))->SetValue(10.5);
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FX_R"))->Value(), Variant("Отдел"));
    // Storing formulas left the schema without differences.
    EXPECT_EQ(u->SchemaDiffs(), QStringList());
}
