/*
 * Tests the gateway's code-table bindings: conversions between database codes, enumerators and
 * display texts, the error texts for misses, and how many tables are read. Most tests build a
 * Codes fixture, which is a fresh catalog database with a gateway already connected. Some tests
 * edit code rows through the fixture and commit before the first lookup, so that the gateway loads
 * the edited rows. ReadCount tells how many tables the gateway has loaded so far.
 */
#include "client/core/CodeEnums.h"
#include "client/core/CodeTables.h"
#include "client/core/DB.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A connected gateway over a fresh catalog database for each test.
struct Codes
{
    // Members are built f first, then db, and the body connects to the fixture's file. Destruction
    // runs in reverse, so the gateway goes before the fixture.
    Codes()
    {
        db.SetDatabaseName(f.path());
        db.Connect();
    }
    CatalogFixture f;
    TDB db;
};

// Looks up a row's key by table and SId through the fixture, wrapped as the Variant that the
// CodeTo calls take.
Variant code(CatalogFixture &f, const char *table, const char *sid)
{
    return Variant(f.CodeId(QString::fromLatin1(table), QString::fromLatin1(sid)));
}

} // namespace

TEST(CodeTables, EveryBindingConvertsBothWaysBySId)
{
    Codes c;
    TDB &db = c.db;
    // toName is left null where a table has no name binding, and name is then unused.
    struct Case
    {
        const char *table, *sid;
        int member;
        const char *name;
        std::function<int(const Variant &)> toMember;
        std::function<Variant(int)> toCode;
        std::function<QString(int)> toName;
    };
    // The TRITYPE bindings work with plain ints, so its lambdas convert with toInt, wrap the code
    // back into a Variant, and get the name from the code.
    const Case cases[] = {
        {"FLDTYPE", "Bool", ftBool, "Логическое", [&](const Variant &v) { return int(db.CodeToFldType(v)); },
         [&](int m) { return db.FldTypeToCode(TFldType(m)); }, [&](int m) { return db.FldTypeToName(TFldType(m)); }},
        {"FLDTYPE", "Integ", ftInteg, "Целое", [&](const Variant &v) { return int(db.CodeToFldType(v)); },
         [&](int m) { return db.FldTypeToCode(TFldType(m)); }, [&](int m) { return db.FldTypeToName(TFldType(m)); }},
        {"FLDTYPE", "DateTime", ftDateTime, "Дата и время", [&](const Variant &v) { return int(db.CodeToFldType(v)); },
         [&](int m) { return db.FldTypeToCode(TFldType(m)); }, [&](int m) { return db.FldTypeToName(TFldType(m)); }},
        {"FKRULE", "SetNull", fkSetNull, nullptr, [&](const Variant &v) { return int(db.CodeToFKRule(v)); },
         [&](int m) { return db.FKRuleToCode(TFKRule(m)); }, nullptr},
        {"FRMLFUNC", "Inc", ffInc, "Счетчик", [&](const Variant &v) { return int(db.CodeToFrmlFunc(v)); },
         [&](int m) { return db.FrmlFuncToCode(TFrmlFunc(m)); },
         [&](int m) { return db.FrmlFuncToName(TFrmlFunc(m)); }},
        {"FLTRITTP", "Exist", fitExist, "Существует", [&](const Variant &v) { return int(db.CodeToFltrItType(v)); },
         [&](int m) { return db.FltrItTypeToCode(TFltrItType(m)); },
         [&](int m) { return db.FltrItTypeToName(TFltrItType(m)); }},
        {"FLTRITTOV", "Const", fitvConst, "Константа",
         [&](const Variant &v) { return int(db.CodeToFltrItTypeOfValue(v)); },
         [&](int m) { return db.FltrItTypeOfValueToCode(TFltrItTypeOfValue(m)); },
         [&](int m) { return db.FltrItTypeOfValueToName(TFltrItTypeOfValue(m)); }},
        {"FLTRITFN", "BegTd", fifBegTd, "Начало текущей декады",
         [&](const Variant &v) { return int(db.CodeToFltrItFn(v)); },
         [&](int m) { return db.FltrItFnToCode(TFltrItFn(m)); }, [&](int m) { return db.FltrItFnToName(TFltrItFn(m)); }},
        {"CTRLTYPE", "CheckBox", ctCheckBx, "Флажок", [&](const Variant &v) { return int(db.CodeToCtrlType(v)); },
         [&](int m) { return db.CtrlTypeToCode(TCtrlType(m)); }, [&](int m) { return db.CtrlTypeToName(TCtrlType(m)); }},
        {"ACC", "NoAccess", aNoAcc, "Нет доступа", [&](const Variant &v) { return int(db.CodeToAcc(v)); },
         [&](int m) { return db.AccToCode(TAcc(m)); }, [&](int m) { return db.AccToName(TAcc(m)); }},
        {"ACCF", "PermDefHide", afPermDefHide, "Постоянный, по умолчанию, скрыт",
         [&](const Variant &v) { return int(db.CodeToAccF(v)); }, [&](int m) { return db.AccFToCode(TAccF(m)); },
         [&](int m) { return db.AccFToName(TAccF(m)); }},
        {"DATEGRP", "Decade", dgDecade, "Декада", [&](const Variant &v) { return int(db.CodeToDateGrp(v)); },
         [&](int m) { return db.DateGrpToCode(TDateGrp(m)); }, [&](int m) { return db.DateGrpToName(TDateGrp(m)); }},
        {"TRITYPE", "Div", ttDiv, "Разделить", [&](const Variant &v) { return int(db.CodeToTriType(v.toInt())); },
         [&](int m) { return Variant(db.TriTypeToCode(TTriType(m))); },
         [&](int m) { return db.CodeToTriTypeName(db.TriTypeToCode(TTriType(m))); }},
    };
    // Each case checks both directions of the conversion from the same key, so a swapped key fails
    // one of the two checks.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sid);
        const Variant key = code(c.f, k.table, k.sid);
        EXPECT_EQ(k.toMember(key), k.member);
        EXPECT_EQ(k.toCode(k.member), key);
        if (k.toName) {
            EXPECT_EQ(k.toName(k.member), QString::fromUtf8(k.name));
        }
    }
    // The keys of Bool and Integ do not follow the enumeration order.
    EXPECT_EQ(db.CodeToFldType(5), ftBool);
    EXPECT_EQ(db.CodeToFldType(4), ftInteg);
    EXPECT_EQ(db.CodeToFltrItTypeOfValue(1), fitvConst);
}

TEST(CodeTables, NoneMembersNeedNoDatabase)
{
    TDB db; // not connected: any read would fail
    EXPECT_EQ(db.CodeToFldType(Variant::null()), ftNone);
    EXPECT_EQ(db.CodeToAcc(Variant::null()), aNone);
    EXPECT_EQ(db.CodeToDateGrp(Variant::null()), dgNone);
    EXPECT_TRUE(db.FldTypeToCode(ftNone).isNull());
    EXPECT_TRUE(db.FKRuleToCode(fkNone).isNull());
    EXPECT_TRUE(db.AccFToCode(afNone).isNull());
    EXPECT_EQ(db.FldTypeToName(ftNone), QStringLiteral("не указано"));
    EXPECT_EQ(db.CtrlTypeToName(ctNone), QStringLiteral("не указано"));
    EXPECT_EQ(db.AccToName(aNone), QString());
    EXPECT_EQ(db.DateGrpToName(dgNone), QString());
    EXPECT_EQ(db.DateGrpToShort(dgNone), QString());
    // A count of 0 shows that none of the calls above read a table.
    EXPECT_EQ(db.CodeTables().ReadCount(), 0);
}

TEST(CodeTables, EachTableIsReadOncePerGateway)
{
    Codes c;
    c.db.CodeToDateGrp(1);
    c.db.CodeToAcc(1);
    EXPECT_EQ(c.db.CodeTables().ReadCount(), 2); // a date grouping, then an access level: both tables read
    // The loop reads DATEGRP and ACC again and FLDTYPE for the first time. CodeToFldType and
    // FldTypeToColWidth share FLDTYPE, so the count stays at 3 however often the loop runs.
    for (int i = 0; i < 3; ++i) {
        c.db.DateGrpToName(dgYear);
        c.db.AccToCode(aFull);
        c.db.CodeToFldType(2);
        c.db.FldTypeToColWidth(ftStr);
    }
    EXPECT_EQ(c.db.CodeTables().ReadCount(), 3);

    // Reconnecting keeps what was read.
    c.db.Disconnect();
    c.db.Connect();
    EXPECT_EQ(c.db.CodeToFldType(2), ftStr);
    EXPECT_EQ(c.db.CodeTables().ReadCount(), 3);
}

TEST(CodeTables, MissesRaiseTheirMessages)
{
    Codes c;
    TDB &db = c.db;
    // A code table without the row of one SId: that enumerator has no code, and no code maps to it.
    c.f.Exec(QStringLiteral("delete from FLTRITFN where FLTRITFN_SID = 'CurU'"));
    // The deletion is committed before any lookup, so the gateway's first read of the table lacks
    // the row.
    c.f.Commit();
    struct Case { std::function<void()> call; const char *error; };
    const Case cases[] = {
        {[&] { db.CodeToFldType(999); }, "TDB.CodeToFldType: Тип поля с кодом \"999\" не найден."},
        {[&] { db.FldTypeToCode(TFldType(42)); }, "TDB.FldTypeToCode: Тип поля не найден."},
        {[&] { db.FldTypeToName(TFldType(42)); }, "TDB.FldTypeToName: Тип поля не найден."},
        {[&] { db.FldTypeToColWidth(ftNone); }, "TMain.FldTypeToColWidth: Тип поля не найден."},
        {[&] { db.CodeToFKRule(0); }, "TDB.CodeToFKRule: Правило связи с кодом \"0\" не найдено."},
        {[&] { db.FKRuleToSQL(fkNone); }, "TDB.FKRuleToSQL: Правило удаления не указано."},
        {[&] { db.CodeToFrmlFunc(-1); }, "TDB.CodeToFrmlFunc: Функция формулы с кодом \"-1\" не найдена."},
        {[&] { db.FltrItTypeToName(TFltrItType(99)); }, "TDB.CodeToFltrItType: Тип узла фильтра не найден."},
        {[&] { db.CodeToFltrItTypeOfValue(4); },
         "TDB.CodeToFltrItTypeOfValue: Тип значения узла фильтра с кодом \"4\" не найден."},
        {[&] { db.FltrItFnToCode(fifCurU); }, "TDB.FltrItFnToCode: Функция узла фильтра не найдена."},
        {[&] { db.CodeToFltrItFn(0); }, "TDB.CodeToFltrItFn: Функция узла фильтра с кодом \"0\" не найдена."},
        {[&] { db.CodeToCtrlType(77); }, "TDB.CodeToCtrlType: Тип контрола с кодом \"77\" не найден."},
        {[&] { db.AccToName(TAcc(20)); }, "TDB.AccToCode: Доступ не найден."},
        {[&] { db.CodeToAccF(9); }, "TDB.CodeToAccF: Доступ с кодом \"9\" не найден."},
        {[&] { db.DateGrpToShort(TDateGrp(8)); }, "TDB.DateGrpToCode: Группировка даты не найдена."},
        {[&] { db.CodeToTriType(12); }, "TMain.CodeToTriType: Тип триггера с кодом \"12\" не найден."},
        {[&] { db.CodeToTriTypeName(12); }, "TMain.CodeToTriTypeName: Тип триггера с кодом \"12\" не найден."},
    };
    // Each call must raise exactly the listed text. The prefix names the routine that reports the
    // error, which can differ from the one called, as with FltrItTypeToName.
    for (const Case &k : cases)
        EXPECT_EQ(ERROR_TEXT_OF(k.call()), QString::fromUtf8(k.error));
    EXPECT_EQ(db.FltrItFnToName(fifCurU), QString()); // no row: empty texts
}

TEST(CodeTables, ExtraColumnsAndShortNames)
{
    Codes c;
    TDB &db = c.db;
    // Extra columns come by field type: 120 is the width for ftDateTime and 50 the length for
    // ftStr, while ftNone has a null length.
    EXPECT_EQ(db.FldTypeToColWidth(ftDateTime), 120);
    EXPECT_EQ(db.FldTypeToLen(ftStr), Variant(50));
    EXPECT_TRUE(db.FldTypeToLen(ftNone).isNull());
    EXPECT_EQ(db.FKRuleToSQL(fkCascade), QStringLiteral("CASCADE"));
    EXPECT_EQ(db.DateGrpToShort(dgHalfyear), QStringLiteral("полуг."));

    struct Case { bool negated; TFltrItType type; const char *text; };
    const Case cases[] = {
        {false, fitEqual, "="},       {true, fitEqual, "<>"},      {false, fitGreater, ">"},
        {true, fitGreater, "<="},     {false, fitGreaterEqual, ">="}, {true, fitGreaterEqual, "<"},
        {false, fitLess, "<"},        {true, fitLess, ">="},       {false, fitLessEqual, "<="},
        {true, fitLessEqual, ">"},    {false, fitContaining, "Содержит"}, {true, fitBetween, "не Между"},
    };
    // negated gives the complement of a comparison, so > becomes <= and < becomes >=. Word
    // operators get a prefix, so Between becomes "не Между".
    for (const Case &k : cases)
        EXPECT_EQ(db.FltrItTypeToShortName(k.negated, k.type), QString::fromUtf8(k.text)) << k.text;
}

TEST(CodeTables, ADeleteRuleGivesOnlyTheActionOfItsKind)
{
    Codes c;
    TDB &db = c.db;
    // The text of a rule row goes into "on delete ..." of a foreign key: anything but the known action is refused.
    c.f.Exec(QStringLiteral("update FKRULE set FKRULE_SQL = 'no  action' where FKRULE_SID = 'NoAction'"));
    c.f.Exec(QStringLiteral("update FKRULE set FKRULE_SQL = 'CASCADE on update CASCADE; drop table USR' "
                            "where FKRULE_SID = 'Cascade'"));
    c.f.Exec(QStringLiteral("update FKRULE set FKRULE_SQL = 'CASCADE' where FKRULE_SID = 'SetNull'"));
    c.f.Commit();
    // Lower case with a double space is still read as NO ACTION. The two other rows are refused:
    // one carries extra SQL, and the other names the action of another rule.
    EXPECT_EQ(db.FKRuleToSQL(fkNoAction), QStringLiteral("NO ACTION"));
    EXPECT_EQ(ERROR_TEXT_OF(db.FKRuleToSQL(fkCascade)),
              QStringLiteral("TDB.FKRuleToSQL: У правила удаления \"Cascade\" текст SQL \"CASCADE on update CASCADE; "
                             "drop table USR\" вместо \"CASCADE\"."));
    EXPECT_EQ(ERROR_TEXT_OF(db.FKRuleToSQL(fkSetNull)),
              QStringLiteral("TDB.FKRuleToSQL: У правила удаления \"SetNull\" текст SQL \"CASCADE\" вместо \"SET NULL\"."));
}

TEST(CodeTables, UnknownSIdsFailTheLoadExceptInFilterTables)
{
    Codes c;
    TDB &db = c.db;
    const char *tables[] = {"FLDTYPE", "FKRULE", "FRMLFUNC", "FLTRITTP", "FLTRITTOV", "FLTRITFN",
                            "CTRLTYPE", "ACC", "ACCF", "DATEGRP", "TRITYPE"};
    // Example: for FLDTYPE the text becomes "insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID,
    // FLDTYPE_NAME) values (500, 'Mystery', 'X')", since every %1 takes the table name.
    for (const char *t : tables)
        c.f.Exec(QStringLiteral("insert into %1 (%1_ID, %1_SID, %1_NAME) values (500, 'Mystery', 'X')")
                     .arg(QString::fromLatin1(t)));
    c.f.Commit();
    struct Case { std::function<void()> call; const char *error; };
    // The three filter tables expect an empty text. Every other table refuses its load on the
    // unknown SId, each with its own wording.
    const Case cases[] = {
        {[&] { db.CodeToFldType(1); }, "Тип поля с идентификатором \"Mystery\" не известен системе."},
        {[&] { db.CodeToFKRule(1); }, "Правило связи с идентификатором \"Mystery\" неизвестно системе."},
        {[&] { db.CodeToFrmlFunc(1); }, "Функция формулы с идентификатором \"Mystery\" не известна системе"},
        {[&] { db.CodeToFltrItType(1); }, ""},
        {[&] { db.CodeToFltrItTypeOfValue(1); }, ""},
        {[&] { db.CodeToFltrItFn(1); }, ""},
        {[&] { db.CodeToCtrlType(1); },
         "TDB.CtrlTypeTableLoad: Тип контрола с идентификатором \"Mystery\" неизвестен системе."},
        {[&] { db.CodeToAcc(1); }, "TDB.AccTableLoad: Доступ с идентификатором \"Mystery\" неизвестен системе."},
        {[&] { db.CodeToAccF(1); }, "TDB.AccFTableLoad: Доступ с идентификатором \"Mystery\" неизвестен системе."},
        {[&] { db.CodeToDateGrp(1); },
         "TDB.DateGrpLoad: Группировка даты с идентификатором \"Mystery\" неизвестна системе."},
        {[&] { db.CodeToTriType(1); }, "TDB.TriTypeLoad: Тип триггера с идентификатором \"Mystery\" неизвестен системе."},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ERROR_TEXT_OF(k.call()), QString::fromUtf8(k.error));
}
