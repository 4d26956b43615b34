// Posting new child rows through records next to the same inserts through a bare prepared statement, and the cost of
// a sum trigger on the parent.
//
// A copy of the shipped database gets a parent object HEAD (1,000 rows, a total) and three child objects of the same
// shape (a mandatory link to HEAD, a quantity, a price, a sum, a note), made through the catalog as the configurator
// makes them. Each run inserts 100,000 child rows, spread over the parents, in one transaction:
// - records: one TRec reused for every row (defaults with the parent's key, three value writes, the sum computed by
//   its formula quantity x price, Post), so one prepared insert serves every row;
// - bare: one prepared insert with the key from the sequence and the same five values, computed in the loop;
// - bare with the sum trigger: the same into the third child object, whose sum feeds HEAD's total.
// Three rounds, interleaved, each into fresh tables; each figure is the best round's rows per second (wall clock),
// with the process's processor time per row beside it (the engine runs in this process), the database embedded on
// the local disk.

#include "benchmarks/support/BenchMain.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

constexpr int Rows = 100000;
constexpr int Parents = 1000;
constexpr int Rounds = 3;

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Rows per second and processor microseconds per row of one run.
struct Figure
{
    double rate = 0;
    double cpuUs = 0;
};

// Times the rows inserted by AInsertRows, from the start of their transaction to its commit.
template<class F>
Figure Timed(TDB &db, F &&AInsertRows)
{
    QElapsedTimer t;
    const double cpu = CpuSeconds();
    t.start();
    db.StartTransaction();
    AInsertRows();
    db.CommitTransaction();
    return {Rows / (double(t.nsecsElapsed()) / 1e9), (CpuSeconds() - cpu) * 1e6 / Rows};
}

void MakeChild(TestConfigurator &c, const QString &table)
{
    c.AddObj(table, table);
    c.AddLink(table, QStringLiteral("HEAD_ID"), QStringLiteral("HEAD"), true, QStringLiteral("Документ"));
    c.AddFld(table, table + QStringLiteral("_QTY"), ftInteg, QStringLiteral("Количество"));
    c.AddFld(table, table + QStringLiteral("_PRICE"), ftNum182, QStringLiteral("Цена"));
    c.AddFld(table, table + QStringLiteral("_SUM"), ftNum182, QStringLiteral("Сумма"));
    c.AddFld(table, table + QStringLiteral("_NOTE"), ftStr, QStringLiteral("Примечание"), false, 50);
}

// Rights to add to an object, for the signed-in user.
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

QString Note(int i)
{
    return QStringLiteral("строка %1").arg(i);
}

Figure Bare(TDB &db, const QString &table)
{
    auto q = db.CreateIBSQLC();
    q->setSQL(QStringLiteral("insert into %1 (%1_ID, HEAD_ID, %1_QTY, %1_PRICE, %1_SUM, %1_NOTE) values "
                             "(gen_id(%1_ID, 1), :HEAD_ID, :QTY, :PRICE, :SUM, :NOTE)")
                  .arg(table));
    return Timed(db, [&] {
        for (int i = 0; i < Rows; ++i) {
            const qint64 qty = 1 + i % 7;
            const qint64 price = 1000 + i % 5000; // hundredths
            q->setParam(QStringLiteral("HEAD_ID"), qint64(1 + i % Parents));
            q->setParam(QStringLiteral("QTY"), qty);
            q->setParam(QStringLiteral("PRICE"), Variant::fromScaled(price, 2));
            q->setParam(QStringLiteral("SUM"), Variant::fromScaled(qty * price, 2));
            q->setParam(QStringLiteral("NOTE"), Note(i));
            q->execQuery();
        }
    });
}

Figure Records(TDB &db, const QString &table)
{
    TObj *obj = ObjList().GetObjByTable(table);
    TFld *qty = obj->GetFldByField(table + QStringLiteral("_QTY"));
    TFld *price = obj->GetFldByField(table + QStringLiteral("_PRICE"));
    TFld *sum = obj->GetFldByField(table + QStringLiteral("_SUM"));
    TFld *note = obj->GetFldByField(table + QStringLiteral("_NOTE"));
    // Сумма = Количество * Цена
    auto root = std::make_unique<TFrmlIt>(ObjList());
    root->SetFunc(ffMul);
    for (TFld *f : {qty, price}) {
        auto op = std::make_unique<TFrmlIt>(ObjList());
        op->SetFldValue(f);
        root->FrmlItList.Add(std::move(op));
    }
    sum->Frml.SetRootFrmlIt(std::move(root));
    sum->SetHasFrml(true);
    TDep *link = obj->ParentList.GetByFld(obj->GetFldByField(QStringLiteral("HEAD_ID")));

    TRec rec;
    rec.SetObj(obj);
    TRecItem *qtyItem = rec.RecItemByFld(qty), *priceItem = rec.RecItemByFld(price), *noteItem = rec.RecItemByFld(note);
    const Figure figure = Timed(db, [&] {
        for (int i = 0; i < Rows; ++i) {
            rec.SetDefaultValues(link, qint64(1 + i % Parents));
            qtyItem->SetValue(qint64(1 + i % 7));
            priceItem->SetValue(Variant::fromScaled(1000 + i % 5000, 2));
            noteItem->SetValue(Note(i));
            rec.Post();
        }
    });
    // The records computed what the bare loop computes.
    if (db.SelVals(QStringLiteral("count(*)"), table, {table + QStringLiteral("_SUM")}, {Variant::fromScaled(6 * 1005, 2)})
            .toInt() == 0)
        RaiseErr(QStringLiteral("bench_records: the records' sums are wrong."));
    return figure;
}

void Run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.fdb"));
    CreateV20Database(path);
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(path);
    db.Connect();
    SetDB(&db);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.CurrentUserId = db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                  {QStringLiteral("admin")})
                           .toInt();

    TestConfigurator c(db);
    c.AddObj(QStringLiteral("HEAD"), QStringLiteral("Документ"));
    c.AddFld(QStringLiteral("HEAD"), QStringLiteral("HEAD_TOTAL"), ftNum182, QStringLiteral("Итого"));
    QStringList tables;
    for (int r = 1; r <= Rounds; ++r)
        for (const char *t : {"LINEA", "LINEB", "LINEC"})
            tables << QString::fromLatin1(t) + QString::number(r);
    for (const QString &t : std::as_const(tables))
        MakeChild(c, t);
    db.Load();
    for (const QString &t : std::as_const(tables))
        Grant(db, t);
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("insert into HEAD (HEAD_ID) with recursive N (I) as (select 1 from RDB$DATABASE union "
                              "all select I + 1 from N where I < %d) select I from N"),
               {Parents});
    // The third child object of every round feeds HEAD's total.
    TFld *total = ObjList().GetObjByTable(QStringLiteral("HEAD"))->GetFldByField(QStringLiteral("HEAD_TOTAL"));
    for (int r = 1; r <= Rounds; ++r) {
        TObj *linec = ObjList().GetObjByTable(QStringLiteral("LINEC%1").arg(r));
        db.CreateTrigger(ttAddSum, linec->ParentList.GetByFld(linec->GetFldByField(QStringLiteral("HEAD_ID"))), total,
                         linec->GetFldByField(QStringLiteral("LINEC%1_SUM").arg(r)), nullptr, 0, false);
    }
    db.CommitTransaction();

    Figure bare, records, triggered;
    auto best = [](Figure &ABest, const Figure &AFigure) {
        if (AFigure.rate > ABest.rate)
            ABest = AFigure;
    };
    for (int r = 1; r <= Rounds; ++r) {
        best(bare, Bare(db, QStringLiteral("LINEA%1").arg(r)));
        best(records, Records(db, QStringLiteral("LINEB%1").arg(r)));
        best(triggered, Bare(db, QStringLiteral("LINEC%1").arg(r)));
    }
    std::printf("%d new child rows in one transaction, best of %d rounds:\n", Rows, Rounds);
    std::printf("  through TRec (one prepared insert reused)    %8.0f rows/s  %5.1f us cpu/row\n", records.rate,
                records.cpuUs);
    std::printf("  bare prepared insert                         %8.0f rows/s  %5.1f us cpu/row\n", bare.rate,
                bare.cpuUs);
    std::printf("  bare prepared insert, sum trigger on parent  %8.0f rows/s  %5.1f us cpu/row\n", triggered.rate,
                triggered.cpuUs);
    std::printf("ratio records_vs_bare_insert %.3f goal 0.333\n", records.rate / bare.rate);
    // The same in processor time, which the disk's other work does not blur.
    std::printf("ratio records_vs_bare_insert_cpu %.3f goal 0.333\n", bare.cpuUs / records.cpuUs);
    std::printf("the sum trigger takes the bare insert to %.3f of its throughput (%.1f times the time per row)\n",
                triggered.rate / bare.rate, bare.rate / triggered.rate);
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_records", Run);
}
