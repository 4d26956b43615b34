// What keeping the change history costs.
//
// Posting: a fresh copy of the shipped database gets two objects of the same shape (a quantity, a price, a note), one
// with the switch "Вести историю" on and one with it off, 1,000 rows each. Each run posts NX_BENCH_HISTORY_POSTS
// (default 100,000) changes through one TRec (load the row by key, change the quantity and the note, Post), spread
// over the rows, in one transaction. Three rounds, interleaved; each figure is the best round's posts per second.
//
// Opening: a database with NX_BENCH_HISTORY_ROWS (default 10,000,000) history rows of the sample orders (ten per row
// key), built once into bench-data and kept. Opening a record's history (THistory::Changes: the right to read the
// card, the rows, the texts as the grid shows them) is timed against the bare indexed select of the same rows,
// prepared, executed and fetched each time; medians of 200 openings over the sample orders.

#include "benchmarks/support/BenchDb.h"
#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Fld.h"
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
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Rows = 1000;
constexpr int Rounds = 3;
constexpr int Openings = 200;

int EnvInt(const char *AName, int ADefault)
{
    const char *v = std::getenv(AName);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : ADefault;
}

void SignInAdmin(TDB &db)
{
    db.CurrentUserId = db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                  {QStringLiteral("admin")})
                           .toInt();
    THistTrigger::SetUser(db, QStringLiteral("admin"));
}

void Grant(TDB &db, const QString &table)
{
    db.StartTransaction();
    const Variant full = db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                    {QStringLiteral("Full")});
    db.InsRow(QStringLiteral("UOA"),
              {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
               QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_ADD")},
              {db.CurrentUserId, ObjList().GetObjByTable(table)->Id(), full, full, 1});
    db.CommitTransaction();
}

double Posts(TDB &db, const QString &table, int APosts)
{
    TObj *obj = ObjList().GetObjByTable(table);
    TRec rec;
    rec.SetObj(obj);
    TRecItem *qty = rec.RecItemByField(table + QStringLiteral("_QTY"));
    TRecItem *note = rec.RecItemByField(table + QStringLiteral("_NOTE"));
    QElapsedTimer t;
    t.start();
    db.StartTransaction();
    for (int i = 0; i < APosts; ++i) {
        rec.SetRecId(1 + i % Rows);
        qty->SetValue(qint64(i));
        note->SetValue(QStringLiteral("правка %1").arg(i));
        rec.Post();
    }
    db.CommitTransaction();
    return APosts / (double(t.nsecsElapsed()) / 1e9);
}

void Posting()
{
    const int posts = EnvInt("NX_BENCH_HISTORY_POSTS", 100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.fdb"));
    CreateV20Database(path);
    TDB db;
    OpenBenchDb(db, path);
    db.SetCatalog(std::make_unique<TObjList>(db));
    SignInAdmin(db);
    TestConfigurator c(db);
    QStringList tables;
    for (int r = 1; r <= Rounds; ++r)
        for (const char *t : {"HON", "HOFF"})
            tables << QString::fromLatin1(t) + QString::number(r);
    for (const QString &t : std::as_const(tables)) {
        c.AddObj(t, t);
        c.AddFld(t, t + QStringLiteral("_QTY"), ftInteg, QStringLiteral("Количество"));
        c.AddFld(t, t + QStringLiteral("_PRICE"), ftNum182, QStringLiteral("Цена"));
        c.AddFld(t, t + QStringLiteral("_NOTE"), ftStr, QStringLiteral("Примечание"), false, 50);
    }
    db.Load();
    for (const QString &t : std::as_const(tables)) {
        Grant(db, t);
        ExecCommitted(db, QStringLiteral("insert into %1 (%1_ID, %1_QTY, %1_PRICE, %1_NOTE) with recursive N (I) as "
                                         "(select 1 from RDB$DATABASE union all select I + 1 from N where I < %2) "
                                         "select I, I, I * 1.5, 'строка ' || I from N")
                                .arg(t)
                                .arg(Rows));
        if (t.startsWith(QLatin1String("HON"))) {
            const qint64 id = ObjList().GetObjByTable(t)->Id();
            db.StartTransaction();
            db.ExecSQL(QStringLiteral("update OBJ set OBJ_HIST = 1 where OBJ_ID = %d"), {id}, 1);
            THistTrigger::Create(db, id);
            db.CommitTransaction();
        }
    }
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());

    double on = 0, off = 0;
    for (int r = 1; r <= Rounds; ++r) {
        on = std::max(on, Posts(db, QStringLiteral("HON%1").arg(r), posts));
        off = std::max(off, Posts(db, QStringLiteral("HOFF%1").arg(r), posts));
    }
    const qint64 written = db.SelVals(QStringLiteral("count(*)"), QStringLiteral("HIST"), {}, {}).toInt();
    if (written < qint64(posts) * 2)
        RaiseErr(QStringLiteral("bench_history: the history was not written."));
    std::printf("%d record posts (load, two fields, Post) in one transaction, best of %d rounds:\n", posts, Rounds);
    std::printf("  history on    %8.0f posts/s\n", on);
    std::printf("  history off   %8.0f posts/s\n", off);
    std::printf("ratio history_vs_off_throughput %.3f goal 0.7\n", on / off);
    db.Clear();
    SetDB(nullptr);
}

void Opening()
{
    const int histRows = EnvInt("NX_BENCH_HISTORY_ROWS", 10000000);
    const QString path = BenchData(QStringLiteral("history.fdb"), QStringLiteral("BenchHistory"),
                                   QString::number(histRows), [&](TDB &db) {
        // Ten changes of the note per row key, a minute apart, over as many keys as it takes.
        ExecCommitted(db, QStringLiteral("execute block as\r\n"
                                         "declare variable I integer = 0;\r\n"
                                         "declare variable O integer;\r\n"
                                         "declare variable F integer;\r\n"
                                         "begin\r\n"
                                         "  select OBJ_ID from OBJ where OBJ_TABLE = 'ORD' into O;\r\n"
                                         "  select F.FLD_ID from FLD F where F.OBJ_ID = :O and F.FLD_FIELD = 'ORD_NOTE' into F;\r\n"
                                         "  while (I < %1) do\r\n"
                                         "  begin\r\n"
                                         "    insert into HIST (HIST_ID, HIST_MOMENT, HIST_USER, OBJ_ID, HIST_ROW, FLD_ID, "
                                         "HIST_KIND, HIST_OLD, HIST_NEW)\r\n"
                                         "    values (gen_id(HIST_ID, 1), dateadd(:I minute to timestamp '2024-01-01 00:00'), "
                                         "'admin', :O, 1 + mod(:I, %2), :F, 'U', 'было ' || :I, 'стало ' || :I);\r\n"
                                         "    I = I + 1;\r\n"
                                         "  end\r\n"
                                         "end")
                                  .arg(histRows)
                                  .arg(std::max(1, histRows / 10)));
    });
    TDB db;
    OpenBenchDb(db, path);
    db.SetCatalog(std::make_unique<TObjList>(db));
    SignInAdmin(db);
    db.Load();
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());
    TObj *orders = ObjList().GetObjByTable(QStringLiteral("ORD"));

    std::vector<double> opened, bare;
    qint64 shown = 0, read = 0;
    for (int i = 0; i < Openings; ++i) {
        const qint64 row = 1 + i % 4;
        opened.push_back(TimeMs([&] {
            THistory h(orders);
            shown += h.Changes(row).size();
        }));
        bare.push_back(TimeMs([&] {
            auto q = db.CreateIBSQLS();
            q->setSQL(QStringLiteral("select HIST_ID, HIST_ROW, HIST_MOMENT, HIST_USER, FLD_ID, HIST_KIND, HIST_OLD, "
                                     "HIST_NEW from HIST where OBJ_ID = :OBJ_ID and HIST_ROW = :ROW "
                                     "order by HIST_MOMENT desc, HIST_ID desc"));
            q->setParam(QStringLiteral("OBJ_ID"), orders->Id());
            q->setParam(QStringLiteral("ROW"), row);
            for (q->execQuery(); !q->eof(); q->next())
                ++read;
            q->close();
        }));
    }
    if (shown != read)
        RaiseErr(QStringLiteral("bench_history: the history shows %1 changes where the select reads %2.")
                     .arg(shown)
                     .arg(read));
    std::printf("opening a record's history among %d history rows (%lld changes each), median of %d:\n", histRows,
                static_cast<long long>(read / Openings), Openings);
    std::printf("  THistory::Changes   %8.3f ms\n", Median(opened));
    std::printf("  bare indexed select %8.3f ms\n", Median(bare));
    std::printf("ratio history_open_vs_bare %.3f goal 1.5\n", Median(opened) / Median(bare));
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
