// The table panel on a large object next to the bare statement through the Firebird layer.
//
// The object BIG holds 1,000,000 rows: a number, a name and mandatory links to CLIENT and GOODS; its default view
// shows the number, the name and the names of the two linked rows. Timed warm (pages cached), median of several runs:
//   - grid_open_first50: from TPnTbl::Open to the first 50 rows in the model (the rows a first screen asks for),
//     against preparing, executing and reading the same 50 rows with a hand-written select;
//   - grid_memory_100k: the heap the panel holds after 100,000 rows were fetched, against the size of their values
//     (8 bytes per number, 2 bytes per character of text);
//   - the time GotoEnd takes to fetch every row (reported, no goal);
//   - grid_count_blocks_ui_ms: the longest time the UI event loop was held up while "Кол-во" counted the 1,000,000
//     rows, from the click to the figure shown: a timer on the main thread ticks every 5 ms and the largest gap
//     between two ticks, less the period, is the figure (milliseconds, not a ratio of two sides: the count itself
//     runs on a worker's attachment; the time it takes and the same count run bare are reported beside it).
// The database is built once into bench-data/ beside the build's bin folder and reused while it is complete.

#include "benchmarks/support/BenchDb.h"
#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Tbl.h"
#include "client/workspace/PnTbl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int RowCount = 1000000;
constexpr int Runs = 9;
constexpr int First = 50;
constexpr int MemoryRows = 100000;
constexpr int CountRuns = 5;
constexpr int TickMs = 5;
const QString DataVersion = QStringLiteral("2");
const QString CRLF = QStringLiteral("\r\n");

// BIG and its data, added to a fresh database.
void Fill(TDB &db)
{
    TestConfigurator c(db);
    c.AddObj(QStringLiteral("BIG"), QStringLiteral("Запись"));
    c.AddFld(QStringLiteral("BIG"), QStringLiteral("BIG_NUM"), ftInteg, QStringLiteral("Номер"));
    c.AddFld(QStringLiteral("BIG"), QStringLiteral("BIG_NAME"), ftStr, QStringLiteral("Название"));
    c.AddLink(QStringLiteral("BIG"), QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT"), true,
              QStringLiteral("Клиент"));
    c.AddLink(QStringLiteral("BIG"), QStringLiteral("GOODS_ID"), QStringLiteral("GOODS"), true,
              QStringLiteral("Товар"));
    ExecCommitted(db, QStringLiteral("execute block as\r\n"
                            "declare i integer = 0;\r\n"
                            "begin\r\n"
                            "  while (i < %1) do\r\n"
                            "  begin\r\n"
                            "    insert into BIG (BIG_ID, BIG_NUM, BIG_NAME, CLIENT_ID, GOODS_ID)\r\n"
                            "    values (:i + 1, :i, 'Запись ' || :i, mod(:i, 3) + 1, mod(:i, 5) + 1);\r\n"
                            "    i = i + 1;\r\n"
                            "  end\r\n"
                            "end")
                 .arg(RowCount));
    ExecCommitted(db, QStringLiteral("alter sequence BIG_ID restart with %1").arg(RowCount));

    // The default view, saved as the configurator saves it.
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
    TObjList &catalog = ObjList(db);
    auto fld = [&](const char *table, const char *field) {
        return catalog.GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field));
    };
    db.StartTransaction();
    const qint64 tbl = db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_DEF")},
                                 {catalog.GetObjByTable(QStringLiteral("BIG"))->Id(), true}, true);
    TTblTree view;
    view.Root = std::make_unique<TTblIt>(catalog);
    view.Root->AddChild(fld("BIG", "BIG_NUM"));
    view.Root->AddChild(fld("BIG", "BIG_NAME"));
    view.Root->AddChild(fld("BIG", "CLIENT_ID"))->AddChild(fld("CLIENT", "CLIENT_NAME"));
    view.Root->AddChild(fld("BIG", "GOODS_ID"))->AddChild(fld("GOODS", "GOODS_NAME"));
    SaveTblTree(view, tbl);
    // The administrator reads every row.
    const Variant admin = db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                     {QStringLiteral("admin")});
    db.InsRow(QStringLiteral("UOA"),
              {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
               QStringLiteral("OWNACC_ID")},
              {admin, catalog.GetObjByTable(QStringLiteral("BIG"))->Id(), db.AccToCode(aFull), db.AccToCode(aFull)},
              true);
    db.CommitTransaction();
}

QString HandSelect()
{
    return QStringList{
        QStringLiteral("select B.BIG_ID, B.BIG_NUM, B.BIG_NAME, C.CLIENT_NAME, G.GOODS_NAME"),
        QStringLiteral("from BIG B"),
        QStringLiteral("join CLIENT C on C.CLIENT_ID = B.CLIENT_ID"),
        QStringLiteral("join GOODS G on G.GOODS_ID = B.GOODS_ID"),
    }.join(CRLF);
}

// One count through the grid's button while a timer ticks on the main thread: the longest gap between ticks less
// the period (ms), the time from the click to the figure (ms) and the figure.
struct CountRun
{
    double blockedMs = 0, totalMs = 0;
    qint64 figure = -1;
};

CountRun CountOnce(TPnTbl &APn)
{
    CountRun r;
    QElapsedTimer clock;
    qint64 last = 0, maxGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        maxGap = std::max(maxGap, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    qint64 clicked = -1, shown = -1;
    // The click comes from the event loop after a few ticks, as a user's would.
    QTimer::singleShot(4 * TickMs, [&] {
        clicked = clock.nsecsElapsed();
        APn.ShowCount();
    });
    while (shown < 0 || clock.nsecsElapsed() < shown + 2 * TickMs * 1000000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (shown < 0 && clicked >= 0 && !APn.Counting())
            shown = clock.nsecsElapsed();
    }
    tick.stop();
    r.blockedMs = double(maxGap) / 1e6 - TickMs;
    r.totalMs = double(shown - clicked) / 1e6;
    r.figure = APn.Count().isNull() ? -1 : APn.Count().toInt();
    return r;
}

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

size_t ValueBytes(const Variant &v)
{
    if (v.isEmpty())
        return 0;
    if (v.kind() == Variant::Kind::Str)
        return size_t(v.toString().size()) * 2;
    return 8;
}

void Run(const QString &path)
{
    TDB db;
    OpenBenchDb(db, path);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
    db.CurrentUserId =
        db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")}, {QStringLiteral("admin")})
            .toInt();
    ObjList(db).LoadUOA(db.CurrentUserId, Variant::null());
    TObj *big = ObjList(db).GetObjByTable(QStringLiteral("BIG"));

    TPnTbl pn(nullptr);
    pn.InitByUser(big, nullptr, db.CurrentUserId);
    auto openFirst = [&] {
        pn.Close();
        pn.Open(Variant::null());
        while (pn.RowCount() < First && pn.Model()->canFetchMore({}))
            pn.Model()->fetchMore({});
    };
    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    int bareRows = 0;
    auto bareFirst = [&] {
        q->setSQL(HandSelect());
        q->prepare();
        bareRows = 0;
        qint64 sink = 0;
        for (q->execQuery(); bareRows < First && !q->eof(); q->next(), ++bareRows)
            for (int i = 0; i < q->fieldCount(); ++i)
                sink += int(q->field(i).kind());
        q->close();
        if (sink == 42)
            std::printf(" ");
    };
    openFirst(); // warm the pages and the catalog
    bareFirst();
    std::vector<double> grid, bare;
    for (int r = 0; r < Runs; ++r) {
        grid.push_back(TimeMs(openFirst));
        bare.push_back(TimeMs(bareFirst));
    }
    const double g = Median(grid), b = Median(bare);
    std::printf("open to first %d rows: grid %.2f ms (%d rows), bare select %.2f ms (%d rows)\n", First, g,
                pn.RowCount(), b, bareRows);
    std::printf("ratio grid_open_first50 %.3f goal 1.5\n", g / b);

    pn.Close();
    const size_t heapBefore = HeapInUse();
    pn.Open(Variant::null());
    while (pn.RowCount() < MemoryRows && pn.Model()->canFetchMore({}))
        pn.Model()->fetchMore({});
    const size_t heapAfter = HeapInUse();
    size_t values = 0;
    for (int r = 0; r < pn.Model()->RowCount(); ++r)
        for (int i = 0; i < pn.Model()->Width(); ++i)
            values += ValueBytes(pn.Model()->Value(r, i));
    std::printf("after %d rows: heap %.1f MB, values %.1f MB\n", pn.RowCount(), (heapAfter - heapBefore) / 1e6,
                values / 1e6);
    std::printf("ratio grid_memory_100k %.3f goal 3\n", double(heapAfter - heapBefore) / double(values));

    pn.Close();
    pn.Open(Variant::null());
    const double all = TimeMs([&] { pn.GotoEnd(); });
    std::printf("GotoEnd: %d rows in %.0f ms (%.0f rows/s)\n", pn.RowCount(), all, pn.RowCount() / (all / 1000));

    pn.Close();
    pn.Open(Variant::null());
    CountOnce(pn); // warm the pages of the worker's attachment
    std::vector<double> blocked, total;
    qint64 figure = -1;
    for (int r = 0; r < CountRuns; ++r) {
        pn.Close();
        pn.Open(Variant::null());
        const CountRun run = CountOnce(pn);
        blocked.push_back(run.blockedMs);
        total.push_back(run.totalMs);
        figure = run.figure;
    }
    q->setSQL(QStringLiteral("select count(*) from BIG"));
    qint64 bareFigure = -1;
    const double bareCount = TimeMs([&] {
        q->execQuery();
        bareFigure = q->field(0).toInt();
        q->close();
    });
    std::printf("count of %lld rows (bare %lld): click to figure %.0f ms, bare count %.0f ms, event loop held up at "
                "most %.1f ms (worst run %.1f ms)\n",
                figure, bareFigure, Median(total), bareCount, Median(blocked),
                *std::max_element(blocked.begin(), blocked.end()));
    if (figure != RowCount)
        RaiseErrFmt(QStringLiteral("the grid counted %s rows, not %s"), {figure, RowCount});
    std::printf("ratio grid_count_blocks_ui_ms %.1f goal 50\n", Median(blocked));
    pn.Close();
    q.reset();
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBench("bench_grid", [] {
        Run(BenchData(QStringLiteral("grid-1m.fdb"), QStringLiteral("bench_grid"), DataVersion, Fill));
    });
}
