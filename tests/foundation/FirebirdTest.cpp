/*
 * Runs the Firebird access layer against a throwaway database. The fixture applies kSchema through
 * the TempDatabase's own connection, closes it, reopens the file through DBParamsNew and starts a
 * ChangeTrNew transaction that the test's statements share. Each FbStatement is bound to a
 * database and a transaction, and its :name parameters are rewritten by FbNamedParams into
 * positional markers. Tests cover type round trips, nulls and repeated names, server error text,
 * the transaction guard and rollback on destruction, attachment listing, cancelling from another
 * thread and what closing the database does to its dependents.
 */
#include "foundation/DBFactory.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbNamedParams.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/Printers.h"
#include "tests/support/TempDatabase.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The column types the catalog's domains give fields.
const QStringList kSchema = {
    QStringLiteral("create domain PK as integer"),
    QStringLiteral("create domain FK as integer"),
    QStringLiteral("create domain BOOL as smallint check (value in (0, 1))"),
    QStringLiteral("create domain INTEG as integer"),
    QStringLiteral("create domain NUM182 as numeric(18,2)"),
    QStringLiteral("create domain NUM183 as numeric(18,3)"),
    QStringLiteral("create domain NUM184 as numeric(18,4)"),
    QStringLiteral("create table P (P_ID PK not null, P_NAME varchar(50) character set UTF8 collate UNICODE_CI, "
                   "constraint PK_P_ID primary key (P_ID))"),
    QStringLiteral("create table C (C_ID PK not null, P_ID FK, C_STR varchar(20) character set UTF8 collate "
                   "UNICODE_CI, C_BOOL BOOL, C_INT INTEG, C_N2 NUM182, C_N3 NUM183, C_N4 NUM184, C_DATE date, "
                   "C_TS timestamp, C_CHAR char(3), C_MEMO blob sub_type text, "
                   "constraint PK_C_ID primary key (C_ID), "
                   "constraint FK_C_P_ID foreign key (P_ID) references P (P_ID) on delete CASCADE on update CASCADE)"),
    QStringLiteral("create sequence C_ID"),
};

class Firebird : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp.exec(kSchema);
        tmp.close();
        db = DBParamsNew();
        db->setDatabaseName(tmp.path());
        db->open();
        tr = ChangeTrNew(*db);
        tr->start();
    }

    TempDatabase tmp;
    // Members are destroyed in reverse order, so tr goes before db and both before tmp.
    std::unique_ptr<FbDatabase> db;
    std::unique_ptr<FbTransaction> tr;
};

} // namespace

TEST(FbNamedParamsTest, ReplacesNamesOutsideQuotesAndComments)
{
    struct Case { const char *in; const char *sql; QStringList names; };
    const Case cases[] = {
        {"select * from T where A = :A and B = :b or C = :A", "select * from T where A = ? and B = ? or C = ?",
         {"A", "B", "A"}},
        {"select ':X', \"a:b\" from T -- :Y\nwhere Z = :Z /* :W */", "select ':X', \"a:b\" from T -- :Y\nwhere Z = ? /* :W */",
         {"Z"}},
        {"select 'it''s :N' from T where X=:wX_1", "select 'it''s :N' from T where X=?", {"WX_1"}},
        {"select T0.A from T T0 where T0.A = :0 and T0.B containing :12", "select T0.A from T T0 where T0.A = ? and T0.B containing ?",
         {"0", "12"}},
    };
    for (const Case &c : cases) {
        // Names are upper-cased and listed once per occurrence, so :A twice gives two entries;
        // text in quotes, doubled quotes, quoted identifiers and both comment forms is left
        // untouched, and numeric names such as :12 are accepted.
        const FbNamedParams p = FbNamedParams::parse(QString::fromUtf8(c.in));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(p.names, c.names);
    }
}

TEST_F(Firebird, EveryDomainTypeRoundTrips)
{
    FbStatement ins(*db, tr.get());
    ins.setSQL(QStringLiteral("insert into C (C_ID, C_STR, C_BOOL, C_INT, C_N2, C_N3, C_N4, C_DATE, C_TS, C_CHAR, C_MEMO) "
                              "values (:ID, :S, :B, :I, :N2, :N3, :N4, :D, :TS, :CH, :M)"));
    // 999 milliseconds and an early date check that the timestamp keeps its fraction and handles
    // serial numbers far from the present.
    const double ts = DateSerial::fromDateTime(QDate(1895, 3, 4), QTime(23, 59, 59, 999));
    ins.setParam(QStringLiteral("ID"), 1);
    ins.setParam(QStringLiteral("S"), QStringLiteral("Привет, мир"));
    ins.setParam(QStringLiteral("B"), true);
    // Values sit at the edges of their types: -2147483647 for the integer domain and an 18-digit
    // scaled value, -922337203685.47, for numeric(18,2).
    ins.setParam(QStringLiteral("I"), -2147483647);
    ins.setParam(QStringLiteral("N2"), Variant::fromScaled(-92233720368547LL, 2));
    ins.setParam(QStringLiteral("N3"), Variant::fromScaled(1005, 3));
    // A numeric parameter may also be given as text.
    ins.setParam(QStringLiteral("N4"), QStringLiteral("1.2345"));
    ins.setParam(QStringLiteral("D"), Variant::fromDateTime(DateSerial::fromDate(QDate(2026, 12, 13))));
    ins.setParam(QStringLiteral("TS"), Variant::fromDateTime(ts));
    ins.setParam(QStringLiteral("CH"), QStringLiteral("ab"));
    // 70000 characters, 140000 bytes in UTF-8, for the text blob.
    ins.setParam(QStringLiteral("M"), QString(70000, QChar(0x0416)));
    ins.execQuery();
    EXPECT_EQ(ins.rowsAffected(), 1);

    FbStatement sel(*db, tr.get());
    sel.setSQL(QStringLiteral("select C_STR, C_BOOL, C_INT, C_N2, C_N3, C_N4, C_DATE, C_TS, C_CHAR, C_MEMO, P_ID "
                              "from C where C_ID = :ID"));
    sel.setParam(QStringLiteral("ID"), 1);
    sel.execQuery();
    ASSERT_FALSE(sel.eof());
    // Field names are matched without regard to case.
    EXPECT_EQ(sel.field(QStringLiteral("c_str")), Variant(QStringLiteral("Привет, мир")));
    // The BOOL domain reads back as the integer 1, and numeric(18,2) as a Currency value.
    EXPECT_EQ(sel.field(1), Variant(1));
    EXPECT_EQ(sel.field(2), Variant(-2147483647));
    EXPECT_EQ(sel.field(3).kind(), Variant::Kind::Currency);
    EXPECT_EQ(sel.field(3).toString(), QStringLiteral("-922337203685.47"));
    EXPECT_EQ(sel.field(4).toString(), QStringLiteral("1.005"));
    EXPECT_EQ(sel.field(5).toString(), QStringLiteral("1.2345"));
    EXPECT_EQ(DateSerial::toDate(sel.field(6).toDateTime()), QDate(2026, 12, 13));
    EXPECT_EQ(sel.field(7).kind(), Variant::Kind::DateTime);
    EXPECT_EQ(DateSerial::toDateTime(sel.field(7).toDateTime()),
              QDateTime(QDate(1895, 3, 4), QTime(23, 59, 59, 999), Qt::UTC));
    // The char(3) column gives back "ab" without padding.
    EXPECT_EQ(sel.field(8), Variant(QStringLiteral("ab")));
    EXPECT_EQ(sel.field(9).toString().size(), 70000);
    // P_ID was never set, so it reads as null.
    EXPECT_TRUE(sel.field(10).isNull());
    EXPECT_FALSE(sel.next());
    EXPECT_TRUE(sel.eof());
    EXPECT_EQ(sel.fieldName(0), QStringLiteral("C_STR"));
    EXPECT_THROW(sel.field(QStringLiteral("NOPE")), ExceptionPos);
}

TEST_F(Firebird, RepeatedNamesNullsAndReExecution)
{
    FbStatement ins(*db, tr.get());
    // :V appears twice, so one setParam fills both markers, and the null in round two lands in
    // both columns.
    ins.setSQL(QStringLiteral("insert into C (C_ID, C_INT, C_N2) values (:ID, :V, :V)"));
    for (int i = 1; i <= 3; ++i) {
        ins.setParam(QStringLiteral("ID"), i);
        ins.setParam(QStringLiteral("V"), i == 2 ? Variant::null() : Variant(i * 10));
        ins.execQuery();
    }
    // Three executions reuse one preparation.
    EXPECT_TRUE(ins.prepared());

    FbStatement sel(*db, tr.get());
    sel.setSQL(QStringLiteral("select C_ID, C_INT, C_N2 from C where C_INT = :V or (:V is null and C_INT is null) "
                              "order by C_ID"));
    // A null V matches only through the is-null branch, selecting row 2; then 30 selects row 3,
    // whose C_N2 shows as "30".
    sel.setParam(QStringLiteral("V"), Variant::null());
    sel.execQuery();
    ASSERT_FALSE(sel.eof());
    EXPECT_EQ(sel.field(0), Variant(2));
    EXPECT_TRUE(sel.field(1).isNull());
    EXPECT_TRUE(sel.field(2).isNull());
    sel.setParam(QStringLiteral("V"), 30);
    sel.execQuery();
    EXPECT_EQ(sel.field(0), Variant(3));
    EXPECT_EQ(sel.field(2).toString(), QStringLiteral("30"));
    // An unknown parameter name throws at setParam.
    EXPECT_THROW(sel.setParam(QStringLiteral("UNKNOWN"), 1), ExceptionPos);
}

TEST_F(Firebird, ServerErrorsCarryTheServerText)
{
    // No P row 99 exists, so the insert breaks the foreign key.
    FbStatement q(*db, tr.get());
    q.setSQL(QStringLiteral("insert into C (C_ID, P_ID) values (1, 99)"));
    try {
        q.execQuery();
        FAIL() << "no error";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("violation of FOREIGN KEY constraint \"FK_C_P_ID\" on table \"C\"")))
            << e.message().toStdString();
        // The error carries the failing statement's text and the server's status codes.
        EXPECT_EQ(e.sql(), q.sql());
        EXPECT_FALSE(e.gdsCodes().isEmpty());
    }
    q.setSQL(QStringLiteral("select NOPE from C"));
    EXPECT_THROW(q.execQuery(), EFbError);
    q.setSQL(QStringLiteral("insert into C (C_ID, C_INT) values (1, :V)"));
    q.setParam(QStringLiteral("V"), QStringLiteral("not a number"));
    // ERROR_TEXT_OF gives the error's text, which includes the server's conversion message.
    const QString text = ERROR_TEXT_OF(q.execQuery());
    EXPECT_TRUE(text.contains(QStringLiteral("conversion error"))) << text.toStdString();
}

TEST_F(Firebird, GuardRollsBackWhenAStatementThrows)
{
    // The guard leaves the transaction without commit when the second insert throws on the
    // duplicate key, so neither row remains.
    FbTransaction own(*db, {QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    try {
        FbTransactionGuard g(own);
        FbStatement q(*db, &own);
        q.setSQL(QStringLiteral("insert into P (P_ID, P_NAME) values (1, 'x')"));
        q.execQuery();
        q.setSQL(QStringLiteral("insert into P (P_ID, P_NAME) values (1, 'duplicate')"));
        q.execQuery();
        g.commit();
    } catch (const EFbError &) {
    }
    EXPECT_FALSE(own.active());
    FbStatement count(*db, tr.get());
    count.setSQL(QStringLiteral("select count(*) from P"));
    count.execQuery();
    // tr counts no rows, since nothing was committed.
    EXPECT_EQ(count.field(0), Variant(0));
}

TEST_F(Firebird, CommitClosesOpenCursorsAndDefaultIsRollback)
{
    {
        auto other = ChangeTrNew(*db);
        other->start();
        FbStatement q(*db, other.get());
        q.setSQL(QStringLiteral("insert into P (P_ID, P_NAME) values (5, 'left uncommitted')"));
        q.execQuery();
    } // destroyed without commit
    FbStatement sel(*db, tr.get());
    sel.setSQL(QStringLiteral("select P_ID from P"));
    sel.execQuery();
    // The transaction destroyed without commit left no row visible.
    EXPECT_TRUE(sel.eof());
    sel.setSQL(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS"));
    sel.execQuery();
    EXPECT_TRUE(sel.open());
    tr->commit();
    // Committing tr closed the cursor sel still had open, leaving it at eof.
    EXPECT_FALSE(sel.open());
    EXPECT_TRUE(sel.eof());
}

TEST_F(Firebird, AttachedUsersListsEveryAttachment)
{
    // One attachment, listed by its user; a second attachment of the same file is counted too, and
    // closing it removes it.
    EXPECT_EQ(db->attachedUsers(), QStringList{QStringLiteral("SYSDBA")});
    auto second = DBParamsNew();
    second->setDatabaseName(tmp.path());
    second->open();
    EXPECT_EQ(db->attachedUsers().size(), 2);
    second->close();
    EXPECT_EQ(db->attachedUsers().size(), 1);
}

TEST_F(Firebird, CancelStopsTheStatementAnotherThreadRunsAndLeavesTheAttachmentUsable)
{
    // With nothing running, cancelOperation reports false.
    EXPECT_FALSE(db->cancelOperation()) << "nothing runs";

    std::atomic<bool> prepared{false};
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            FbStatement q(*db, tr.get());
            // Billions of combinations: it ends only when cancelled.
            q.setSQL(QStringLiteral("select count(*) from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D"));
            q.prepare();
            // Set after prepare and before execQuery, so the main thread starts cancelling only
            // once the statement is about to run.
            prepared = true;
            q.execQuery();
        } catch (...) {
            error = std::current_exception();
        }
    });
    while (!prepared)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Cancellation is retried for up to 5 seconds, but the whole wait must end in under 2.
    QElapsedTimer t;
    t.start();
    // Until the statement has reached the engine, there is nothing to cancel yet.
    while (!db->cancelOperation() && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    worker.join();
    EXPECT_LT(t.elapsed(), 2000);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const EFbError &e) {
        // The worker's query ended in an EFbError marked as cancelled.
        EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
    }

    FbStatement q(*db, tr.get());
    q.setSQL(QStringLiteral("select count(*) from P"));
    q.execQuery();
    // The attachment still runs statements afterwards; count(*) comes back as a 64-bit integer.
    EXPECT_EQ(q.field(0), Variant(qint64(0)));
    EXPECT_FALSE(db->cancelOperation());
}

TEST_F(Firebird, ClosingTheDatabaseReleasesDependents)
{
    FbStatement sel(*db, tr.get());
    sel.setSQL(QStringLiteral("select P_ID from P"));
    sel.execQuery();
    // Closing the database ends its transaction and unprepares its statements; after reopening and
    // restarting, the same statement runs again.
    db->close();
    EXPECT_FALSE(tr->active());
    EXPECT_FALSE(sel.prepared());
    db->open();
    tr->start();
    sel.execQuery();
    EXPECT_TRUE(sel.eof());
}

TEST(FirebirdOpen, MissingFileAndBadParameters)
{
    FbDatabase db;
    db.setDatabaseName(QStringLiteral("/nonexistent/dir/x.fdb"));
    db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")});
    // A missing file fails with the server's EFbError, an unknown attachment parameter with
    // ExceptionPos, and starting a transaction with the "read" parameter on this unopened database
    // throws too.
    EXPECT_THROW(db.open(), EFbError);
    db.setParams({QStringLiteral("bogus=1")});
    EXPECT_THROW(db.open(), ExceptionPos);
    FbTransaction tr(db, {QStringLiteral("read")});
    EXPECT_THROW(tr.start(), ExceptionPos);
}
