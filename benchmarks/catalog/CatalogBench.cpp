// Loading the in-memory catalog next to the bare cost of its seven queries, and the cost of lookups as the catalog
// grows.
//
// A generated catalog (1,000 objects, 20,000 fields, 3,000 links, 2,000 formula nodes with 500 path rows, 2,000
// template entries with 1,000 path rows, on top of the catalog tables' own description) is loaded with
// TObjList::Load. The bare cost runs the same seven queries through the Firebird layer in the same process on the
// same read transaction and reads every column of every row into a value, which any consumer of the rows must do.
// Both are measured warm (the database pages cached) as the median of several runs; Load starts from an empty
// list, as at login.
//
// Lookups by id and by table name are timed on a catalog of 100 objects and on one of 1,000; constant time shows
// as a growth ratio near 1.

#include "benchmarks/support/BenchMain.h"
#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/CatalogFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 7;

struct Sizes
{
    int objects;
    int fieldsPerObject; // including the key and the link fields
    int linksPerObject;
    int formulas;        // four nodes each, one of them reached through a link
};

// Fills the fixture with a catalog of the given size; returns the keys of objects and fields for lookups.
void Generate(CatalogFixture &f, const Sizes &sz, std::vector<qint64> &objIds, std::vector<qint64> &fldIds,
              QStringList &tables)
{
    std::mt19937 rng(42);
    const QStringList kinds{QStringLiteral("Str"), QStringLiteral("Integ"), QStringLiteral("Num182"),
                            QStringLiteral("Date"), QStringLiteral("Bool"), QStringLiteral("Num184")};
    struct ObjInfo { qint64 id; qint64 name; std::vector<qint64> links; std::vector<qint64> nums; };
    std::vector<ObjInfo> objs;
    for (int i = 0; i < sz.objects; ++i) {
        // Names in an order other than the keys', so that the list order is the query's.
        const QString table = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("Объект %1").arg((i * 7919) % sz.objects, 4, 10, QLatin1Char('0'));
        ObjInfo o{f.AddObj(table, name), 0, {}, {}};
        objIds.push_back(o.id);
        tables << table;
        fldIds.push_back(f.AddFld(o.id, table + QStringLiteral("_ID"), QStringLiteral("PK")));
        objs.push_back(o);
    }
    for (int i = 0; i < sz.objects; ++i) {
        ObjInfo &o = objs[size_t(i)];
        const QString table = tables[i];
        for (int k = 0; k < sz.linksPerObject; ++k) {
            const ObjInfo &parent = objs[size_t(std::uniform_int_distribution<int>(0, sz.objects - 1)(rng))];
            const qint64 fk = f.AddFld(o.id, table + QStringLiteral("_L%1").arg(k), QStringLiteral("FK"),
                                       QStringLiteral("Ссылка %1").arg(k));
            f.AddDep(parent.id, fk, k % 2 ? QStringLiteral("Cascade") : QStringLiteral("NoAction"));
            o.links.push_back(fk);
            fldIds.push_back(fk);
        }
        for (int k = 1 + sz.linksPerObject; k < sz.fieldsPerObject; ++k) {
            const QString kind = kinds[k % kinds.size()];
            const qint64 id = f.AddFld(o.id, table + QStringLiteral("_F%1").arg(k), kind,
                                       QStringLiteral("Поле %1").arg(k), k == 1 + sz.linksPerObject ? QStringLiteral("Name") : QString(),
                                       kind == QLatin1String("Num182"));
            if (k == 1 + sz.linksPerObject)
                o.name = id;
            if (kind == QLatin1String("Num182"))
                o.nums.push_back(id);
            fldIds.push_back(id);
        }
    }
    // Formulas: field + (linked object's name field) + 1.5, on the number fields of the objects in turn.
    int made = 0;
    for (size_t round = 0; made < sz.formulas; ++round) {
        for (int i = 0; i < sz.objects && made < sz.formulas; ++i) {
            const ObjInfo &o = objs[size_t(i)];
            if (round >= o.nums.size())
                continue;
            const qint64 fld = o.nums[round];
            f.AddFrmlIt(fld, 1, 8, QStringLiteral("Add"), Variant::null(), {}, {});
            f.AddFrmlIt(fld, 2, 3, {}, o.nums[(round + 1) % o.nums.size()], {}, {});
            const qint64 viaLink = f.AddFrmlIt(fld, 4, 5, {}, o.name, {}, {}, true);
            f.AddFrmlItPt(viaLink, o.links.front());
            f.AddFrmlIt(fld, 6, 7, {}, Variant::null(), QStringLiteral("Num182"), "1.5");
            ++made;
        }
    }
    // Templates: the object's name and the name of the row its first link points to.
    for (const ObjInfo &o : objs) {
        f.AddObjValue(o.id, o.name);
        const qint64 v = f.AddObjValue(o.id, o.name, true);
        f.AddObjValPt(v, o.links.front());
    }
    f.Commit();
}

// The seven queries of the load, each run and fetched with every column read.
double BareMs(TDB &db)
{
    static const char *queries[] = {
        "select * from OBJ order by OBJ_NAME",
        "select * from FLD",
        "select D.*\r\nfrom DEP D",
        "select * from FRMLIT order by FLD_ID, FRMLIT_LFT",
        "select FRMLIT_ID, FLD_ID from FRMLITPT order by FRMLIT_ID, FRMLITPT_ID",
        "select * from OBJVALUE\r\norder by OBJ_ID, OBJVALUE_ID",
        "select * from OBJVALPT order by OBJVALUE_ID, OBJVALPT_ID",
    };
    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    QElapsedTimer t;
    t.start();
    qint64 sink = 0;
    for (const char *sql : queries) {
        q->setSQL(QString::fromLatin1(sql));
        for (q->execQuery(); !q->eof(); q->next()) {
            const int n = q->fieldCount();
            for (int i = 0; i < n; ++i)
                sink += int(q->field(i).kind());
        }
        q->close();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (sink == 42)
        std::printf(" ");
    return ms;
}

double LoadMs(TDB &db)
{
    db.Clear();
    QElapsedTimer t;
    t.start();
    db.Load();
    return double(t.nsecsElapsed()) / 1e6;
}

// Average nanoseconds of one lookup by object id, field id and table name, over many random keys.
double LookupNs(TObjList &list, const std::vector<qint64> &objIds, const std::vector<qint64> &fldIds,
                const QStringList &tables)
{
    std::mt19937 rng(7);
    constexpr int N = 200000;
    std::vector<int> oi(N), fi(N);
    for (int i = 0; i < N; ++i) {
        oi[size_t(i)] = std::uniform_int_distribution<int>(0, int(objIds.size()) - 1)(rng);
        fi[size_t(i)] = std::uniform_int_distribution<int>(0, int(fldIds.size()) - 1)(rng);
    }
    QElapsedTimer t;
    t.start();
    qint64 sink = 0;
    for (int i = 0; i < N; ++i) {
        sink += qint64(reinterpret_cast<quintptr>(list.GetObjById(objIds[size_t(oi[size_t(i)])])));
        sink += qint64(reinterpret_cast<quintptr>(list.GetFldById(fldIds[size_t(fi[size_t(i)])])));
        sink += qint64(reinterpret_cast<quintptr>(list.GetObjByTable(tables[oi[size_t(i)]])));
    }
    const double ns = double(t.nsecsElapsed()) / (3.0 * N);
    if (sink == 42)
        std::printf(" ");
    return ns;
}

struct Measured
{
    double loadMs = 0, bareMs = 0, lookupNs = 0;
    int objects = 0, fields = 0, links = 0, nodes = 0;
};

Measured Run(const Sizes &sz, bool timeLoad)
{
    CatalogFixture f;
    std::vector<qint64> objIds, fldIds;
    QStringList tables;
    Generate(f, sz, objIds, fldIds, tables);

    TDB db;
    db.SetDatabaseName(f.path());
    db.Connect();
    SetDB(&db);
    db.SetCatalog(std::make_unique<TObjList>(db));
    TObjList &list = ObjList(db);

    Measured m;
    // Warm-up: the database pages, the code tables and the allocator.
    BareMs(db);
    LoadMs(db);
    if (timeLoad) {
        std::vector<double> load, bare;
        for (int i = 0; i < Runs; ++i) {
            bare.push_back(BareMs(db));
            load.push_back(LoadMs(db));
        }
        m.loadMs = Median(load);
        m.bareMs = Median(bare);
    }
    m.lookupNs = LookupNs(list, objIds, fldIds, tables);
    m.objects = list.Count();
    for (const TObj *o : list) {
        m.fields += o->FldList.Count();
        m.links += o->ChildList.Count();
    }
    FbStatement q(db.Database(), &db.ReadTr());
    q.setSQL(QStringLiteral("select count(*) from FRMLIT"));
    q.execQuery();
    m.nodes = int(q.field(0).toInt());
    q.close();
    db.Clear();
    SetDB(nullptr);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_catalog", [] {
        const Measured big = Run({1000, 20, 3, 500}, true);
        std::printf("catalog: %d objects, %d fields, %d links, %d formula nodes (with the catalog's own tables)\n",
                    big.objects, big.fields, big.links, big.nodes);
        std::printf("Load %.1f ms; the seven queries fetched bare %.1f ms\n", big.loadMs, big.bareMs);
        std::printf("ratio catalog_load_vs_bare_queries %.3f goal 1.5\n", big.loadMs / big.bareMs);

        const Measured small = Run({100, 20, 3, 50}, false);
        std::printf("lookup by id or table: %.0f ns with %d objects, %.0f ns with %d objects\n", small.lookupNs,
                    small.objects, big.lookupNs, big.objects);
        std::printf("ratio catalog_lookup_growth_10x %.3f goal 2\n", big.lookupNs / small.lookupNs);
    });
}
