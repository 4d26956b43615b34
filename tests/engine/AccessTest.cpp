/*
 * Checks row-level access through the TSQL select builder, TObj::CanAcc, the TUOA rights record
 * saved with SaveUOA, hidden filters and TFltrSaveList. The Access fixture gives ORD an owner link
 * and adds groups, users and one owned order per user. Each test then writes rights for a fresh
 * viewer, signs in as that viewer and compares what queries return. Visible and Select turn a
 * query into a map from the shown column to a short code of the levels CanAcc grants, so every
 * case states its expected rows as literal pairs.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/ReadRight.h"
#include "client/engine/SQL.h"
#include "client/engine/UOASave.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

namespace {

using Rows = std::map<QString, QString>;

// The shipped orders (ORD) get an owner field. Owners X and Z are in group G1, W in G2; each owns one order, the
// four shipped orders have no owner. The viewers are given rights per case.
class Access : public ::testing::Test
{
protected:
    // e is a fixture member, and gtest builds a new fixture for every test, so each test starts
    // from its own EngineDb.
    void SetUp() override
    {
        // ORD_OWNER is the link to USR that splits ORD rows into owned ones and ones without
        // owner.
        e.objects.AddLink(QStringLiteral("ORD"), QStringLiteral("ORD_OWNER"), QStringLiteral("USR"), false,
                          QStringLiteral("Владелец"), true);
        // Reloads after the catalog change so that e.Obj and e.Fld below see the new link.
        e.Reload();
        g1 = e.AddGroup(QStringLiteral("Продажи"));
        g2 = e.AddGroup(QStringLiteral("Склад"));
        x = e.AddUser(QStringLiteral("x"), g1);
        z = e.AddUser(QStringLiteral("z"), g1);
        w = e.AddUser(QStringLiteral("w"), g2);
        // The orders are numbered after their owners (X-1 is x's), so the expected maps can be
        // read as owner names. The date and CLIENT_ID are the same for all three.
        for (const auto &[num, owner] : {std::pair{"X-1", x}, std::pair{"Z-1", z}, std::pair{"W-1", w}})
            e.Insert(QStringLiteral("ORD"),
                     {QStringLiteral("ORD_NUM"), QStringLiteral("ORD_DATE"), QStringLiteral("CLIENT_ID"),
                      QStringLiteral("ORD_OWNER")},
                     {QString::fromLatin1(num), Variant::fromDateTime(DateSerial::fromDate(QDate(2024, 5, 1))), 1,
                      owner});
    }

    // What the builder's select shows the signed-in user of `table` (column `field`), and for each row the levels
    // CanAcc grants on it: "r" read the card, "e" edit, "f" delete ("-" where not). The rows are the same whether the
    // select is sorted by the column (every join written outer) or not, and the count form counts them.
    Rows Visible(const QString &table, const QString &field, bool skipReadAcc = false)
    {
        // The unsorted select is the reference that both the sorted form and the count are checked
        // against.
        const Rows asBuilt = Select(table, field, false, false, skipReadAcc);
        EXPECT_EQ(Select(table, field, false, true, skipReadAcc), asBuilt);
        TSQL sql;
        sql.SkipReadAcc = skipReadAcc;
        sql.SetObj(e.Obj(table));
        sql.AddFld(e.Fld(table, field));
        // GetSelectSQL(true, true) yields a single count, which must equal the number of distinct
        // keys. Two visible rows with the same text in `field` would therefore make it differ.
        EXPECT_EQ(e.Value(sql.GetSelectSQL(true, true)).toInt(), qint64(asBuilt.size()));
        return asBuilt;
    }

    // With `withoutAccFilter`, the select keeps the access joins but not the access filter, and each row shows
    // whether CanAcc lets it be listed.
    Rows Select(const QString &table, const QString &field, bool withoutAccFilter, bool sorted, bool skipReadAcc)
    {
        TSQL sql;
        sql.SkipReadAcc = skipReadAcc;
        TObj *obj = e.Obj(table);
        sql.SetObj(obj);
        const int col = sql.AddFld(e.Fld(table, field));
        // Sorting copies the chosen column's SQLFld into SortSQLFld, which switches the builder to
        // the form with outer joins.
        if (sorted)
            sql.SortSQLFld = *sql.SQLFldList()[size_t(col)];
        // Only the access filter is cleared. The access joins stay, so the owner and level columns
        // that CanAcc needs are still selected.
        if (withoutAccFilter)
            sql.AccFltr()->Clear();
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(sorted, false));
        // Parameters are bound after setSQL, because SetFltrParams fills the parameters of the
        // statement text already set.
        sql.SetFltrParams(*q);
        // A negative index means the builder selected no such column, as for an object without an
        // owner field, and CanAcc then gets Null for it.
        auto at = [&](int i) { return i < 0 ? Variant::null() : q->field(i); };
        Rows rows;
        for (q->execQuery(); !q->eof(); q->next()) {
            auto can = [&](TAcc acc) {
                return obj->CanAcc(at(sql.OwnSQLFldIndex()), at(sql.GrpAccSQLFldIndex()), at(sql.UsrAccSQLFldIndex()),
                                   acc);
            };
            // Rows are keyed by the column text. For example, an owned order the viewer may edit
            // but not delete gives "re-".
            rows[q->field(col).toString()] =
                withoutAccFilter ? QString(can(aReadTbl) ? QStringLiteral("listed") : QStringLiteral("hidden"))
                                 : QString(can(aReadCrd) ? QStringLiteral("r") : QStringLiteral("-")) +
                                       (can(aEdit) ? QStringLiteral("e") : QStringLiteral("-")) +
                                       (can(aFull) ? QStringLiteral("f") : QStringLiteral("-"));
        }
        q->close();
        return rows;
    }

    // The ids are those SetUp assigns. x and z share g1, and w is alone in g2.
    EngineDb e;
    qint64 g1 = 0, g2 = 0, x = 0, z = 0, w = 0;
};

} // namespace

TEST_F(Access, RowsAreVisibleByTheRightsOfThreeUsers)
{
    struct Case
    {
        const char *label;
        const char *table, *field;
        std::function<void(qint64 viewer)> grant;
        Rows rows;
    };
    // SetRights takes the level on rows without owner third and the level on owned rows fourth. In
    // the first case, aNoAcc and aEdit give "re-" on the three owned orders and hide the four
    // shipped ones.
    const Case cases[] = {
        {"owned rows editable, rows without owner hidden", "ORD", "ORD_NUM",
         [&](qint64 v) { e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aEdit); },
         {{"X-1", "re-"}, {"Z-1", "re-"}, {"W-1", "re-"}}},
        {"detailed: the user X may read, X's group may delete, rows without owner listed", "ORD", "ORD_NUM",
         [&](qint64 v) {
             // aReadTbl lists the shipped orders as "---", and aDetail hands owned rows to
             // per-user and per-group levels. X-1 gets "r--" from x's own level even though x is
             // in g1, Z-1 gets "ref" from g1, and W-1, owned by a g2 user with no level, is
             // hidden.
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aReadTbl, aDetail);
             e.AddUserLevel(uoa, x, aReadCrd);
             e.AddGroupLevel(uoa, g1, aFull);
         },
         {{"2024-001", "---"}, {"2024-002", "---"}, {"2024-003", "---"}, {"2024-004", "---"}, {"X-1", "r--"},
          {"Z-1", "ref"}}},
        {"detailed, rows without owner hidden", "ORD", "ORD_NUM",
         [&](qint64 v) {
             // With aNoAcc on rows without owner, only the two owned rows reached by a level
             // remain.
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aDetail);
             e.AddUserLevel(uoa, x, aReadCrd);
             e.AddGroupLevel(uoa, g1, aFull);
         },
         {{"X-1", "r--"}, {"Z-1", "ref"}}},
        {"no rights row for the object, rights on another", "ORD", "ORD_NUM",
         [&](qint64 v) { e.SetRights(v, QStringLiteral("CLIENT"), aFull, aFull); }, {}},
        {"an object without owner field", "CLIENT", "CLIENT_NAME",
         [&](qint64 v) { e.SetRights(v, QStringLiteral("CLIENT"), aReadCrd, aNoAcc); },
         {{"ООО «Северный ветер»", "r--"}, {"ИП Смирнова А. В.", "r--"}, {"АО «Вектор»", "r--"}}},
        {"a catalog object, whatever the rights tables hold", "USRGRP", "USRGRP_NAME",
         [&](qint64 v) { e.SetRights(v, QStringLiteral("USRGRP"), aNoAcc, aNoAcc); },
         {{"Корень", "ref"}, {"Продажи", "ref"}, {"Склад", "ref"}}},
    };
    // For CLIENT only the level on rows without owner counts, giving "r--" on all three clients.
    // USRGRP shows "ref" on every group, including the root, although the viewer got aNoAcc on
    // both.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new viewer, named by the case's index, so rights granted in earlier
        // cases do not add up.
        const qint64 viewer = e.AddUser(QStringLiteral("viewer%1").arg(&c - cases));
        c.grant(viewer);
        e.SignInAs(viewer);
        const QString table = QString::fromLatin1(c.table), field = QString::fromLatin1(c.field);
        EXPECT_EQ(Visible(table, field), c.rows);
        // The select without the access filter lists what the access joins reach; CanAcc lets exactly the rows
        // through that the filter keeps.
        for (const auto &[key, listed] : Select(table, field, true, false, false))
            EXPECT_EQ(listed, c.rows.count(key) ? QStringLiteral("listed") : QStringLiteral("hidden")) << key.toStdString();
    }
}

// "Нет доступа" written as its code (ACC_ID of NoAccess) instead of Null, and "Как у группы" written into a level
// column, grant as little as the absent level: in the select and in CanAcc alike.
TEST_F(Access, NoAccessStoredAsItsCodeListsNoRow)
{
    // SaveUOA stores aNoAcc as Null, as the rights-window test shows, so these codes are written
    // with plain SQL to reach the other stored form.
    const Variant noAcc = e.db.AccToCode(aNoAcc), asGroup = e.db.AccToCode(aAsGroup);
    struct Case
    {
        const char *label;
        const char *table, *field;
        std::function<void(qint64 viewer)> grant;
        Rows rows;
    };
    const Case cases[] = {
        {"object without owner field", "CLIENT", "CLIENT_NAME",
         [&](qint64 v) {
             const qint64 uoa = e.SetRights(v, QStringLiteral("CLIENT"), aReadCrd, aNoAcc);
             // The NoAccess code replaces aReadCrd on rows without owner, so all CLIENT rows must
             // vanish.
             e.Exec(QStringLiteral("update UOA set NOOWNACC_ID = :A where UOA_ID = :U"), {noAcc, uoa});
         },
         {}},
        {"object without owner field, as group", "CLIENT", "CLIENT_NAME",
         [&](qint64 v) {
             const qint64 uoa = e.SetRights(v, QStringLiteral("CLIENT"), aReadCrd, aNoAcc);
             // The AsGroup code in NOOWNACC_ID grants nothing either.
             e.Exec(QStringLiteral("update UOA set NOOWNACC_ID = :A where UOA_ID = :U"), {asGroup, uoa});
         },
         {}},
        {"rows without owner", "ORD", "ORD_NUM",
         [&](qint64 v) {
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aEdit);
             e.Exec(QStringLiteral("update UOA set NOOWNACC_ID = :A where UOA_ID = :U"), {noAcc, uoa});
         },
         {{"X-1", "re-"}, {"Z-1", "re-"}, {"W-1", "re-"}}},
        {"owned rows", "ORD", "ORD_NUM",
         [&](qint64 v) {
             // Owned rows get the NoAccess code while rows without owner keep aReadCrd, so only
             // the four shipped orders stay, each "r--".
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aReadCrd, aNoAcc);
             e.Exec(QStringLiteral("update UOA set OWNACC_ID = :A where UOA_ID = :U"), {noAcc, uoa});
         },
         {{"2024-001", "r--"}, {"2024-002", "r--"}, {"2024-003", "r--"}, {"2024-004", "r--"}}},
        {"detailed: X's own row says no access, X's group may delete", "ORD", "ORD_NUM",
         [&](qint64 v) {
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aDetail);
             // x's own row carries the NoAccess code and outranks g1's aFull, so X-1 is hidden and
             // only Z-1 remains.
             e.Exec(QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values "
                                   "(next value for UUA_ID, :U, :X, :A)"),
                    {uoa, x, noAcc});
             e.AddGroupLevel(uoa, g1, aFull);
         },
         {{"Z-1", "ref"}}},
        {"detailed: X's row says as the group, the group says no access", "ORD", "ORD_NUM",
         [&](qint64 v) {
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aDetail);
             e.Exec(QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values "
                                   "(next value for UUA_ID, :U, :X, :A)"),
                    {uoa, x, asGroup});
             // x defers to g1, and g1 holds the NoAccess code. This hides both X-1 and Z-1 and
             // leaves only W-1 through g2's aEdit.
             e.Exec(QStringLiteral("insert into UGA (UGA_ID, UOA_ID, USRGRP_ID, ACC_ID) values "
                                   "(next value for UGA_ID, :U, :G, :A)"),
                    {uoa, g1, noAcc});
             e.AddGroupLevel(uoa, g2, aEdit);
         },
         {{"W-1", "re-"}}},
        {"detailed: X's row says as the group, the group may delete", "ORD", "ORD_NUM",
         [&](qint64 v) {
             // Deferring to a group that may delete gives X-1 the same "ref" as Z-1.
             const qint64 uoa = e.SetRights(v, QStringLiteral("ORD"), aNoAcc, aDetail);
             e.Exec(QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values "
                                   "(next value for UUA_ID, :U, :X, :A)"),
                    {uoa, x, asGroup});
             e.AddGroupLevel(uoa, g1, aFull);
         },
         {{"X-1", "ref"}, {"Z-1", "ref"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const qint64 viewer = e.AddUser(QStringLiteral("viewer%1").arg(&c - cases));
        c.grant(viewer);
        e.SignInAs(viewer);
        const QString table = QString::fromLatin1(c.table), field = QString::fromLatin1(c.field);
        EXPECT_EQ(Visible(table, field), c.rows);
        for (const auto &[key, listed] : Select(table, field, true, false, false))
            EXPECT_EQ(listed, c.rows.count(key) ? QStringLiteral("listed") : QStringLiteral("hidden")) << key.toStdString();
        // In every case here, CanReadTbl agrees with the select: it is true exactly when at least
        // one row is visible.
        EXPECT_EQ(CanReadTbl(e.Obj(table)), !c.rows.empty());
    }
}

TEST_F(Access, ALoweredLevelAppliesToTheNextQuery)
{
    const qint64 viewer = e.AddUser(QStringLiteral("viewer"));
    // Owned rows are editable and rows without owner are hidden.
    const qint64 uoa = e.SetRights(viewer, QStringLiteral("ORD"), aNoAcc, aEdit);
    e.SignInAs(viewer);
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")),
              (Rows{{"X-1", "re-"}, {"Z-1", "re-"}, {"W-1", "re-"}}));

    // The level is lowered to aReadCrd directly in UOA, without any engine call, so only a fresh
    // read of the rights can see it.
    e.Exec(QStringLiteral("update UOA set OWNACC_ID = :A where UOA_ID = :U"), {e.AccCode(aReadCrd), uoa});
    // A builder told not to read the rights again keeps those of the last query.
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM"), true),
              (Rows{{"X-1", "re-"}, {"Z-1", "re-"}, {"W-1", "re-"}}));
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")),
              (Rows{{"X-1", "r--"}, {"Z-1", "r--"}, {"W-1", "r--"}}));

    // A Null owned level counts as no access, so no ORD row stays visible.
    e.Exec(QStringLiteral("update UOA set OWNACC_ID = null where UOA_ID = :U"), {uoa});
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")), Rows());
}

TEST_F(Access, RightsSavedAsTheRightsWindowSavesThemApplyAndStoreNoAccessAsNull)
{
    const qint64 viewer = e.AddUser(QStringLiteral("saver"));
    TObj *ord = e.Obj(QStringLiteral("ORD"));
    TUOA uoa(ObjList(e.db));
    uoa.InitData(viewer, ord->Id());
    // InitData on a pair with no saved row leaves Id Null and sets defaults: NoOwn is aNoAcc and
    // adding is off.
    EXPECT_TRUE(uoa.Id().isNull());
    EXPECT_EQ(uoa.NoOwn(), aNoAcc);
    EXPECT_FALSE(uoa.AddNew());

    // Setting UOA_ADD to true is what later lets CheckAdd pass.
    uoa.SetNoOwn(aNoAcc);
    uoa.SetOwn(aEdit);
    uoa.Set(QStringLiteral("UOA_ADD"), true);
    e.db.StartTransaction();
    SaveUOA(uoa);
    e.db.CommitTransaction();
    ASSERT_FALSE(uoa.Id().isNull());
    // aNoAcc goes to NOOWNACC_ID as Null rather than as its code, and the boolean UOA_ADD is
    // stored as 1.
    EXPECT_TRUE(e.Value(QStringLiteral("select NOOWNACC_ID from UOA where UOA_ID = :U"), {uoa.Id()}).isNull());
    EXPECT_EQ(e.Value(QStringLiteral("select UOA_ADD from UOA where UOA_ID = :U"), {uoa.Id()}).toInt(), 1);

    e.SignInAs(viewer);
    // Reads the rights back for the signed-in viewer so that CheckAdd judges the row just saved.
    ord->ReadAcc();
    EXPECT_NO_THROW(ord->CheckAdd());
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")),
              (Rows{{"X-1", "re-"}, {"Z-1", "re-"}, {"W-1", "re-"}}));

    // Saving the same row again changes it in place: no second row, and a lowered level applies at the next query.
    const Variant id = uoa.Id();
    // The levels are swapped: rows without owner become readable, owned ones get no access, and
    // adding is revoked.
    uoa.SetNoOwn(aReadCrd);
    uoa.SetOwn(aNoAcc);
    uoa.Set(QStringLiteral("UOA_ADD"), false);
    e.db.StartTransaction();
    SaveUOA(uoa);
    e.db.CommitTransaction();
    EXPECT_EQ(uoa.Id(), id);
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {viewer}).toInt(), 1);
    // The owned level is stored as Null here too, so only the four shipped orders remain, each
    // "r--".
    EXPECT_TRUE(e.Value(QStringLiteral("select OWNACC_ID from UOA where UOA_ID = :U"), {id}).isNull());
    EXPECT_EQ(Visible(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")),
              (Rows{{"2024-001", "r--"}, {"2024-002", "r--"}, {"2024-003", "r--"}, {"2024-004", "r--"}}));
    // Reads again, as after the first save, so CheckAdd sees UOA_ADD false and throws.
    ord->ReadAcc();
    EXPECT_THROW(ord->CheckAdd(), ExceptionPos);
    try {
        ord->CheckAdd();
    } catch (const ExceptionPos &err) {
        EXPECT_EQ(err.message(), QStringLiteral("У вас нет доступа добавлять записи в объект \"Заказ\"."));
    }

    // A second administrator's window loaded before the first saved still holds an unsaved row for the pair: its
    // save changes the saved row instead of adding a second one.
    TUOA late(ObjList(e.db));
    late.InitData(viewer, ord->Id());
    late.SetNoOwn(aFull);
    e.db.StartTransaction();
    SaveUOA(late);
    e.db.CommitTransaction();
    EXPECT_EQ(late.Id(), id);
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {viewer}).toInt(), 1);
    // Only NoOwn was set on `late`, and the single stored row now holds the code of aFull there.
    EXPECT_EQ(e.Value(QStringLiteral("select NOOWNACC_ID from UOA where UOA_ID = :U"), {id}), e.AccCode(aFull));
}

TEST_F(Access, HiddenPermanentFiltersApplyToEveryQueryOfTheObject)
{
    // The shipped filter of the filters object hides the developer's filters from everybody.
    e.Insert(QStringLiteral("FLTR"),
             {QStringLiteral("OBJ_ID"), QStringLiteral("FLTR_NAME"), QStringLiteral("FLTR_DEV"), QStringLiteral("ACCF_ID")},
             {e.Obj(QStringLiteral("ORD"))->Id(), QStringLiteral("Для всех"), 0, e.AccFCode(afTemp)});
    // Both filters are on ORD with a temporary level. Only FLTR_DEV tells them apart, so the
    // hidden filter of FLTR itself decides which one is listed.
    e.Insert(QStringLiteral("FLTR"),
             {QStringLiteral("OBJ_ID"), QStringLiteral("FLTR_NAME"), QStringLiteral("FLTR_DEV"), QStringLiteral("ACCF_ID")},
             {e.Obj(QStringLiteral("ORD"))->Id(), QStringLiteral("Для разработчика"), 1, e.AccFCode(afTemp)});
    TSQL sql;
    sql.SetObj(e.Obj(QStringLiteral("FLTR")));
    sql.AddFld(e.Fld(QStringLiteral("FLTR"), QStringLiteral("FLTR_NAME")));
    // Called twice to show that the same hidden filter is not added again.
    sql.AddHideFltrs();
    sql.AddHideFltrs();
    EXPECT_EQ(sql.HideFltrList().Count(), 1);
    // The hidden filter becomes the only where condition, compared through a parameter. The exact
    // text, including its CRLF line ends, is part of the check.
    EXPECT_EQ(sql.GetSelectSQL(false, false),
              QStringLiteral("select\r\n  T0.FLTR_NAME as T0FLTR_NAME\r\nfrom\r\n  FLTR T0\r\nwhere\r\n  "
                             "T0.FLTR_DEV = :1\r\n"));
    std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
    q->setSQL(sql.GetSelectSQL(false, false));
    // Binding :1 leaves only the filter with FLTR_DEV 0.
    sql.SetFltrParams(*q);
    QStringList names;
    for (q->execQuery(); !q->eof(); q->next())
        names << q->field(0).toString();
    q->close();
    EXPECT_EQ(names, QStringList{QStringLiteral("Для всех")});

    // On a user object: another user's hidden filter applies, a temporary one does not.
    const qint64 viewer = e.AddUser(QStringLiteral("viewer"));
    // This viewer may list every order, owned or not, so only filters can narrow the result.
    e.SetRights(viewer, QStringLiteral("ORD"), aReadTbl, aReadTbl);
    // Both filters belong to x, not to the viewer, and test ORD_NUM for containing a pattern:
    // "2024-00" matches the four shipped orders and "X" matches X-1.
    for (const auto &[name, level, pattern] :
         {std::tuple{"Только 2024-00x", afPermDefHide, "2024-00"}, std::tuple{"Только X", afTemp, "X"}}) {
        TFltr f;
        f.SetName(QString::fromUtf8(name));
        f.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
        f.SetUsrId(x);
        f.SetAccFId(e.AccFCode(level));
        f.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")), nullptr, false,
                   fitContaining, fitvConst, QString::fromLatin1(pattern), fifNone, nullptr, Variant::null());
        f.Save(false);
    }
    e.SignInAs(viewer);
    TSQL orders;
    orders.SetObj(e.Obj(QStringLiteral("ORD")));
    const int num = orders.AddFld(e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")));
    orders.AddHideFltrs();
    // Reuses the statement from the FLTR query. After close it takes the new text and its
    // parameters.
    q->setSQL(orders.GetSelectSQL(false, false));
    orders.SetFltrParams(*q);
    names.clear();
    for (q->execQuery(); !q->eof(); q->next())
        names << q->field(num).toString();
    q->close();
    // The select has no sort column, so the names are sorted before comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-002"), QStringLiteral("2024-003"),
                                  QStringLiteral("2024-004")}));
}

TEST_F(Access, TheSavedFiltersAUserMayUse)
{
    // me is in g1, so levels given to g1 through FGA reach me.
    const qint64 me = e.AddUser(QStringLiteral("me"), g1);
    const Variant ord = e.Obj(QStringLiteral("ORD"))->Id();
    const Variant client = e.Obj(QStringLiteral("CLIENT"))->Id();
    const Variant none = Variant::null();
    // Inserts one FLTR row and returns its key, which fua and fga attach levels to. A chdep of 1
    // marks the filter for link views.
    auto filter = [&](const char *name, const Variant &obj, const Variant &owner, TAccF level, int chdep = 0,
                      const Variant &dep = Variant::null()) {
        return e.Insert(QStringLiteral("FLTR"),
                        {QStringLiteral("OBJ_ID"), QStringLiteral("DEP_ID"), QStringLiteral("FLTR_NAME"),
                         QStringLiteral("USR_ID"), QStringLiteral("ACCF_ID"), QStringLiteral("FLTR_CHDEP")},
                        {obj, dep, QString::fromUtf8(name), owner, e.AccFCode(level), chdep});
    };
    // fua gives me a personal level on a filter, and fga gives one to g1.
    auto fua = [&](qint64 f, TAccF level) {
        e.Insert(QStringLiteral("FUA"), {QStringLiteral("FLTR_ID"), QStringLiteral("USR_ID"), QStringLiteral("ACCF_ID")},
                 {f, me, e.AccFCode(level)});
    };
    auto fga = [&](qint64 f, TAccF level) {
        e.Insert(QStringLiteral("FGA"),
                 {QStringLiteral("FLTR_ID"), QStringLiteral("USRGRP_ID"), QStringLiteral("ACCF_ID")},
                 {f, g1, e.AccFCode(level)});
    };
    // A filter owned by me is listed even at afNoAcc. x's filters are listed only by their own
    // level.
    filter("А мой", ord, me, afNoAcc, 1);
    filter("Б чужой", ord, x, afNoAcc);
    filter("В общий", ord, x, afTemp);
    filter("Г скрытый", ord, none, afPermDefHide);
    // For afDetail the level comes from FUA (afPerm for me) or from FGA (afTempDef for g1).
    fua(filter("Д мне", ord, x, afDetail), afPerm);
    fga(filter("Е группе", ord, x, afDetail), afTempDef);
    // Levels exist for both me and g1. The list shows afPermDef, the user's level, not the group's
    // afTemp.
    const qint64 both = filter("Ж мне и группе", ord, x, afDetail);
    fua(both, afPermDef);
    fga(both, afTemp);
    // An explicit afNoAcc for me keeps this filter out of the list.
    fua(filter("З запрещен мне", ord, x, afDetail), afNoAcc);
    filter("И клиентов", client, none, afTemp);
    // The DEP row of ORD's link to CLIENT. The filter on that link has no object.
    const Variant link = e.Value(QStringLiteral("select DEP_ID from DEP where FLD_ID = :F"),
                                 {e.Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID"))->Id()});
    filter("К связи", none, none, afPerm, 0, link);
    e.SignInAs(me);

    // Each loaded filter is rendered as name:level with the level's display name, so a wrong level
    // shows in the comparison.
    auto listed = [&](const QString &column, const Variant &value) {
        TFltrSaveList list;
        list.Load(e.Fld(QStringLiteral("FLTR"), column), value);
        QStringList r;
        for (const TFltrSave &s : list)
            r << s.Name + QLatin1Char(':') + e.db.AccFToName(s.AccF);
        return r;
    };
    // The letter prefixes put the names in the alphabetical order the expected list follows. Б
    // (x's at afNoAcc), З (refused to me) and И (on CLIENT) are absent.
    EXPECT_EQ(listed(QStringLiteral("OBJ_ID"), ord),
              (QStringList{QStringLiteral("А мой:Нет доступа"), QStringLiteral("В общий:Временный"),
                           QStringLiteral("Г скрытый:Постоянный, по умолчанию, скрыт"), QStringLiteral("Д мне:Постоянный"),
                           QStringLiteral("Е группе:Временный, по умолчанию"),
                           QStringLiteral("Ж мне и группе:Постоянный, по умолчанию")}));
    // A link's detail view offers its own filters and those of the child object marked for child links.
    EXPECT_EQ(listed(QStringLiteral("DEP_ID"), link),
              (QStringList{QStringLiteral("А мой:Нет доступа"), QStringLiteral("К связи:Постоянный")}));
    // Loading by a Null object id lists no filters.
    EXPECT_EQ(listed(QStringLiteral("OBJ_ID"), Variant::null()), QStringList());

    TFltrSaveList hiddenOnly;
    hiddenOnly.Load(e.Fld(QStringLiteral("FLTR"), QStringLiteral("OBJ_ID")), client);
    EXPECT_TRUE(hiddenOnly.HasVisible());
    // The only CLIENT filter becomes permanent, default and hidden.
    e.Exec(QStringLiteral("update FLTR set ACCF_ID = :A where FLTR_NAME = 'И клиентов'"), {e.AccFCode(afPermDefHide)});
    hiddenOnly.Load(e.Fld(QStringLiteral("FLTR"), QStringLiteral("OBJ_ID")), client);
    // Load replaces the earlier contents. The filter is still loaded, giving a count of 1, but it
    // no longer counts as visible.
    EXPECT_EQ(hiddenOnly.Count(), 1);
    EXPECT_FALSE(hiddenOnly.HasVisible());
}
