// Importing a tab-separated file of 100,000 lines next to the bare prepared insert of the same rows.
//
// A copy of the shipped database gets a parent object GRP (1,000 rows named "Группа N", the name as its value
// template) and, per round, two child objects of the same shape: a mandatory link to GRP, a quantity, a price, a sum
// computed by the formula quantity x price, and a note. Each round:
// - import: TImport of the file (the group given by name, as an exported file gives it back, looked up through the
//   value template; quantity, price and note; the sum by the record's formula) into one child object: one record, one
//   transaction, the file read through its 16 KB buffer;
// - bare: one prepared insert with the key from the sequence and the same five values computed in the loop, into
//   the other, in one transaction.
// Two rounds, interleaved; each figure is the best round's rows per second (wall clock). The heap in use is sampled
// while the import runs (every 50 ms): its peak growth shows that the file is not held in memory.

#include "benchmarks/support/BenchDb.h"
#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Import.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rows = 100000;
constexpr int Groups = 1000;
constexpr int Rounds = 2;

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

qint64 Qty(int i)
{
    return 1 + i % 7;
}

qint64 Price(int i) // hundredths
{
    return 1000 + i % 5000;
}

QString Note(int i)
{
    return QStringLiteral("строка %1").arg(i);
}

void MakeChild(TestConfigurator &c, const QString &table)
{
    c.AddObj(table, table);
    c.AddLink(table, QStringLiteral("GRP_ID"), QStringLiteral("GRP"), true, QStringLiteral("Группа"));
    c.AddFld(table, table + QStringLiteral("_QTY"), ftInteg, QStringLiteral("Количество"));
    c.AddFld(table, table + QStringLiteral("_PRICE"), ftNum182, QStringLiteral("Цена"));
    c.AddFld(table, table + QStringLiteral("_SUM"), ftNum182, QStringLiteral("Сумма"));
    c.AddFld(table, table + QStringLiteral("_NOTE"), ftStr, QStringLiteral("Примечание"), false, 50);
}

// Сумма = Количество * Цена, as the configurator would store it.
void SetSumFormula(const QString &table)
{
    TObj *obj = ObjList().GetObjByTable(table);
    auto root = std::make_unique<TFrmlIt>(ObjList());
    root->SetFunc(ffMul);
    for (const QString &f : {table + QStringLiteral("_QTY"), table + QStringLiteral("_PRICE")}) {
        auto op = std::make_unique<TFrmlIt>(ObjList());
        op->SetFldValue(obj->GetFldByField(f));
        root->FrmlItList.Add(std::move(op));
    }
    TFld *sum = obj->GetFldByField(table + QStringLiteral("_SUM"));
    sum->Frml.SetRootFrmlIt(std::move(root));
    sum->SetHasFrml(true);
}

void Grant(TDB &db, const QString &table)
{
    db.StartTransaction();
    const Variant full = db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                    {QStringLiteral("Full")});
    db.InsRow(QStringLiteral("UOA"),
              {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
               QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_ADD"), QStringLiteral("UOA_IMPORT")},
              {db.CurrentUserId, ObjList().GetObjByTable(table)->Id(), full, full, 1, 1});
    db.CommitTransaction();
}

// The file an export of such rows gives: the group by its text, the numbers in the user's format.
qint64 WriteFile(TDB &db, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        RaiseErrFmt(QStringLiteral("bench_import: cannot write %s"), {path});
    QByteArray chunk = QStringLiteral("Группа\tКоличество\tЦена\tПримечание\r\n").toUtf8();
    for (int i = 0; i < Rows; ++i) {
        chunk += (QStringLiteral("Группа %1\t").arg(1 + i % Groups) + QString::number(Qty(i)) + QLatin1Char('\t') +
                  db.VarToStrByFldType(Variant::fromScaled(Price(i), 2), ftNum182, false) + QLatin1Char('\t') +
                  Note(i) + QStringLiteral("\r\n"))
                     .toUtf8();
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return f.size();
}

struct Figure
{
    double rate = 0;
    size_t peakHeap = 0;
};

Figure Bare(TDB &db, const QString &table)
{
    auto q = db.CreateIBSQLC();
    q->setSQL(QStringLiteral("insert into %1 (%1_ID, GRP_ID, %1_QTY, %1_PRICE, %1_SUM, %1_NOTE) values "
                             "(gen_id(%1_ID, 1), :GRP_ID, :QTY, :PRICE, :SUM, :NOTE)")
                  .arg(table));
    const double ms = TimeMs([&] {
        db.StartTransaction();
        for (int i = 0; i < Rows; ++i) {
            q->setParam(QStringLiteral("GRP_ID"), qint64(1 + i % Groups));
            q->setParam(QStringLiteral("QTY"), Qty(i));
            q->setParam(QStringLiteral("PRICE"), Variant::fromScaled(Price(i), 2));
            q->setParam(QStringLiteral("SUM"), Variant::fromScaled(Qty(i) * Price(i), 2));
            q->setParam(QStringLiteral("NOTE"), Note(i));
            q->execQuery();
        }
        db.CommitTransaction();
    });
    return {Rows / (ms / 1000), 0};
}

Figure Imported(TDB &db, const QString &table, const QString &file)
{
    TImport imp;
    imp.SetObj(ObjList().GetObjByTable(table));
    const size_t heapBefore = HeapInUse();
    size_t peak = heapBefore;
    imp.ProgressInterval = 50;
    imp.OnProgress = [&](int, int) { peak = std::max(peak, HeapInUse()); };
    int count = 0;
    const double ms = TimeMs([&] {
        imp.OpenFile(file);
        imp.LinkAll();
        count = imp.Run();
    });
    if (count != Rows)
        RaiseErrFmt(QStringLiteral("bench_import: %d rows imported"), {count});
    // The records computed what the bare loop computes.
    if (db.SelVals(QStringLiteral("count(*)"), table, {table + QStringLiteral("_SUM")},
                   {Variant::fromScaled(Qty(6) * Price(6), 2)})
            .toInt() == 0)
        RaiseErr(QStringLiteral("bench_import: the imported sums are wrong."));
    return {Rows / (ms / 1000), peak - heapBefore};
}

void Run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.fdb"));
    CreateV20Database(path);
    TDB db;
    OpenBenchDb(db, path);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.CurrentUserId = db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                  {QStringLiteral("admin")})
                           .toInt();

    TestConfigurator c(db);
    const qint64 grp = c.AddObj(QStringLiteral("GRP"), QStringLiteral("Группа"));
    const qint64 grpName = c.AddFld(QStringLiteral("GRP"), QStringLiteral("GRP_NAME"), ftStr, QStringLiteral("Название"));
    // The name is the group's text in grids and files.
    ExecCommitted(db, QStringLiteral("update OBJ set OBJ_TMPL = '%s' where OBJ_ID = %1").arg(grp));
    ExecCommitted(db, QStringLiteral("insert into OBJVALUE (OBJVALUE_ID, OBJ_ID, FLD_ID, OBJVALUE_HASPATH) values "
                                     "(gen_id(OBJVALUE_ID, 1), %1, %2, 0)")
                          .arg(grp)
                          .arg(grpName));
    ExecCommitted(db, QStringLiteral("insert into GRP (GRP_ID, GRP_NAME) with recursive N (I) as (select 1 from "
                                     "RDB$DATABASE union all select I + 1 from N where I < %1) select I, 'Группа ' || I "
                                     "from N")
                          .arg(Groups));
    QStringList tables;
    for (int r = 1; r <= Rounds; ++r)
        for (const char *t : {"BAREA", "IMPB"})
            tables << QString::fromLatin1(t) + QString::number(r);
    for (const QString &t : std::as_const(tables))
        MakeChild(c, t);
    db.Load();
    for (const QString &t : std::as_const(tables)) {
        Grant(db, t);
        SetSumFormula(t);
    }
    Grant(db, QStringLiteral("GRP"));
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());

    const QString file = dir.filePath(QStringLiteral("rows.txt"));
    const qint64 fileSize = WriteFile(db, file);

    Figure bare, imported;
    size_t peakHeap = 0;
    for (int r = 1; r <= Rounds; ++r) {
        const Figure b = Bare(db, QStringLiteral("BAREA%1").arg(r));
        const Figure i = Imported(db, QStringLiteral("IMPB%1").arg(r), file);
        bare.rate = std::max(bare.rate, b.rate);
        imported.rate = std::max(imported.rate, i.rate);
        peakHeap = std::max(peakHeap, i.peakHeap);
    }
    std::printf("%d lines (%.1f MB file) in one transaction, best of %d rounds:\n", Rows, double(fileSize) / 1e6,
                Rounds);
    std::printf("  import (links by name, formula, one record)   %8.0f rows/s\n", imported.rate);
    std::printf("  bare prepared insert                          %8.0f rows/s\n", bare.rate);
    std::printf("  heap in use during the import grew at most by %.2f MB\n", double(peakHeap) / 1e6);
    std::printf("ratio import %.3f goal 1.5\n", bare.rate / imported.rate);
    std::printf("ratio import_heap_vs_file %.3f goal 0.5\n", double(peakHeap) / double(fileSize));
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_import", Run);
}
