// A pivot report over 1,000,000 rows next to Firebird's own "group by" of the same grouping.
//
// SalesData: SALE rows with a mandatory link to one of 1,000 customers, a date over three years and a sum. The
// report: rows the customer's name through the link (keyed by the customer, about 1,000 rows), columns the sale
// date grouped by month (36 columns), data the sum. Each round:
// - report: TPivot::Build, i.e. the generated select (access joins included), one pass over the rows finding cells
//   through hash maps, the periods sorted and filled in, totals, rows sorted by their totals;
// - group by: "select customer key, name, month start, sum(...) group by ..." through FbStatement, every row
//   fetched.
// Three rounds, interleaved; each figure is the median round (wall clock).

#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "benchmarks/support/SalesData.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Pivot.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int Rounds = 3;

void Run()
{
    TDB db;
    SalesData::Open(db);
    TObj *sale = ObjList().GetObjByTable(QStringLiteral("SALE"));
    TObj *cust = ObjList().GetObjByTable(QStringLiteral("CUST"));

    TPivot p;
    p.Obj = sale;
    TFldList path;
    path.Add(sale->GetFldByField(QStringLiteral("CUST_ID")));
    p.Row.Set(cust->GetFldByField(QStringLiteral("CUST_NAME")), path);
    p.Col.Set(sale->GetFldByField(QStringLiteral("SALE_DATE")), TFldList());
    p.Dat.Set(sale->GetFldByField(QStringLiteral("SALE_SUM")), TFldList());

    const QString groupBy = QStringLiteral(
        "select T1.CUST_ID, T1.CUST_NAME, dateadd(1 - extract(day from T0.SALE_DATE) day to T0.SALE_DATE), "
        "sum(T0.SALE_SUM)\r\n"
        "from SALE T0\r\n"
        "join CUST T1 on T1.CUST_ID = T0.CUST_ID\r\n"
        "where T0.SALE_SUM is not null and T0.SALE_SUM <> 0\r\n"
        "group by 1, 2, 3");

    std::vector<double> report, grouped;
    int groups = 0;
    for (int r = 0; r < Rounds; ++r) {
        report.push_back(TimeMs([&] { p.Build(); }));
        grouped.push_back(TimeMs([&] {
            auto q = db.CreateIBSQLS();
            q->setSQL(groupBy);
            groups = 0;
            double check = 0;
            for (q->execQuery(); !q->eof(); q->next(), ++groups)
                check += q->field(3).toDouble();
            if (check <= 0)
                RaiseErr(QStringLiteral("bench_pivot: empty group by"));
        }));
    }
    if (p.RowCount() != SalesData::Customers + 1 || p.ColCount() != 36 + 1)
        RaiseErrFmt(QStringLiteral("bench_pivot: %d x %d matrix"), {p.RowCount(), p.ColCount()});
    const double rep = Median(report), grp = Median(grouped);
    std::printf("%d rows, %d customers x 36 months (%d groups), median of %d rounds:\n", SalesData::Sales,
                SalesData::Customers, groups, Rounds);
    std::printf("  pivot report (select, aggregation, matrix)  %8.0f ms  (%.0f rows/s)\n", rep,
                SalesData::Sales / (rep / 1000));
    std::printf("  Firebird group by, fetched                  %8.0f ms\n", grp);
    std::printf("ratio pivot %.3f goal 1.5\n", rep / grp);
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_pivot", Run);
}
