// Exporting 1,000,000 rows to a file next to the bare select and fetch of the same columns written with plain
// buffered writes.
//
// SalesData: SALE rows with the customer's name through the link, a date, a sum and a note. Each round:
// - export: TExport::RunQuery over the statement the table panel builds for a view of these four columns (access
//   joins, sorting by the key), values in the text the import reads back, UTF-8;
// - bare: the same select text through FbStatement, each value's plain text (QString) joined by TAB and written
//   through a 64 KB buffer.
// Three rounds, interleaved; each figure is the median round (wall clock). The heap in use is sampled while the
// export runs (every 50 ms): its peak growth against the file's size shows that the rows are not held.

#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "benchmarks/support/SalesData.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/DB.h"
#include "client/engine/Export.h"
#include "client/engine/SQL.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rounds = 3;

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void Run()
{
    TDB db;
    SalesData::Open(db);
    TObj *sale = ObjList().GetObjByTable(QStringLiteral("SALE"));
    TObj *cust = ObjList().GetObjByTable(QStringLiteral("CUST"));

    TTblTree view;
    view.Root = std::make_unique<TTblIt>(ObjList());
    view.Root->AddChild(sale->GetFldByField(QStringLiteral("SALE_DATE")))->SetPos(0);
    TTblIt *link = view.Root->AddChild(sale->GetFldByField(QStringLiteral("CUST_ID")));
    link->AddChild(cust->GetFldByField(QStringLiteral("CUST_NAME")))->SetPos(1);
    view.Root->AddChild(sale->GetFldByField(QStringLiteral("SALE_SUM")))->SetPos(2);
    view.Root->AddChild(sale->GetFldByField(QStringLiteral("SALE_NOTE")))->SetPos(3);
    TSQL sql;
    sql.SetObj(sale);
    sql.AddTbl(sale->PKFld, view);
    sql.AddHideFltrs();
    const QString text = sql.GetSelectSQL(true, false);
    const QList<TExportColumn> columns = TExport::ViewExportColumns(view, false);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.txt")), bareFile = dir.filePath(QStringLiteral("bare.txt"));
    std::vector<double> exported, bare;
    size_t peak = 0;
    qint64 size = 0;
    for (int r = 0; r < Rounds; ++r) {
        exported.push_back(TimeMs([&] {
            auto q = db.CreateIBSQLS();
            q->setSQL(text);
            sql.SetFltrParams(*q);
            TExport e;
            const size_t before = HeapInUse();
            e.ProgressInterval = 50;
            e.OnProgress = [&](int) { peak = std::max(peak, HeapInUse() - std::min(before, HeapInUse())); };
            e.Open(file, TExportEncoding::Utf8);
            e.RunQuery(*q, columns);
            if (e.Count() != SalesData::Sales)
                RaiseErrFmt(QStringLiteral("bench_export: %d rows"), {e.Count()});
        }));
        size = QFile(file).size();
        bare.push_back(TimeMs([&] {
            auto q = db.CreateIBSQLS();
            q->setSQL(text);
            sql.SetFltrParams(*q);
            QFile f(bareFile);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                RaiseErr(QStringLiteral("bench_export: cannot write"));
            QByteArray buf;
            QString line;
            for (q->execQuery(); !q->eof(); q->next()) {
                line.clear();
                for (int i = 0; i < columns.size(); ++i) {
                    if (i)
                        line += QLatin1Char('\t');
                    line += q->field(columns[i].Index).toString();
                }
                buf += line.toUtf8();
                buf += "\r\n";
                if (buf.size() > (1 << 16)) {
                    f.write(buf);
                    buf.clear();
                }
            }
            f.write(buf);
        }));
    }
    const double exp = Median(exported), b = Median(bare);
    std::printf("%d rows (%.1f MB file), median of %d rounds:\n", SalesData::Sales, double(size) / 1e6, Rounds);
    std::printf("  export (TExport, the table panel's select)   %8.0f ms  %9.0f rows/s\n", exp,
                SalesData::Sales / (exp / 1000));
    std::printf("  bare select, fetch and buffered writes      %8.0f ms  %9.0f rows/s\n", b,
                SalesData::Sales / (b / 1000));
    std::printf("  heap in use during the export grew at most by %.2f MB\n", double(peak) / 1e6);
    std::printf("ratio export %.3f goal 1.5\n", exp / b);
    std::printf("ratio export_heap_vs_file %.3f goal 0.05\n", double(peak) / double(size));
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_export", Run);
}
