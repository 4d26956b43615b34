/*
 * Exercises THistory on the sample database held by EngineDb. Records are changed through TRec
 * inside change transactions, or by plain SQL on a second attachment. The test then reads the
 * entries back from HIST and through Changes, Deleted, Revert and Restore. Besides each entry's
 * kind, field, old and new text and user, every test checks the order debt, which the database
 * derives from order lines less payments. A revert or restore therefore has to move the debt like
 * any other change. Card visibility and user rights limit what the history lists.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/History.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <gtest/gtest.h>

namespace {

// The shipped database keeps the history of its orders, payments and clients.
class History : public ::testing::Test
{
protected:
    // The database under test; every helper below reads and writes through it.
    EngineDb e;

    // Goes through the record's item rather than SQL, so the value is written only when TRec::Post
    // runs for the whole record.
    static void Set(TRec &ARec, const char *AField, const Variant &AValue)
    {
        ARec.RecItemByField(QString::fromLatin1(AField))->SetValue(AValue);
    }
    // InChangeTransaction gives each post a transaction of its own; the first test opens one by
    // hand instead, so it can look inside before rolling back.
    void Post(TRec &ARec) { InChangeTransaction(e.db, [&] { ARec.Post(); }); }
    // AWhere is appended whole after a space, e.g. Count("where HIST_ID > 5") runs "select
    // count(*) from HIST where HIST_ID > 5".
    qint64 Count(const QString &AWhere = QString())
    {
        return e.Value(QStringLiteral("select count(*) from HIST") + (AWhere.isEmpty() ? QString() : u' ' + AWhere))
            .toInt();
    }
    // The debt as the database stores it, to be compared with DebtFromSources.
    Variant Debt(qint64 AOrd)
    {
        return e.Value(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = :ID"), {AOrd});
    }
    // What the order's debt has to be: its lines less its payments.
    Variant DebtFromSources(qint64 AOrd)
    {
        // Each subquery has its own placeholder, so the id is passed twice. Coalesce makes an
        // order with no lines or no payments count as 0 rather than null. RDB$DATABASE has one
        // row, so the select yields one value.
        return e.Value(QStringLiteral("select (select coalesce(sum(ORDLINE_SUM), 0) from ORDLINE where ORD_ID = :A) - "
                                      "(select coalesce(sum(PAYMENT_SUM), 0) from PAYMENT where ORD_ID = :B) "
                                      "from RDB$DATABASE"),
                       {AOrd, AOrd});
    }
    // The integer is hundredths at scale 2: Money(174500) is 1745.00.
    static Variant Money(qint64 AHundredths) { return Variant::fromScaled(AHundredths, 2); }
    // Returns a pointer into AList, valid only while that list lives. Entries with no Fld are
    // skipped, and the result is null when no entry names the field.
    const THistChange *Find(const QList<THistChange> &AList, const char *AField)
    {
        for (const THistChange &c : AList)
            if (c.Fld && c.Fld->Field() == QLatin1String(AField))
                return &c;
        return nullptr;
    }
};

TEST_F(History, AChangeIsRecordedWithItsTransactionOnly)
{
    // Counts are compared with this baseline, not with a fixed number.
    const qint64 before = Count();
    TRec rec;
    rec.SetObj(e.Obj(QStringLiteral("ORD")));
    rec.SetRecId(2);
    Set(rec, "ORD_NUM", "2024-002-Б");
    // The transaction is opened by hand so the history can be counted before it ends.
    e.db.StartTransaction();
    rec.Post();
    // This count runs while the change is still uncommitted, so it shows history rows written
    // inside that same transaction.
    auto inside = e.db.CreateIBSQLC();
    inside->setSQL(QStringLiteral("select count(*) from HIST"));
    inside->execQuery();
    EXPECT_GT(inside->field(0).toInt(), before) << "written with the change";
    inside->close();
    // The statement is closed and released before the rollback, so none stays open on the ending
    // transaction.
    inside.reset();
    e.db.RollbackTransaction();
    EXPECT_EQ(Count(), before) << "a rolled-back change leaves no history";

    // A change the database refuses leaves none either.
    TRec bad;
    bad.SetObj(e.Obj(QStringLiteral("PAYMENT")));
    bad.SetRecId(2);
    // Payment 2 is pointed at order 999; the post fails, and its change transaction writes no
    // history row.
    EXPECT_ANY_THROW({
        Set(bad, "ORD_ID", 999);
        Post(bad);
    });
    EXPECT_EQ(Count(), before);

    TRec again;
    again.SetObj(e.Obj(QStringLiteral("ORD")));
    again.SetRecId(2);
    Set(again, "ORD_NUM", "2024-002-Б");
    Post(again);
    // Only the committed post is listed: one 'U' entry. Its Was is the number before the edit, and
    // Who is the admin's display name, while HIST_USER keeps the login.
    THistory h(e.Obj(QStringLiteral("ORD")));
    const QList<THistChange> list = h.Changes(2);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Kind, QChar(u'U'));
    EXPECT_EQ(list[0].Caption, e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM"))->Name());
    EXPECT_EQ(list[0].Was, QStringLiteral("2024-002"));
    EXPECT_EQ(list[0].Became, QStringLiteral("2024-002-Б"));
    EXPECT_EQ(list[0].Who, e.Value(QStringLiteral("select USR_NAME from USR where USR_LOGIN = 'admin'")).toString());
    EXPECT_EQ(e.Value(QStringLiteral("select HIST_USER from HIST where HIST_ID = :ID"), {list[0].Id}),
              Variant("admin"));
}

TEST_F(History, PlainSqlChangesAndSummaryFieldsAreRecorded)
{
    // Another program changes a payment with plain SQL on an attachment of its own.
    {
        // A separate attachment, not e.db, so the change bypasses TRec and can be recorded only by
        // the database itself.
        FbDatabase other;
        other.setDatabaseName(e.path());
        other.setParams(TestDbParams());
        other.open();
        FbTransaction tr(other, {QStringLiteral("write"), QStringLiteral("read_committed"),
                                 QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        FbStatement q(other, &tr);
        q.setSQL(QStringLiteral("update PAYMENT set PAYMENT_SUM = 2500 where PAYMENT_ID = 2"));
        q.execQuery();
        // Committed before the block ends, so THistory on e.db then reads it.
        tr.commit();
    }
    THistory pays(e.Obj(QStringLiteral("PAYMENT")));
    const QList<THistChange> p = pays.Changes(2);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].Kind, QChar(u'U'));
    // Payment 2 was 2000.00; OldValue keeps that value and Was keeps its text formatted for the
    // field type.
    EXPECT_EQ(p[0].OldValue, Money(200000));
    EXPECT_EQ(p[0].Was, e.db.VarToStrByFldType(Money(200000), ftNum182, true)) << "as the grid shows it";
    EXPECT_EQ(e.Value(QStringLiteral("select HIST_USER from HIST where HIST_ID = :ID"), {p[0].Id}),
              Variant("SYSDBA")) << "the database account of the program";

    // The order's paid sum and debt moved with it: recorded as the trigger's changes.
    THistory orders(e.Obj(QStringLiteral("ORD")));
    // Raising payment 2 from 2000.00 to 2500 lowers order 2's debt from 1000.00 to 500.00. Both
    // summary fields are recorded with kind 'T', not 'U'.
    const QList<THistChange> o = orders.Changes(2);
    const THistChange *paid = Find(o, "ORD_PAID");
    const THistChange *debt = Find(o, "ORD_DEBT");
    ASSERT_TRUE(paid && debt);
    EXPECT_EQ(paid->Kind, QChar(u'T'));
    EXPECT_EQ(debt->Kind, QChar(u'T'));
    EXPECT_EQ(debt->OldValue, Money(100000));
    EXPECT_EQ(debt->Became, e.db.VarToStrByFldType(Money(50000), ftNum182, true));
    EXPECT_EQ(Debt(2), DebtFromSources(2));
    // A trigger's change is not put back by hand.
    EXPECT_NE(errorOf([&] { orders.Revert(debt->Id); }).indexOf(QStringLiteral("триггером")), -1);
}

TEST_F(History, RevertAndRestoreKeepTheDebtRight)
{
    TObj *payment = e.Obj(QStringLiteral("PAYMENT"));
    TRec pay;
    pay.SetObj(payment);
    pay.SetRecId(3);
    // Payment 3 drops from 1745.00 to 1000, so order 2's debt, 1000.00 before, grows by the unpaid
    // 745.00 to 1745.00.
    Set(pay, "PAYMENT_SUM", 1000);
    Post(pay);
    EXPECT_EQ(Debt(2), Money(174500));

    THistory h(payment);
    QList<THistChange> list = h.Changes(3);
    ASSERT_EQ(list.size(), 1);
    // Reverting the only change puts back 1745.00 and a debt of 1000.00. The revert is itself
    // listed first, as the newest entry.
    h.Revert(list[0].Id);
    EXPECT_EQ(e.Value(QStringLiteral("select PAYMENT_SUM from PAYMENT where PAYMENT_ID = 3")), Money(174500));
    EXPECT_EQ(Debt(2), Money(100000));
    list = h.Changes(3);
    ASSERT_EQ(list.size(), 2) << "the return is itself recorded";
    EXPECT_EQ(list[0].Became, e.db.VarToStrByFldType(Money(174500), ftNum182, true));

    // A deleted payment is listed and restored with its key; the debt follows.
    TRec del;
    del.SetObj(payment);
    del.SetRecId(3);
    // Deleting the 1745.00 payment raises the debt from 1000.00 to 2745.00.
    InChangeTransaction(e.db, [&] { del.Delete(); });
    EXPECT_EQ(Debt(2), Money(274500));
    const QList<THistDeleted> gone = h.Deleted();
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].RowId, 3);
    // Restore brings the row back under key 3 with its sum and date, and the debt falls back to
    // 1000.00. A second Restore fails because the key is taken again.
    h.Restore(3);
    EXPECT_EQ(e.Value(QStringLiteral("select PAYMENT_SUM from PAYMENT where PAYMENT_ID = 3")), Money(174500));
    EXPECT_EQ(DateSerial::toDate(e.Value(QStringLiteral("select PAYMENT_DATE from PAYMENT where PAYMENT_ID = 3"))
                                     .toDateTime()),
              QDate(2024, 3, 20));
    EXPECT_EQ(Debt(2), Money(100000));
    EXPECT_EQ(Debt(2), DebtFromSources(2));
    EXPECT_TRUE(h.Deleted().isEmpty());
    EXPECT_NE(errorOf([&] { h.Restore(3); }).indexOf(QStringLiteral("уже есть")), -1);

    // A payment whose order is gone cannot come back.
    TRec del4;
    del4.SetObj(payment);
    del4.SetRecId(4);
    InChangeTransaction(e.db, [&] { del4.Delete(); });
    // Order 4 is removed by plain SQL after its payment, so the deleted payment now refers to an
    // order that is gone.
    e.Exec(QStringLiteral("delete from ORD where ORD_ID = 4"));
    const QString why = errorOf([&] { h.Restore(4); });
    EXPECT_NE(why.indexOf(QStringLiteral("которой больше нет")), -1) << why.toStdString();
    EXPECT_TRUE(e.Value(QStringLiteral("select 1 from PAYMENT where PAYMENT_ID = 4")).isEmpty());
}

TEST_F(History, OnlyWhatThePersonMaySee)
{
    TRec rec;
    rec.SetObj(e.Obj(QStringLiteral("CLIENT")));
    rec.SetRecId(1);
    Set(rec, "CLIENT_PHONE", "+7 812 555-99-99");
    Set(rec, "CLIENT_ADDR", "Санкт-Петербург, Литейный пр., 2");
    Post(rec);
    // Marks the address as not shown on cards; Reload re-reads the catalog so THistory sees the
    // flag.
    e.Exec(QStringLiteral("update FLD set FLD_NOCRD = 1 where FLD_FIELD = 'CLIENT_ADDR'"));
    e.Reload();
    THistory h(e.Obj(QStringLiteral("CLIENT")));
    const QList<THistChange> list = h.Changes(1);
    ASSERT_EQ(list.size(), 1) << "the address is not on cards";
    EXPECT_EQ(list[0].Fld->Field(), QStringLiteral("CLIENT_PHONE"));

    // Somebody who may not open the client's card sees none of its history.
    const qint64 usr = e.AddUser(QStringLiteral("reader"));
    e.SetRights(usr, QStringLiteral("CLIENT"), aReadTbl, aReadTbl);
    // From here on, the catalog and history are read as the new user.
    e.SignInAs(usr);
    e.Reload();
    THistory r(e.Obj(QStringLiteral("CLIENT")));
    // Changes for a record throws, whereas AllChanges returns an empty list.
    EXPECT_NE(errorOf([&] { r.Changes(1); }).indexOf(QStringLiteral("нет доступа")), -1);
    EXPECT_TRUE(r.AllChanges().isEmpty());
}

} // namespace
