// What keeping the change history costs.
//
// Posting: a fresh copy of the shipped database gets, per round, two objects of the same shape (a quantity, a price,
// a note; 1,000 rows each), one with the switch "Вести историю" on and one with it off. Each run posts
// NX_BENCH_HISTORY_POSTS (default 100,000) changes through one record (load the row by key, change the quantity and
// the note, Post), spread over the rows, in one transaction; the history trigger writes two rows per post. Three
// rounds, interleaved; each figure is the best round's posts per second (history_vs_off_throughput: higher is better).
//
// Opening: a database with NX_BENCH_HISTORY_ROWS (default 10,000,000) history rows of the sample orders (ten per row
// key), built once into bench-data and kept. Opening a record's history (THistory::Changes: the right to read the
// card, the rows, the texts as the grid shows them) is timed against the bare indexed select of the same rows,
// prepared, executed and fetched each time; medians of 200 openings over the sample orders (history_open_vs_bare:
// a cost, lower is better).

#include "benchmarks/support/BenchDb.h"
#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/HistTrigger.h"
#include "client/engine/History.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Rows = 1000;
constexpr int Rounds = 3;
constexpr int Openings = 200;
// The sample orders whose history is opened.
constexpr int Orders = 4;

int EnvInt(const char *AName, int ADefault)
{
    const char *v = std::getenv(AName);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : ADefault;
}

// Posts per second of APosts changes through one record of the object.
double Posts(TDB &db, const QString &table, int APosts)
{
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(table));
    TRecItem *qty = rec.RecItemByField(table + QStringLiteral("_QTY"));
    TRecItem *note = rec.RecItemByField(table + QStringLiteral("_NOTE"));
    return RowsPerSecond(db, APosts, [&] {
        for (int i = 0; i < APosts; ++i) {
            rec.SetRecId(1 + i % Rows);
            qty->SetValue(qint64(i));
            note->SetValue(QStringLiteral("правка %1").arg(i));
            rec.Post();
        }
    });
}

void Posting()
{
    const int posts = EnvInt("NX_BENCH_HISTORY_POSTS", 100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.fdb"));
    CreateV20Database(path);
    QStringList tables;
    for (int r = 1; r <= Rounds; ++r)
        for (const char *t : {"HON", "HOFF"})
            tables << QString::fromLatin1(t) + QString::number(r);
    {
        TDB db;
        OpenBenchDb(db, path);
        TestConfigurator c(db);
        for (const QString &t : std::as_const(tables)) {
            c.AddObj(t, t);
            c.AddFld(t, t + QStringLiteral("_QTY"), ftInteg, QStringLiteral("Количество"));
            c.AddFld(t, t + QStringLiteral("_PRICE"), ftNum182, QStringLiteral("Цена"));
            c.AddFld(t, t + QStringLiteral("_NOTE"), ftStr, QStringLiteral("Примечание"), false, 50);
            ExecCommitted(db, QStringLiteral("insert into %1 (%1_ID, %1_QTY, %1_PRICE, %1_NOTE) with recursive N (I) "
                                             "as (select 1 from RDB$DATABASE union all select I + 1 from N where I < "
                                             "%2) select I, I, I * 1.5, 'строка ' || I from N")
                                  .arg(t)
                                  .arg(Rows));
            if (t.startsWith(QLatin1String("HON")))
                ExecCommitted(db, QStringLiteral("update OBJ set OBJ_HIST = 1 where OBJ_TABLE = '%1'").arg(t));
        }
        db.Disconnect();
        SetDB(nullptr);
    }

    TDB db;
    OpenAsAdmin(db, path);
    for (const QString &t : std::as_const(tables)) {
        GrantFull(db, t);
        if (t.startsWith(QLatin1String("HON")))
            THistory::SyncTrigger(ObjList().GetObjByTable(t)->Id());
    }
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());

    double on = 0, off = 0;
    for (int r = 1; r <= Rounds; ++r) {
        on = std::max(on, Posts(db, QStringLiteral("HON%1").arg(r), posts));
        off = std::max(off, Posts(db, QStringLiteral("HOFF%1").arg(r), posts));
    }
    const qint64 written = db.SelVals(QStringLiteral("count(*)"), QStringLiteral("HIST"), {QStringLiteral("HIST_USER")},
                                      {QStringLiteral("admin")})
                               .toInt();
    if (written < qint64(posts) * 2 * Rounds)
        RaiseErr(QStringLiteral("bench_history: the history was not written."));
    std::printf("%d record posts (load, two fields, Post) in one transaction, best of %d rounds:\n", posts, Rounds);
    std::printf("  history on    %8.0f posts/s\n", on);
    std::printf("  history off   %8.0f posts/s\n", off);
    std::printf("ratio history_vs_off_throughput %.3f goal 0.7\n", on / off);
    db.Clear();
    SetDB(nullptr);
}

// Ten changes of the sample orders' note per row key, a minute apart, over as many keys as it takes: one block on
// the server, with the row index rebuilt once at the end rather than kept row by row.
void FillHistory(TDB &db, int AHistRows)
{
    ExecCommitted(db, QStringLiteral("alter index HIST_OBJ_ROW inactive"));
    ExecCommitted(db, QStringLiteral("execute block as\r\n"
                                     "declare variable I integer = 0;\r\n"
                                     "declare variable O integer;\r\n"
                                     "declare variable F integer;\r\n"
                                     "begin\r\n"
                                     "  select OBJ_ID from OBJ where OBJ_TABLE = 'ORD' into O;\r\n"
                                     "  select FLD_ID from FLD where OBJ_ID = :O and FLD_FIELD = 'ORD_NOTE' into F;\r\n"
                                     "  while (I < %1) do\r\n"
                                     "  begin\r\n"
                                     "    insert into HIST (HIST_ID, HIST_MOMENT, HIST_USER, OBJ_ID, HIST_ROW, FLD_ID, "
                                     "HIST_KIND, HIST_OLD, HIST_NEW)\r\n"
                                     "    values (:I + 1, dateadd(:I minute to timestamp '2024-01-01 00:00'), 'admin', "
                                     ":O, 1 + mod(:I, %2), :F, 'U', 'было ' || :I, 'стало ' || :I);\r\n"
                                     "    I = I + 1;\r\n"
                                     "  end\r\n"
                                     "end")
                          .arg(AHistRows)
                          .arg(std::max(1, AHistRows / 10)));
    ExecCommitted(db, QStringLiteral("alter index HIST_OBJ_ROW active"));
    ExecCommitted(db, QStringLiteral("alter sequence HIST_ID restart with %1").arg(AHistRows));
}

void Opening()
{
    const int histRows = EnvInt("NX_BENCH_HISTORY_ROWS", 10000000);
    const QString path = BenchData(QStringLiteral("history.fdb"), QStringLiteral("BenchHistory"),
                                   QStringLiteral("2.%1.%2").arg(TDB::DbVersion).arg(histRows),
                                   [&](TDB &db) { FillHistory(db, histRows); });
    TDB db;
    OpenAsAdmin(db, path);
    TObj *orders = ObjList().GetObjByTable(QStringLiteral("ORD"));

    auto bare = db.CreateIBSQLS();
    std::vector<double> opened, selected;
    qint64 shown = 0, read = 0;
    for (int i = 0; i < Openings; ++i) {
        const qint64 row = 1 + i % Orders;
        opened.push_back(TimeMs([&] {
            THistory h(orders);
            shown += h.Changes(row).size();
        }));
        selected.push_back(TimeMs([&] {
            bare->setSQL(QStringLiteral("select HIST_ID, HIST_ROW, HIST_MOMENT, HIST_USER, FLD_ID, HIST_KIND, "
                                        "HIST_OLD, HIST_NEW from HIST where OBJ_ID = :OBJ_ID and HIST_ROW = :ROW "
                                        "order by HIST_MOMENT desc, HIST_ID desc"));
            bare->setParam(QStringLiteral("OBJ_ID"), orders->Id());
            bare->setParam(QStringLiteral("ROW"), row);
            for (bare->execQuery(); !bare->eof(); bare->next())
                ++read;
            bare->close();
        }));
    }
    if (shown != read)
        RaiseErr(QStringLiteral("bench_history: the history shows %1 changes where the select reads %2.")
                     .arg(shown)
                     .arg(read));
    bare.reset();
    std::printf("opening a record's history among %d history rows (%lld changes each), median of %d:\n", histRows,
                static_cast<long long>(read / Openings), Openings);
    std::printf("  THistory::Changes   %8.3f ms\n", Median(opened));
    std::printf("  bare indexed select %8.3f ms\n", Median(selected));
    std::printf("ratio history_open_vs_bare %.3f goal 1.5\n", Median(opened) / Median(selected));
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_history", [] {
        Posting();
        Opening();
    });
}
