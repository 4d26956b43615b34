/*
 * Exercises TRec, the single-row editor, against a template database owned by the fixture's
 * UserObjects. The tests cover loading a row by key, posting updates and inserts, and taking
 * defaults from a parent link. They also cover trigger-maintained totals, key generation, errors
 * for mandatory, unique and reference fields, and access rights. Further tests check how values
 * are normalised by field type and how formulas are recomputed. A record is always driven in the
 * same order: SetObj, then AddAllToSelect or AddToSelect, then SetRecId or SetDefaultValues, then
 * Set and Post. The Documents fixture adds counters, template copying and two connections
 * competing for one counter.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldValue.h"
#include "client/engine/Rec.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/engine/FrmlBuild.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace FrmlBuild;

namespace {

// Each test gets a fresh fixture, so the UserObjects database and catalog in u are never shared
// between tests.
class Records : public ::testing::Test
{
protected:
    // Looks the catalog object up by its table name; F and Link both start from this lookup.
    TObj *O(const char *ATable) { return u.Catalog().GetObjByTable(QString::fromLatin1(ATable)); }
    TFld *F(const char *ATable, const char *AField) { return O(ATable)->GetFldByField(QString::fromLatin1(AField)); }
    // Finds the parent-to-child dependency by the child's table in the parent's ChildList.
    // SetDefaultValues takes this link to fill the child's parent key.
    TDep *Link(const char *AParent, const char *AChild)
    {
        return O(AParent)->ChildList.GetByChiObjTable(QString::fromLatin1(AChild));
    }
    // Returns a reference into the record item, so it stays valid only while the record keeps that
    // item.
    static const Variant &V(TRec &ARec, const char *AField)
    {
        return ARec.RecItemByField(QString::fromLatin1(AField))->Value();
    }
    // Goes through SetValue, so the type normalisation and formula recomputation checked below run
    // here, and refusals surface as exceptions from this call.
    static void Set(TRec &ARec, const char *AField, const Variant &AValue)
    {
        ARec.RecItemByField(QString::fromLatin1(AField))->SetValue(AValue);
    }
    // Wraps a post in its own transaction. On any exception it rolls back and rethrows, so
    // ERROR_TEXT_OF sees the error and the next Post can start a new transaction.
    void Post(TRec &ARec)
    {
        u.db.StartTransaction();
        try {
            ARec.Post();
        } catch (...) {
            u.db.RollbackTransaction();
            throw;
        }
        u.db.CommitTransaction();
    }
    // Runs a one-value query through u, outside the record, to see what the database really
    // stored.
    Variant Sel(const QString &ASql) { return u.Sel(ASql); }

    UserObjects u;
};

Variant Day(int y, int m, int d)
{
    return Variant(qint64(DateSerial::fromDate(QDate(y, m, d))));
}

// Builds a two-decimal fixed-point value from hundredths: Money(474500) is 4745.00.
Variant Money(qint64 AHundredths)
{
    return Variant::fromScaled(AHundredths, 2);
}

} // namespace

// Loads order 2 with all fields, checks the loaded values and old values, then posts twice: once
// unchanged and once with two edits. It then reloads the row with a partial select and finally
// asks for a missing key.
TEST_F(Records, AnOrderIsLoadedChangedPostedAndReloaded)
{
    TRec rec;
    rec.SetObj(O("ORD"));
    rec.AddAllToSelect();
    // SetRecId reads the row, so the record is not New and its items already carry the stored
    // values.
    rec.SetRecId(2);
    EXPECT_FALSE(rec.New);
    EXPECT_EQ(rec.RecId(), 2);
    EXPECT_EQ(V(rec, "ORD_NUM"), Variant("2024-002"));
    EXPECT_EQ(V(rec, "ORD_DATE"), Day(2024, 3, 11));
    EXPECT_EQ(V(rec, "ORD_DATE").kind(), Variant::Kind::Int) << "dates are day numbers";
    EXPECT_EQ(V(rec, "CLIENT_ID"), Variant(2));
    EXPECT_EQ(V(rec, "ORD_SUM"), Money(474500));
    EXPECT_EQ(V(rec, "ORD_DEBT"), Money(100000));
    EXPECT_TRUE(V(rec, "ORD_NOTE").isNull());
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("ORD_NUM"))->OldValue(), Variant("2024-002"));

    // An update with nothing changed executes nothing.
    Post(rec);
    // An empty statement text is how the test sees that no SQL was built.
    EXPECT_EQ(rec.IBSQLC().sql(), QString());

    Set(rec, "ORD_NOTE", "Позвонить");
    Set(rec, "ORD_NUM", "2024-002а");
    EXPECT_TRUE(rec.RecItemByField(QStringLiteral("ORD_NOTE"))->Modified);
    EXPECT_FALSE(rec.RecItemByField(QStringLiteral("ORD_DATE"))->Modified);
    // ORD_NOTE was set before ORD_NUM, yet the set list names ORD_NUM first, so the list does not
    // follow assignment order. Only modified fields appear, and the key is bound as :0.
    Post(rec);
    EXPECT_EQ(rec.IBSQLC().sql(), QStringLiteral("update\r\n  ORD T0\r\nset\r\n  T0.ORD_NUM = :ORD_NUM,\r\n"
                                                 "  T0.ORD_NOTE = :ORD_NOTE\r\nwhere\r\n  T0.ORD_ID = :0\r\n"));

    TRec again;
    again.SetObj(O("ORD"));
    // Only two fields are selected; fields outside the select stay null after the load.
    again.AddToSelect({QStringLiteral("ORD_NUM"), QStringLiteral("ORD_NOTE")});
    again.SetRecId(2);
    EXPECT_EQ(V(again, "ORD_NOTE"), Variant("Позвонить"));
    EXPECT_EQ(V(again, "ORD_NUM"), Variant("2024-002а"));
    EXPECT_TRUE(V(again, "ORD_DATE").isNull()) << "not selected";
    // Order 1 is untouched by the update of order 2.
    EXPECT_EQ(Sel(QStringLiteral("select ORD_NUM from ORD where ORD_ID = 1")), Variant("2024-001"));

    // A key that does not exist.
    EXPECT_EQ(ERROR_TEXT_OF(again.SetRecId(99)),
              QStringLiteral("Запись объекта \"Заказ\" не найдена или у вас нет к ней доступа."));
}

// A new order line gets its parent key from the link and its goods from a default list. Its sum is
// computed once both factors are set. After posting, the open order rereads the trigger-maintained
// total and debt, and deleting the line restores the total.
TEST_F(Records, ANewLineTakesDefaultsComputesItsSumAndTheOrderRereadsItsTotal)
{
    TRec order;
    order.SetObj(O("ORD"));
    order.AddAllToSelect();
    order.SetRecId(2);

    // The default list assigns GOODS_ID = 3; SetDefaultValues(link, 2) fills ORD_ID from the
    // parent key.
    TFldValueList defaults;
    defaults.Add(F("ORDLINE", "GOODS_ID"), 3);
    TRec line;
    line.SetObj(O("ORDLINE"));
    line.DefaultValues = &defaults;
    line.SetDefaultValues(Link("ORD", "ORDLINE"), 2);
    EXPECT_TRUE(line.New);
    EXPECT_EQ(V(line, "ORD_ID"), Variant(2));
    EXPECT_EQ(V(line, "GOODS_ID"), Variant(3));
    EXPECT_TRUE(V(line, "ORDLINE_SUM").isNull());
    // Values that come from defaults do not count as modified.
    for (const auto &item : line)
        EXPECT_FALSE(item->Modified);

    // With only the quantity set, the sum stays null until the price arrives.
    Set(line, "ORDLINE_QTY", 2.5);
    EXPECT_TRUE(V(line, "ORDLINE_SUM").isNull());
    // The price is rounded to two decimals (100.004 becomes 100.00), and the sum follows: 2.5 ×
    // 100.00 = 250.00, that is Money(25000).
    Set(line, "ORDLINE_PRICE", 100.004);
    EXPECT_EQ(V(line, "ORDLINE_PRICE"), Money(10000));
    EXPECT_EQ(V(line, "ORDLINE_SUM"), Money(25000));
    Post(line);
    EXPECT_TRUE(line.New) << "the caller can still tell that it inserted";
    // The insert names the generated key ORDLINE_ID as well as every field that has a value.
    EXPECT_EQ(line.IBSQLC().sql(),
              QStringLiteral("insert into\r\n  ORDLINE\r\n(\r\n  ORDLINE_ID,\r\n  ORD_ID,\r\n  GOODS_ID,\r\n"
                             "  ORDLINE_QTY,\r\n  ORDLINE_PRICE,\r\n  ORDLINE_SUM\r\n) values (\r\n  :ORDLINE_ID,\r\n"
                             "  :ORD_ID,\r\n  :GOODS_ID,\r\n  :ORDLINE_QTY,\r\n  :ORDLINE_PRICE,\r\n  :ORDLINE_SUM\r\n)\r\n"));
    EXPECT_EQ(Sel(QStringLiteral("select ORDLINE_SUM from ORDLINE where ORDLINE_ID = %1").arg(line.RecId())),
              Money(25000));

    // The summary trigger raised the order's total; the open order reads it again and its debt follows.
    order.RefreshArgFlieds();
    EXPECT_EQ(V(order, "ORD_SUM"), Money(499500));
    EXPECT_FALSE(order.RecItemByField(QStringLiteral("ORD_SUM"))->Modified);
    EXPECT_EQ(V(order, "ORD_DEBT"), Money(125000));

    // Deleting the line lowers the total again.
    TRec gone;
    gone.SetObj(O("ORDLINE"));
    gone.SetRecId(line.RecId());
    u.db.StartTransaction();
    // Delete is not wrapped by the Post helper, so the test opens and commits the transaction
    // itself.
    gone.Delete();
    u.db.CommitTransaction();
    EXPECT_EQ(Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")), Money(474500));
}

// Inserting, changing and deleting a payment, and adding a line, each move ORD_DEBT in the
// database. A new order starts at zero debt.
TEST_F(Records, APaymentLowersTheStoredDebtOfItsOrder)
{
    // Order 2024-003: one line of 25 960,00, nothing paid yet.
    const QString debt = QStringLiteral("select ORD_DEBT from ORD where ORD_ID = 3");
    EXPECT_EQ(Sel(debt), Money(2596000));
    TRec order;
    order.SetObj(O("ORD"));
    order.AddAllToSelect();
    order.SetRecId(3);

    TRec pay;
    pay.SetObj(O("PAYMENT"));
    // The link fills the payment's ORD_ID with 3.
    pay.SetDefaultValues(Link("ORD", "PAYMENT"), 3);
    Set(pay, "PAYMENT_DATE", Day(2024, 3, 25));
    // An integer 1000 becomes 1000.00, so the debt becomes 25960.00 − 1000.00 = 24960.00.
    Set(pay, "PAYMENT_SUM", 1000);
    Post(pay);
    // The database keeps the debt with its sources, whatever window shows it afterwards.
    EXPECT_EQ(Sel(debt), Money(2496000));
    order.RefreshArgFlieds();
    EXPECT_EQ(V(order, "ORD_PAID"), Money(100000));
    EXPECT_EQ(V(order, "ORD_DEBT"), Money(2496000));

    // A changed payment and a new line move it again; deleting the payment gives the amount back.
    Set(pay, "PAYMENT_SUM", Variant::fromScaled(150056, 2));
    // Clearing New makes the next Post an update of the row just inserted rather than a second
    // insert.
    pay.New = false;
    Post(pay);
    // 25960.00 − 1500.56 = 24459.44.
    EXPECT_EQ(Sel(debt), Money(2445944));
    // A line with sum 50 raises the debt to 24509.44. Deleting the payment then leaves 25960.00 +
    // 50.00 = 26010.00.
    u.Exec(QStringLiteral("insert into ORDLINE (ORDLINE_ID, ORD_ID, GOODS_ID, ORDLINE_QTY, ORDLINE_PRICE, ORDLINE_SUM) "
                          "values (100, 3, 4, 2, 25, 50)"));
    EXPECT_EQ(Sel(debt), Money(2450944));
    u.db.StartTransaction();
    pay.Delete();
    u.db.CommitTransaction();
    EXPECT_EQ(Sel(debt), Money(2601000));

    // A new order starts with no debt; its lines and payments are counted as they come.
    TRec fresh;
    fresh.SetObj(O("ORD"));
    // SetDefaultValues without a link starts a new row with no parent key.
    fresh.SetDefaultValues();
    Set(fresh, "ORD_NUM", "2024-009");
    Set(fresh, "ORD_DATE", Day(2024, 5, 2));
    Set(fresh, "CLIENT_ID", 2);
    Post(fresh);
    EXPECT_EQ(Sel(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = %1").arg(fresh.RecId())), Money(0));
}

// When a load fails, whether for a missing key or for a value the client refuses, the record keeps
// its previous row and values. A later Post still writes to that row.
TEST_F(Records, AFailedLoadLeavesTheRecordOnItsRow)
{
    // Order 3 holds a total larger than the fixed-point numbers of the client can carry exactly.
    u.Exec(QStringLiteral("update ORD set ORD_SUM = 1000000000000000 where ORD_ID = 3"));
    TRec rec;
    rec.SetObj(O("ORD"));
    rec.AddAllToSelect();
    rec.SetRecId(2);
    // This change is pending when the failed loads happen; the later Set replaces it before
    // posting.
    Set(rec, "ORD_NOTE", "первый");
    EXPECT_EQ(ERROR_TEXT_OF(rec.SetRecId(99)),
              QStringLiteral("Запись объекта \"Заказ\" не найдена или у вас нет к ней доступа."));
    EXPECT_EQ(ERROR_TEXT_OF(rec.SetRecId(3)),
              QStringLiteral("Число \"1000000000000000\" слишком велико для поля \"Сумма\"."));
    EXPECT_EQ(rec.RecId(), 2);
    EXPECT_EQ(V(rec, "ORD_NUM"), Variant("2024-002"));
    EXPECT_EQ(V(rec, "ORD_SUM"), Money(474500));
    Set(rec, "ORD_NOTE", "второй");
    Post(rec);
    EXPECT_EQ(Sel(QStringLiteral("select ORD_NOTE from ORD where ORD_ID = 2")), Variant("второй"));
    // Order 3 keeps a null note, so the failed load of row 3 did not redirect the later post
    // there.
    EXPECT_TRUE(Sel(QStringLiteral("select ORD_NOTE from ORD where ORD_ID = 3")).isNull());
}

// One record is reused for ten inserts in a single transaction while another writer takes keys
// from the same sequence. All twenty keys must be distinct, and the table must end with three old
// rows plus twenty new ones.
TEST_F(Records, ARecordReusedForManyRowsTakesKeysThatNobodyElseGets)
{
    TRec rec;
    rec.SetObj(O("CLIENT"));
    QList<qint64> keys;
    u.db.StartTransaction();
    for (int i = 0; i < 10; ++i) {
        // SetDefaultValues resets the record to a new row on each pass, so each Post inserts
        // instead of updating the previous row.
        rec.SetDefaultValues();
        Set(rec, "CLIENT_NAME", QStringLiteral("Клиент %1").arg(i));
        rec.Post();
        keys << rec.RecId();
        // Another writer takes keys from the same sequence meanwhile.
        keys << u.db.InsRow(QStringLiteral("CLIENT"), {QStringLiteral("CLIENT_NAME")}, {QStringLiteral("другой")}, true);
    }
    u.db.CommitTransaction();
    QList<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, adjacent_find finds any equal neighbours; end() means every key is unique.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(Sel(QStringLiteral("select count(*) from CLIENT")), Variant(3 + 20));
}

// Posting reports, in turn, a missing mandatory number, a duplicate key and a client that does not
// exist. After the fixes, the order is stored and the client's count trigger counts it.
TEST_F(Records, MandatoryFieldsKeysAndReferences)
{
    TRec rec;
    rec.SetObj(O("ORD"));
    rec.SetDefaultValues();
    Set(rec, "ORD_DATE", Day(2024, 5, 1));
    Set(rec, "CLIENT_ID", 1);
    // The exception carries the offending record item, so a caller can point at the exact field.
    try {
        Post(rec);
        ADD_FAILURE() << "posted without a number";
    } catch (const ERecItemException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Поле \"Номер\" обязательно к заполнению."));
        EXPECT_EQ(e.RecItem, rec.RecItemByField(QStringLiteral("ORD_NUM")));
    }
    Set(rec, "ORD_NUM", "2024-005");
    // Key 1 already exists, so the insert breaks uniqueness; the helper's rollback lets the next
    // try start clean.
    Set(rec, "ORD_ID", 1);
    EXPECT_EQ(ERROR_TEXT_OF(Post(rec)), QStringLiteral("Попытка нарушения уникальности поля \"Код\" объекта \"Заказ\"."));
    // A null key lets the next post generate one; client 99 does not exist, so the reference check
    // fails instead.
    Set(rec, "ORD_ID", Variant::null());
    Set(rec, "CLIENT_ID", 99);
    EXPECT_EQ(ERROR_TEXT_OF(Post(rec)),
              QStringLiteral("Попытка нарушения целостности поля \"Клиент\" объекта \"Заказ\"."));
    Set(rec, "CLIENT_ID", 3);
    Post(rec);
    EXPECT_EQ(Sel(QStringLiteral("select CLIENT_ID from ORD where ORD_NUM = '2024-005'")), Variant(3));
    // The sample's count trigger counted the new order.
    EXPECT_EQ(Sel(QStringLiteral("select CLIENT_ORDCNT from CLIENT where CLIENT_ID = 3")), Variant(2));
}

// Rewrites the current user's rights on orders between steps. It checks refused inserts and
// read-only rows, and the difference between CanAcc and CheckAcc. It also checks bypassing rights
// with NoAcc, which applies to one load only.
TEST_F(Records, RightsRefuseAddingSeeingAndEditing)
{
    // Returns the ACC_ID whose ACC_SID matches the given name.
    auto level = [&](const char *sid) {
        return u.db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                            {QString::fromLatin1(sid)});
    };
    // Updates the UOA row for ORD and the current user, null meaning no row-level access. It then
    // calls ReadAcc so the catalog object rereads the changed rights.
    auto rights = [&](const Variant &ANoOwn, bool AAdd) {
        u.Exec(QStringLiteral("update UOA set NOOWNACC_ID = %1, UOA_ADD = %2 where OBJ_ID = %3 and USR_ID = %4")
                   .arg(ANoOwn.isNull() ? QStringLiteral("null") : ANoOwn.toString())
                   .arg(AAdd ? 1 : 0)
                   .arg(O("ORD")->Id())
                   .arg(u.db.CurrentUserId));
        O("ORD")->ReadAcc();
    };
    rights(level("ReadTbl"), false);
    TRec added;
    added.SetObj(O("ORD"));
    added.SetDefaultValues();
    // With UOA_ADD off, posting a new order is refused.
    EXPECT_EQ(ERROR_TEXT_OF(Post(added)), QStringLiteral("У вас нет доступа добавлять записи в объект \"Заказ\"."));

    TRec rec;
    rec.SetObj(O("ORD"));
    rec.AddAllToSelect();
    rec.SetRecId(1);
    // CanAcc answers with a flag; CheckAcc throws a message. For aFull the message is a generic
    // one.
    EXPECT_TRUE(rec.CanAcc(aReadTbl));
    EXPECT_FALSE(rec.CanAcc(aReadCrd));
    EXPECT_EQ(ERROR_TEXT_OF(rec.CheckAcc(aReadCrd, nullptr)),
              QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"Заказ\"."));
    EXPECT_EQ(ERROR_TEXT_OF(rec.CheckAcc(aFull, nullptr)), QStringLiteral("Нет доступа"));
    Set(rec, "ORD_NOTE", "x");
    EXPECT_EQ(ERROR_TEXT_OF(Post(rec)), QStringLiteral("У вас нет доступа редактировать эту запись объекта \"Заказ\"."));
    rec.NoAcc = true; // catalog work: no edit right needed
    // With NoAcc set, the same post goes through and the note is stored.
    Post(rec);
    EXPECT_EQ(Sel(QStringLiteral("select ORD_NOTE from ORD where ORD_ID = 1")), Variant("x"));

    rights(level("Edit"), true);
    rec.SetRecId(1);
    EXPECT_TRUE(rec.CanAcc(aEdit));
    EXPECT_FALSE(rec.CanAcc(aFull));

    // Rows hidden from the user cannot be loaded, unless the select is made without rights.
    rights(Variant::null(), true);
    EXPECT_EQ(ERROR_TEXT_OF(rec.SetRecId(1)),
              QStringLiteral("Запись объекта \"Заказ\" не найдена или у вас нет к ней доступа."));
    rec.NoAcc = true;
    rec.SetRecId(1);
    // The load clears NoAcc, so the bypass does not carry over to later calls.
    EXPECT_FALSE(rec.NoAcc);
    EXPECT_EQ(V(rec, "ORD_NUM"), Variant("2024-001"));
}

// Creates a table with one field of each type and runs a table of assignments. Each case gives
// either the normalised value and its kind or the refusal message. The test then checks what an
// insert leaves out and what it cuts.
TEST_F(Records, ValuesAreNormalisedByFieldTypeAndStringsCutOnSave)
{
    const qint64 typ = u.AddObj(QStringLiteral("TYP"), QStringLiteral("Типы"));
    // len is the field length (5 for the string), and def0 gives the field a zero default.
    const struct { const char *field, *type, *name; int len; bool def0; } fields[] = {
        {"TYP_B", "Bool", "Флаг", 1, false},     {"TYP_I", "Integ", "Целое", 1, false},
        {"TYP_N2", "Num182", "Сумма", 1, false}, {"TYP_N3", "Num183", "Вес", 1, false},
        {"TYP_N4", "Num184", "Курс", 1, false},  {"TYP_D", "Date", "Дата", 1, false},
        {"TYP_DT", "DateTime", "Момент", 1, false}, {"TYP_S", "Str", "Код", 5, false},
        {"TYP_Q", "Integ", "Остаток", 1, true},
    };
    for (const auto &f : fields)
        u.AddFld(typ, QString::fromLatin1(f.field), QString::fromLatin1(f.type), QString::fromUtf8(f.name), f.len, false,
                 f.def0);
    u.AddUOA(typ, QStringLiteral("Full"), QStringLiteral("Full"), true);
    u.Commit();
    // An empty diff list shows that the database structure matches the catalog after the commit.
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    TRec rec;
    rec.SetObj(O("TYP"));
    rec.SetDefaultValues();
    // TYP_Q gets its zero default in the record, while TYP_I, without one, stays null.
    EXPECT_EQ(V(rec, "TYP_Q"), Variant(0));
    EXPECT_TRUE(V(rec, "TYP_I").isNull());
    const struct
    {
        const char *field;
        Variant value;
        Variant expected; // Unassigned: refused with `error`
        const char *error;
    } cases[] = {
        {"TYP_B", true, 1, nullptr},
        {"TYP_B", 0.0, 0, nullptr},
        {"TYP_B", 2, Variant(), "TRecItem.SetValue: Недопустимое значение \"2\" для логического поля \"Флаг\"."},
        {"TYP_B", "да", Variant(), "TRecItem.SetValue: Недопустимое значение \"да\" для логического поля \"Флаг\"."},
        {"TYP_I", 2.5, 3, nullptr},
        {"TYP_I", -2.5, -3, nullptr},
        {"TYP_I", "7", 7, nullptr},
        {"TYP_N2", 1.006, Money(101), nullptr},
        {"TYP_N2", 1.004, Money(100), nullptr},
        {"TYP_N2", Variant::fromScaled(-10050, 4), Money(-101), nullptr},
        {"TYP_N3", Variant::fromScaled(10005, 4), Variant::fromScaled(1001, 3), nullptr},
        {"TYP_N4", 1.23456, Variant::fromScaled(12346, 4), nullptr},
        {"TYP_D", 45000.75, Variant(qint64(45000)), nullptr},
        {"TYP_D", Variant::fromDateTime(45000.25), Variant(qint64(45000)), nullptr},
        {"TYP_DT", Variant::fromDateTime(45000.5), Variant(45000.5), nullptr},
        {"TYP_S", "abcdefg", "abcdefg", nullptr},
        {"TYP_I", Variant::null(), Variant::null(), nullptr},
        // Numbers the column holds but the client cannot carry exactly are refused, never wrapped around.
        {"TYP_N2", Variant::fromCurrencyScaled(9223372036854775800), Variant::fromCurrencyScaled(9223372036854775800),
         nullptr},
        {"TYP_N2", 1e15, Variant(), "Число \"1000000000000000\" слишком велико для поля \"Сумма\"."},
        {"TYP_N2", -1e15, Variant(), "Число \"-1000000000000000\" слишком велико для поля \"Сумма\"."},
        {"TYP_N3", qint64(1000000000000000), Variant(), "Число \"1000000000000000\" слишком велико для поля \"Вес\"."},
        {"TYP_N4", "922337203685478", Variant(), "Число \"922337203685478\" слишком велико для поля \"Курс\"."},
        {"TYP_I", 3e9, Variant(), "Число \"3000000000\" слишком велико для поля \"Целое\"."},
        {"TYP_I", qint64(-2147483648LL), qint64(-2147483648LL), nullptr},
    };
    // Refused cases check only the message. Accepted cases check both the value and its kind, so
    // for example a date must come back as an integer, not a float.
    for (const auto &c : cases) {
        const QString error = ERROR_TEXT_OF(Set(rec, c.field, c.value));
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
            continue;
        }
        EXPECT_EQ(error, QString()) << c.field;
        const Variant &v = V(rec, c.field);
        EXPECT_EQ(v, c.expected) << c.field << " " << c.value.debugText().toStdString();
        EXPECT_EQ(v.kind(), c.expected.kind()) << c.field << " " << c.value.debugText().toStdString();
    }

    // A refused number leaves the value that was there.
    EXPECT_EQ(V(rec, "TYP_N2"), Variant::fromCurrencyScaled(9223372036854775800));

    // The untouched zero default is left to the database; the text is cut to its length on save.
    EXPECT_FALSE(rec.RecItemByField(QStringLiteral("TYP_Q"))->ForInsert);
    Post(rec);
    EXPECT_FALSE(rec.IBSQLC().sql().contains(QStringLiteral("TYP_Q")));
    const QString row = QStringLiteral("select %1 from TYP where TYP_ID = %2");
    // The seven-character text was stored as its first five characters.
    EXPECT_EQ(Sel(row.arg(QStringLiteral("TYP_S")).arg(rec.RecId())), Variant("abcde"));
    EXPECT_EQ(Sel(row.arg(QStringLiteral("TYP_Q")).arg(rec.RecId())), Variant(0));
    // Read back with Sel, the date column comes out as a date-time with no fraction.
    EXPECT_EQ(Sel(row.arg(QStringLiteral("TYP_D")).arg(rec.RecId())), Variant::fromDateTime(45000));
    EXPECT_EQ(Sel(row.arg(QStringLiteral("TYP_N3")).arg(rec.RecId())), Variant::fromScaled(1001, 3));

    // Once TYP_Q is set explicitly it goes into the insert and overrides the zero default.
    TRec touched;
    touched.SetObj(O("TYP"));
    touched.SetDefaultValues();
    Set(touched, "TYP_Q", 5);
    Post(touched);
    EXPECT_EQ(Sel(row.arg(QStringLiteral("TYP_Q")).arg(touched.RecId())), Variant(5));
}

// Builds integer formulas over CALC_A and checks three cases. Without UpdForChange, nothing is
// recomputed. With it, update formulas follow every change. Duplication with CalcRecItems(true)
// recomputes only the formulas marked for duplication, and their dependants.
TEST_F(Records, ChangesRecomputeDependantsAndUpdateFormulasDuplicatesOnlyTheirOwn)
{
    const qint64 calc = u.AddObj(QStringLiteral("CALC"), QStringLiteral("Расчет"));
    for (const char *f : {"CALC_A", "CALC_X", "CALC_Y", "CALC_N", "CALC_M"})
        u.AddFld(calc, QString::fromLatin1(f), QStringLiteral("Integ"), QString::fromLatin1(f));
    u.AddFld(calc, QStringLiteral("CALC_T"), QStringLiteral("Str"), QStringLiteral("Текст"), 10);
    u.AddUOA(calc, QStringLiteral("Full"), QStringLiteral("Full"), true);
    u.Commit();
    auto f = [&](const char *field) { return F("CALC", field); };
    // X = A + 1 (recomputed on every change), Y = X * 2, N = A * 10 (recomputed on duplication), M = N + 1.
    SetFrml(f("CALC_X"), Fn(ffAdd, Op(f("CALC_A")), K(1)));
    // SetUpdFrml marks X for recomputation on every change when the record has UpdForChange.
    f("CALC_X")->SetUpdFrml(true);
    SetFrml(f("CALC_Y"), Fn(ffMul, Op(f("CALC_X")), K(2)));
    SetFrml(f("CALC_N"), Fn(ffMul, Op(f("CALC_A")), K(10)));
    // SetUpdFrmlDbl marks N for recomputation when a row is duplicated.
    f("CALC_N")->SetUpdFrmlDbl(true);
    SetFrml(f("CALC_M"), Fn(ffAdd, Op(f("CALC_N")), K(1)));
    // Columns in order are the key, A, X, Y, N, M and T: A = 1, every formula field holds 100, and
    // T is 't'.
    u.Exec(QStringLiteral("insert into CALC values (100, 1, 100, 100, 100, 100, 't')"));

    auto load = [&](TRec &ARec) {
        ARec.SetObj(O("CALC"));
        ARec.AddAllToSelect();
        ARec.SetRecId(100);
    };
    auto values = [&](TRec &ARec) {
        QList<Variant> r;
        for (const char *field : {"CALC_X", "CALC_Y", "CALC_N", "CALC_M"})
            r << V(ARec, field);
        return r;
    };
    const QList<Variant> stale{100, 100, 100, 100};
    TRec plain;
    load(plain);
    Set(plain, "CALC_T", "u");
    EXPECT_EQ(values(plain), stale) << "an unrelated change recomputes nothing";

    TRec edited;
    // UpdForChange is set before loading, so edits on this record rerun the update formulas.
    edited.UpdForChange = true;
    load(edited);
    Set(edited, "CALC_T", "u");
    // Changing only T still recomputes X = 1 + 1 = 2, but not N, which is marked only for
    // duplication.
    EXPECT_EQ(V(edited, "CALC_X"), Variant(2)) << "update formulas follow every change";
    EXPECT_EQ(V(edited, "CALC_N"), Variant(100));
    Set(edited, "CALC_A", 5);
    // With A = 5: X = 6, Y = 12, and N = 50 as a dependant of A, giving M = 51.
    EXPECT_EQ(values(edited), (QList<Variant>{6, 12, 50, 51}));
    Set(edited, "CALC_X", 7);
    EXPECT_EQ(values(edited), (QList<Variant>{7, 14, 50, 51})) << "an update formula edited itself keeps the value";

    TRec copy;
    load(copy);
    // A null key and SetAllForInsert turn the loaded row into an insert of every field.
    Set(copy, "CALC_ID", Variant::null());
    copy.SetAllForInsert();
    copy.CalcRecItems(true);
    // Only N = 1 × 10 = 10 and its dependant M = 11 change; X and Y keep the loaded 100.
    EXPECT_EQ(values(copy), (QList<Variant>{100, 100, 10, 11}));
    // New makes Post insert, so a fresh key is generated and T's 't' is copied.
    copy.New = true;
    Post(copy);
    EXPECT_NE(copy.RecId(), 100);
    EXPECT_EQ(Sel(QStringLiteral("select CALC_M from CALC where CALC_ID = %1").arg(copy.RecId())), Variant(11));
    EXPECT_EQ(Sel(QStringLiteral("select CALC_T from CALC where CALC_ID = %1").arg(copy.RecId())), Variant("t"));
}

namespace {

// Clients with an order counter, templates with lines, and documents with lines: a document linked to a template
// copies the template's lines (copy group "Строки"), takes its number from its client's counter, and its lines take
// the client from the document.
class Documents : public Records
{
protected:
    // Creates the five objects, their links and full rights, and commits the schema. It then sets
    // the copy groups and formulas and inserts three clients, two templates and three template
    // lines.
    void SetUp() override
    {
        const qint64 cli = u.AddObj(QStringLiteral("CLI"), QStringLiteral("Клиент"));
        u.AddFld(cli, QStringLiteral("CLI_NAME"), QStringLiteral("Str"), QStringLiteral("Имя"), 50);
        u.AddFld(cli, QStringLiteral("CLI_CNT"), QStringLiteral("Integ"), QStringLiteral("Счетчик"));
        const qint64 tpl = u.AddObj(QStringLiteral("TPL"), QStringLiteral("Шаблон"));
        const qint64 tline = u.AddObj(QStringLiteral("TLINE"), QStringLiteral("Строка шаблона"));
        // AddDep links the parent object to the new foreign-key field; template and document lines
        // cascade with their header.
        u.AddDep(tpl, u.AddFld(tline, QStringLiteral("TPL_ID"), QStringLiteral("FK"), QStringLiteral("Документ")),
                 fkCascade);
        u.AddFld(tline, QStringLiteral("TLINE_GOOD"), QStringLiteral("Str"), QStringLiteral("Товар"), 50);
        u.AddFld(tline, QStringLiteral("TLINE_QTY"), QStringLiteral("Integ"), QStringLiteral("Количество"));
        const qint64 doc = u.AddObj(QStringLiteral("DOC"), QStringLiteral("Документ"));
        u.AddDep(cli, u.AddFld(doc, QStringLiteral("CLI_ID"), QStringLiteral("FK"), QStringLiteral("Клиент")),
                 fkNoAction);
        u.AddDep(tpl, u.AddFld(doc, QStringLiteral("TPL_ID"), QStringLiteral("FK"), QStringLiteral("Шаблон")),
                 fkNoAction);
        u.AddFld(doc, QStringLiteral("DOC_NO"), QStringLiteral("Integ"), QStringLiteral("Номер"));
        u.AddFld(doc, QStringLiteral("DOC_CNAME"), QStringLiteral("Str"), QStringLiteral("Имя клиента"), 50);
        const qint64 dline = u.AddObj(QStringLiteral("DLINE"), QStringLiteral("Строка"));
        u.AddDep(doc, u.AddFld(dline, QStringLiteral("DOC_ID"), QStringLiteral("FK"), QStringLiteral("Документ")),
                 fkCascade);
        u.AddDep(cli, u.AddFld(dline, QStringLiteral("CLI_ID"), QStringLiteral("FK"), QStringLiteral("Клиент")),
                 fkNoAction);
        u.AddFld(dline, QStringLiteral("DLINE_GOOD"), QStringLiteral("Str"), QStringLiteral("Товар"), 50);
        u.AddFld(dline, QStringLiteral("DLINE_QTY"), QStringLiteral("Integ"), QStringLiteral("Количество"));
        u.AddFld(dline, QStringLiteral("DLINE_CNAME"), QStringLiteral("Str"), QStringLiteral("Имя клиента"), 50);
        for (qint64 obj : {cli, tpl, tline, doc, dline})
            u.AddUOA(obj, QStringLiteral("Full"), QStringLiteral("Full"), true);
        u.Commit();
        EXPECT_EQ(u.SchemaDiffs(), QStringList());

        // Both line objects share the copy group "Строки", which lets document lines be filled
        // from template lines.
        O("TLINE")->SetCopyGrd(QStringLiteral("Строки"));
        O("DLINE")->SetCopyGrd(QStringLiteral("Строки"));
        // Marks the template link on DOC as the one whose children are copied.
        F("DOC", "TPL_ID")->SetCopyChld(true);
        // DOC_NO increments the CLI_CNT of the client that DOC.CLI_ID points to.
        SetFrml(F("DOC", "DOC_NO"), Fn(ffInc, Op(F("CLI", "CLI_CNT"), {F("DOC", "CLI_ID")})));
        SetFrml(F("DOC", "DOC_CNAME"), Op(F("CLI", "CLI_NAME"), {F("DOC", "CLI_ID")}));
        // The line's client comes from the parent-id formula.
        SetFrml(F("DLINE", "CLI_ID"), Fn(ffParId));
        // The line's client name is reached through DOC_ID, then the document's CLI_ID, then
        // CLI_NAME.
        SetFrml(F("DLINE", "DLINE_CNAME"), Op(F("CLI", "CLI_NAME"), {F("DLINE", "DOC_ID"), F("DOC", "CLI_ID")}));

        // Counters start at 10, 0 and null, which the tests below rely on.
        u.Exec(QStringLiteral("insert into CLI values (1, 'Альфа', 10)"));
        u.Exec(QStringLiteral("insert into CLI values (2, 'Бета', 0)"));
        u.Exec(QStringLiteral("insert into CLI values (3, 'Гамма', null)"));
        // RDB$DATABASE has one row, so this inserts templates 1 and 2.
        u.Exec(QStringLiteral("insert into TPL select 1 from RDB$DATABASE union all select 2 from RDB$DATABASE"));
        u.Exec(QStringLiteral("insert into TLINE values (1, 1, 'Болт', 5)"));
        u.Exec(QStringLiteral("insert into TLINE values (2, 1, 'Гайка', 7)"));
        u.Exec(QStringLiteral("insert into TLINE values (3, 2, 'Шайба', 1)"));
    }

    // A new document of a client (and a template), not saved.
    void NewDoc(TRec &ARec, const Variant &AClient, const Variant &ATemplate = Variant::null())
    {
        // The record keeps a pointer to this member list, so the list must outlive it. A later
        // NewDoc rewrites the defaults that an earlier record sees.
        m_defaults.Clear();
        m_defaults.Add(F("DOC", "CLI_ID"), AClient);
        m_defaults.Add(F("DOC", "TPL_ID"), ATemplate);
        ARec.SetObj(O("DOC"));
        ARec.DefaultValues = &m_defaults;
        ARec.SetDefaultValues();
    }
    qint64 Counter(int AClient)
    {
        // Reads the client's counter straight from the table, past any record.
        return Sel(QStringLiteral("select CLI_CNT from CLI where CLI_ID = %1").arg(AClient)).toInt();
    }

    TFldValueList m_defaults;
};

} // namespace

// Creating a document takes the next counter value and the client name. Switching clients counts
// that client's counter. Posting with CopyChilds copies template 1's lines, which take the
// document's client.
TEST_F(Documents, ANewDocumentCountsCopiesTheTemplateLinesAndItsLinesTakeTheClient)
{
    TRec doc;
    NewDoc(doc, 1, 1);
    EXPECT_EQ(V(doc, "DOC_NO"), Variant(11));
    // The counter is already committed at 11 although the document is still unsaved.
    EXPECT_EQ(Counter(1), 11) << "counted and committed before the document is saved";
    EXPECT_EQ(V(doc, "DOC_CNAME"), Variant("Альфа"));

    // Another client: the name follows, and that client's counter counts.
    Set(doc, "CLI_ID", 2);
    EXPECT_EQ(V(doc, "DOC_CNAME"), Variant("Бета"));
    // Client 2 counts from 0 to 1. Switching back to client 1 gives 12, so 11 is not reused.
    EXPECT_EQ(V(doc, "DOC_NO"), Variant(1));
    Set(doc, "CLI_ID", 1);
    EXPECT_EQ(V(doc, "DOC_NO"), Variant(12));

    // With CopyChilds, Post also inserts copies of template 1's lines: Болт 5 and Гайка 7.
    doc.CopyChilds = true;
    Post(doc);
    const QString lines = QStringLiteral("select list(DLINE_GOOD || ':' || DLINE_QTY || ':' || CLI_ID || ':' || "
                                         "DLINE_CNAME, ', ') from (select * from DLINE where DOC_ID = %1 order by DLINE_GOOD)");
    EXPECT_EQ(Sel(lines.arg(doc.RecId())), Variant("Болт:5:1:Альфа, Гайка:7:1:Альфа"));

    // A counter without a value counts nothing.
    TRec other;
    NewDoc(other, 3);
    // Client 3's counter is null, so DOC_NO stays null.
    EXPECT_TRUE(V(other, "DOC_NO").isNull());

    // A line created under a document outside copying takes its client and client name from the document.
    TRec line;
    line.SetObj(O("DLINE"));
    line.SetDefaultValues(Link("DOC", "DLINE"), doc.RecId());
    EXPECT_EQ(V(line, "CLI_ID"), Variant(1));
    EXPECT_EQ(V(line, "DLINE_CNAME"), Variant("Альфа"));
    // Loaded, a line keeps its stored client (the parent-id formula needs the link it was created under).
    TRec loaded;
    loaded.SetObj(O("DLINE"));
    loaded.AddAllToSelect();
    loaded.SetRecId(Sel(QStringLiteral("select min(DLINE_ID) from DLINE")).toInt());
    Set(loaded, "DLINE_QTY", 9);
    // Changing the quantity leaves CLI_ID at its stored 1.
    EXPECT_EQ(V(loaded, "CLI_ID"), Variant(1));
}

// A second connection and the record both increment client 1's counter sixty times. Either side
// may be refused while the other holds the row. No number may be handed out twice, and none may be
// lost.
TEST_F(Documents, TwoConnectionsCountingAtOnceNeverGetTheSameNumber)
{
    // A second client of the database in a thread of its own increments the same counter the way a record does:
    // the row locked, read, written, committed; a lock held elsewhere is waited for.
    constexpr int Rounds = 60;
    // Only the worker thread writes these two, and the main thread reads them only after join.
    std::vector<qint64> theirs;
    QString theirError;
    std::thread other([&] {
        try {
            FbDatabase db;
            db.setDatabaseName(u.path);
            db.setParams(TestDbParams());
            db.open();
            for (int i = 0; i < Rounds; ++i) {
                // A nowait transaction fails at once on a lock conflict. Each round retries every
                // 5 ms and gives up after 202 tries.
                for (int attempt = 0;; ++attempt) {
                    FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("read_committed"),
                                          QStringLiteral("rec_version"), QStringLiteral("nowait")});
                    FbTransactionGuard g(tr);
                    try {
                        FbStatement q(db, &tr);
                        q.setSQL(QStringLiteral("select CLI_CNT from CLI where CLI_ID = 1 with lock"));
                        q.execQuery();
                        const qint64 next = q.field(0).toInt() + 1;
                        q.close();
                        q.setSQL(QStringLiteral("update CLI set CLI_CNT = :N where CLI_ID = 1"));
                        q.setParam(QStringLiteral("N"), next);
                        q.execQuery();
                        g.commit();
                        theirs.push_back(next);
                        break;
                    } catch (const EFbError &) {
                        if (attempt > 200)
                            throw;
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            }
            db.close();
        } catch (...) {
            // The exception is turned into text so it does not escape the thread, which would end
            // the process; the main thread checks it after join.
            theirError = ErrorText(std::current_exception());
        }
    });
    std::vector<qint64> ours;
    QStringList ourErrors;
    // Each NewDoc either gets a number or fails; the failures are collected instead of stopping
    // the loop.
    for (int i = 0; i < Rounds; ++i) {
        TRec doc;
        const QString error = ERROR_TEXT_OF(NewDoc(doc, 1));
        if (error.isEmpty())
            ours.push_back(V(doc, "DOC_NO").toInt());
        else
            ourErrors << error;
    }
    other.join();
    EXPECT_EQ(theirError, QString());
    // The only acceptable failure is the busy-counter message.
    for (const QString &e : std::as_const(ourErrors))
        EXPECT_EQ(e, QStringLiteral("Счетчик \"Счетчик\" объекта \"Клиент\" сейчас изменяет другой пользователь. "
                                    "Повторите попытку."));
    std::vector<qint64> all = ours;
    all.insert(all.end(), theirs.begin(), theirs.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number was given twice";
    // The counter must equal 10 plus the number of successful increments on both sides, so no
    // increment was lost.
    EXPECT_EQ(Counter(1), 10 + qint64(all.size()));
}

// While another transaction holds an uncommitted update of the counter row, NewDoc fails with the
// busy message. After that transaction commits, the next document counts on from the committed
// value.
TEST_F(Documents, ACounterLockedTooLongIsAClearError)
{
    FbDatabase db;
    db.setDatabaseName(u.path);
    db.setParams(TestDbParams());
    db.open();
    {
        FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                              QStringLiteral("nowait")});
        FbTransactionGuard g(tr);
        FbStatement q(db, &tr);
        // The update stays uncommitted until g.commit(), so the row remains locked during NewDoc.
        q.setSQL(QStringLiteral("update CLI set CLI_CNT = 50 where CLI_ID = 1"));
        q.execQuery();
        TRec doc;
        EXPECT_EQ(ERROR_TEXT_OF(NewDoc(doc, 1)),
                  QStringLiteral("Счетчик \"Счетчик\" объекта \"Клиент\" сейчас изменяет другой пользователь. "
                                 "Повторите попытку."));
        g.commit();
    }
    TRec doc;
    NewDoc(doc, 1);
    // The committed 50 plus one gives 51.
    EXPECT_EQ(V(doc, "DOC_NO"), Variant(51));
    db.close();
}
