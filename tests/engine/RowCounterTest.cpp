/*
 * Tests the background row counter against a test database seeded with 20000 rows in SetUp. It
 * checks that the figure equals the number of rows the grid's filtered select returns, and that
 * cancelling, restarting or destroying a counter stops its worker quickly, detaches it and
 * suppresses stale figures. It also checks that a failed count reports error text. Each test
 * attaches a Reports recorder to the counter's Counted and Failed signals and starts a count. It
 * then pumps the event loop with RunUntil until a report arrives or a worker condition holds. The
 * database's attachment count, compared with the baseline from SetUp, shows whether a worker is
 * still connected.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/RowCounter.h"
#include "client/engine/SQL.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Seeded row count; it also sizes EndlessCount's cross join at 20000 × 20000 pairs.
constexpr int Rows = 20000;

// What a counter reported, in order.
struct Reports
{
    // The lambdas capture this, so a Reports must stay where it was built for as long as the
    // counter can emit.
    explicit Reports(TRowCounter &c)
    {
        QObject::connect(&c, &TRowCounter::Counted, [this](qint64 n) { counts << n; });
        QObject::connect(&c, &TRowCounter::Failed, [this](std::exception_ptr e) { errors << ErrorText(e); });
    }
    // Figures and errors are summed, so waiting for size() > 0 ends on either outcome.
    int size() const { return int(counts.size() + errors.size()); }
    QList<qint64> counts;
    QStringList errors;
};

class RowCounting : public ::testing::Test
{
protected:
    // Creates BIG with an integer and a text field, fills it, grants the current user full rights
    // and loads the user's object access. It then records how many attachments the database has
    // before any worker connects.
    void SetUp() override
    {
        e.objects.AddObj(QStringLiteral("BIG"), QStringLiteral("Запись"));
        e.objects.AddFld(QStringLiteral("BIG"), QStringLiteral("BIG_NUM"), ftInteg, QStringLiteral("Номер"));
        e.objects.AddFld(QStringLiteral("BIG"), QStringLiteral("BIG_NAME"), ftStr, QStringLiteral("Название"));
        // Every seventh name holds a quote, which a value pasted into the text would break on.
        Run(QStringLiteral("execute block as\r\n"
                           "declare i integer = 0;\r\n"
                           "begin\r\n"
                           "  while (i < %1) do\r\n"
                           "  begin\r\n"
                           "    insert into BIG (BIG_ID, BIG_NUM, BIG_NAME)\r\n"
                           "    values (:i + 1, :i, 'Запись ' || :i || iif(mod(:i, 7) = 0, ' O''Brien', ''));\r\n"
                           "    i = i + 1;\r\n"
                           "  end\r\n"
                           "end")
                .arg(Rows));
        // Reloads the fixture after the rows are inserted.
        e.Reload();
        e.SetRights(e.db.CurrentUserId, QStringLiteral("BIG"), aFull, aFull);
        // Loads the access rows for the current user, so builders made in the tests see the rights
        // just granted.
        ObjList(e.db).LoadUOA(e.db.CurrentUserId, Variant::null());
        big = e.Obj(QStringLiteral("BIG"));
        // This baseline includes the fixture's own connection. Every later comparison is against
        // it, so only worker attachments make a difference.
        baseAttachments = e.db.Database().attachedUsers().size();
    }

    // Runs one statement in its own transaction and commits it.
    void Run(const QString &sql)
    {
        e.db.StartTransaction();
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLC();
        // With parameter checking off, the :i references inside the execute block are left to the
        // server instead of being read as statement parameters.
        q->setParamCheck(false);
        q->setSQL(sql);
        q->execQuery();
        // The statement is released before the commit ends the transaction it used.
        q.reset();
        e.db.CommitTransaction();
    }

    // The rows the grid's select gives with its filters bound as the grid binds them.
    int GridRows(TSQL &sql)
    {
        // Counts the rows by stepping through the grid's unsorted select with the filter
        // parameters bound as the grid binds them. The result is the reference figure that the
        // counter must match.
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(false, false));
        sql.SetFltrParams(*q);
        int n = 0;
        for (q->execQuery(); !q->eof(); q->next())
            ++n;
        q->close();
        return n;
    }

    // A select of BIG as a grid builds it, with AFltr (may be null).
    void Bind(TSQL &sql, TFltr *fltr)
    {
        // Two columns (key and name), the optional filter, then the hidden filters the grid adds.
        sql.SetObj(big);
        sql.AddFld(big->PKFld);
        sql.AddFld(e.Fld(QStringLiteral("BIG"), QStringLiteral("BIG_NAME")));
        if (fltr)
            sql.AddFltr(fltr);
        sql.AddHideFltrs();
    }

    // A constant-valued condition on a BIG field. A null parent makes it the filter's root.
    TFltrIt *Cond(TFltr &f, TFltrIt *parent, const char *field, TFltrItType type, const Variant &value)
    {
        return f.AddChild(parent, Variant::null(), e.Fld(QStringLiteral("BIG"), QString::fromLatin1(field)), nullptr,
                          false, type, fitvConst, value, fifNone, nullptr, Variant::null());
    }

    // A count far longer than any test waits for: every pair of rows.
    static QString EndlessCount() { return QStringLiteral("select count(*) from BIG A, BIG B where A.BIG_NUM <> B.BIG_NUM"); }

    // LiveWorkers is static and counts across all counters, so this waits until every worker
    // thread has ended.
    bool WorkersGone(int timeoutMs) { return RunUntil([] { return TRowCounter::LiveWorkers() == 0; }, timeoutMs); }

    EngineDb e;
    TObj *big = nullptr;
    qsizetype baseAttachments = 0;
};

} // namespace

TEST_F(RowCounting, TheFigureIsTheNumberOfRowsTheGridsFilteredSelectGives)
{
    struct Case
    {
        const char *name;
        std::function<void(TFltr &)> build;
        int expected;
    };
    // Names with i mod 7 = 0 for i in 0..19999 hold the quote: 0, 7, …, 19999, which gives (20000
    // + 6) / 7 = 2858 rows.
    const int quoted = (Rows + 6) / 7;
    // BIG_NUM runs 0..19999, so "less than 12345" leaves 12345 rows. The two ranges leave 100
    // below 100 plus 50 from 19950 upward, which is 150.
    const std::vector<Case> cases = {
        {"no filter", nullptr, Rows},
        {"less than a number", [&](TFltr &f) { Cond(f, nullptr, "BIG_NUM", fitLess, qint64(12345)); }, 12345},
        {"a text with a quote", [&](TFltr &f) { Cond(f, nullptr, "BIG_NAME", fitContaining, QStringLiteral("O'Brien")); },
         quoted},
        {"two ranges joined by or",
         [&](TFltr &f) {
             TFltrIt *any = f.AddChildOr(nullptr);
             Cond(f, any, "BIG_NUM", fitLess, qint64(100));
             Cond(f, any, "BIG_NUM", fitGreaterEqual, qint64(Rows - 50));
         },
         150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFltr fltr;
        if (c.build)
            c.build(fltr);
        TSQL sql;
        // The no-filter case passes null, so Bind skips AddFltr.
        Bind(sql, c.build ? &fltr : nullptr);
        // The reference comes first; if the grid select itself disagrees with the case, the
        // counter is not tested against it.
        ASSERT_EQ(GridRows(sql), c.expected);

        TRowCounter counter;
        Reports r(counter);
        // The counter is started with the builder itself, not with a text.
        counter.Start(sql);
        // Running is already true on return from Start, before any event is processed.
        EXPECT_TRUE(counter.Running());
        // The worker's signal arrives only while the event loop is pumped.
        ASSERT_TRUE(RunUntil([&] { return r.size() > 0; }));
        EXPECT_EQ(r.errors, QStringList());
        // Exactly one figure is expected, so a duplicate report would also fail.
        EXPECT_EQ(r.counts, QList<qint64>{c.expected});
        EXPECT_FALSE(counter.Running());
    }
    // After all cases, every worker has ended and detached from the database.
    EXPECT_TRUE(WorkersGone(2000));
    EXPECT_EQ(e.db.Database().attachedUsers().size(), baseAttachments) << "every worker detached";
}

TEST_F(RowCounting, CancelStopsALongCountPromptlyAndNothingArrives)
{
    TRowCounter counter;
    Reports r(counter);
    counter.Start(EndlessCount(), {});
    // Until the worker is inside the statement (its attachment shows).
    ASSERT_TRUE(RunUntil([&] { return e.db.Database().attachedUsers().size() > baseAttachments; }));
    // Pumps for another 300 ms so the count is well under way.
    RunUntil([] { return false; }, 300);
    QElapsedTimer t;
    t.start();
    counter.Cancel();
    // Running turns false at once, before the worker has actually stopped.
    EXPECT_FALSE(counter.Running());
    ASSERT_TRUE(WorkersGone(3000)) << "the count went on after the cancel";
    // From cancel to no live worker must take under a second.
    EXPECT_LT(t.elapsed(), 1000);
    // A further pump gives any late queued signal a chance to arrive before the check.
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(r.size(), 0) << "a cancelled count reports nothing";
    EXPECT_EQ(e.db.Database().attachedUsers().size(), baseAttachments);

    // Cancelling when nothing runs does nothing; the counter counts again afterwards.
    counter.Cancel();
    // Binds the named parameter N to 10. BIG_NUM 0..9 gives 10 rows.
    counter.Start(QStringLiteral("select count(*) from BIG where BIG_NUM < :N"), {{QStringLiteral("N"), qint64(10)}});
    ASSERT_TRUE(RunUntil([&] { return r.size() > 0; }));
    EXPECT_EQ(r.counts, QList<qint64>{10});
}

TEST_F(RowCounting, ACountStartedAgainReportsOnlyTheNewQuery)
{
    TRowCounter counter;
    Reports r(counter);
    // The endless count is left running while a second Start replaces it.
    counter.Start(EndlessCount(), {});
    TFltr fltr;
    Cond(fltr, nullptr, "BIG_NUM", fitLess, qint64(77));
    TSQL sql;
    Bind(sql, &fltr);
    // BIG_NUM 0..76 gives 77.
    counter.Start(sql);
    ASSERT_TRUE(RunUntil([&] { return r.size() > 0; }));
    EXPECT_EQ(r.counts, QList<qint64>{77});
    // The first worker must also end, not just be ignored.
    ASSERT_TRUE(WorkersGone(3000)) << "the first count was not stopped";
    EXPECT_EQ(r.size(), 1);

    // Two quick counts in a row: the first one's figure, had it finished, is not reported either.
    counter.Start(QStringLiteral("select count(*) from BIG"), {});
    counter.Start(sql);
    ASSERT_TRUE(WorkersGone(3000));
    // Waits up to 2 s for a second report; only the second Start's 77 may arrive.
    RunUntil([&] { return r.size() > 1; }, 2000);
    EXPECT_EQ(r.counts, (QList<qint64>{77, 77}));
}

TEST_F(RowCounting, DestroyingTheCounterDuringACountStopsAndJoinsItsWorker)
{
    // The timer starts just before the closing brace, so elapsed time measures the destructor
    // alone.
    QElapsedTimer t;
    {
        TRowCounter counter;
        counter.Start(EndlessCount(), {});
        ASSERT_TRUE(RunUntil([&] { return e.db.Database().attachedUsers().size() > baseAttachments; }));
        RunUntil([] { return false; }, 200);
        t.start();
    }
    EXPECT_LT(t.elapsed(), 1000);
    // Checked without waiting: the destructor has already joined its worker.
    EXPECT_EQ(TRowCounter::LiveWorkers(), 0);
    EXPECT_EQ(e.db.Database().attachedUsers().size(), baseAttachments);
    // Destroying it at once, before its worker attached, as well.
    {
        TRowCounter counter;
        // The counter is destroyed before its worker can have attached.
        counter.Start(EndlessCount(), {});
    }
    EXPECT_EQ(TRowCounter::LiveWorkers(), 0);
    EXPECT_EQ(e.db.Database().attachedUsers().size(), baseAttachments);
}

TEST_F(RowCounting, AFailedCountSaysSoInRussianWithTheServersText)
{
    TRowCounter counter;
    Reports r(counter);
    // A missing table makes the server fail the statement.
    counter.Start(QStringLiteral("select count(*) from NO_SUCH_TABLE"), {});
    ASSERT_TRUE(RunUntil([&] { return r.size() > 0; }));
    ASSERT_EQ(r.errors.size(), 1);
    // The fixed Russian line and CR LF come first, then the server's message, which names the
    // table.
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("Не удалось подсчитать записи.\r\n"))) << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("NO_SUCH_TABLE"))) << r.errors[0].toStdString();
    EXPECT_FALSE(counter.Running());
}

