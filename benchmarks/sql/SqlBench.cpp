// The statement builder's select and count on a large object next to hand-written statements for the same rows.
//
// The object BIG holds 1,000,000 rows and has a mandatory link to CLIENT, one to GOODS, an optional one to GOODGRP
// and an owner field (a link to USR). The user who reads it has the detailed owner level: his own level on the rows
// of 5 of the 20 owners (UUA), the level of one of the 4 groups (UGA), and rows without owner readable; so the
// builder writes all four access joins. The view shows the number (indexed, the sort column), the name and the
// names of the three linked rows.
//
// Timed warm (pages cached), as the median of several runs, each from preparing the text to the rows read:
//   - the builder: binding (which reads the user's rights), the view's columns, the text, the parameters, and the
//     first 100 rows fetched with every column read; against the hand-written select of the same rows;
//   - the count form against a hand-written count.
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
#include "client/engine/SQL.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int RowCount = 1000000;
constexpr int Owners = 20;
constexpr int Groups = 4;
constexpr int Runs = 9;
constexpr int Fetch = 100;
// Bump when the data below changes, so that an older database is built again.
const QString DataVersion = QStringLiteral("1");

const QString CRLF = QStringLiteral("\r\n");

qint64 Insert(TDB &db, const QString &table, const QStringList &fields, const QList<Variant> &values)
{
    db.StartTransaction();
    const qint64 id = db.InsRow(table, fields, values, true);
    db.CommitTransaction();
    return id;
}

// BIG, its owners and groups, and its data, added to a fresh database.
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
    c.AddLink(QStringLiteral("BIG"), QStringLiteral("GOODGRP_ID"), QStringLiteral("GOODGRP"), false,
              QStringLiteral("Группа"));
    c.AddLink(QStringLiteral("BIG"), QStringLiteral("BIG_OWNER"), QStringLiteral("USR"), false,
              QStringLiteral("Владелец"), true);

    // Groups under the root, then the owners spread over them, then the reader.
    std::vector<qint64> groups;
    for (int g = 0; g < Groups; ++g)
        groups.push_back(Insert(db, QStringLiteral("USRGRP"),
                                {QStringLiteral("USRGRP_LFT"), QStringLiteral("USRGRP_RGT"),
                                 QStringLiteral("USRGRP_NAME")},
                                {2 + 2 * g, 3 + 2 * g, QStringLiteral("Группа %1").arg(g + 1)}));
    ExecCommitted(db, QStringLiteral("update USRGRP set USRGRP_RGT = %1 where USRGRP_LFT = 1").arg(2 + 2 * Groups));
    std::vector<qint64> owners;
    for (int u = 0; u < Owners; ++u)
        owners.push_back(Insert(db, QStringLiteral("USR"),
                                {QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN"), QStringLiteral("USRGRP_ID")},
                                {QStringLiteral("Владелец %1").arg(u + 1), QStringLiteral("owner%1").arg(u + 1),
                                 groups[size_t(u % Groups)]}));
    const qint64 reader = Insert(db, QStringLiteral("USR"),
                                 {QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN"), QStringLiteral("USRGRP_ID")},
                                 {QStringLiteral("Читатель"), QStringLiteral("reader"), groups[0]});
    const qint64 big = db.SelVals(QStringLiteral("OBJ_ID"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_TABLE")},
                                  {QStringLiteral("BIG")})
                           .toInt();
    const qint64 uoa = Insert(db, QStringLiteral("UOA"),
                              {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
                               QStringLiteral("OWNACC_ID")},
                              {reader, big, db.AccToCode(aReadTbl), db.AccToCode(aDetail)});
    for (int u = 0; u < 5; ++u)
        Insert(db, QStringLiteral("UUA"), {QStringLiteral("UOA_ID"), QStringLiteral("USR_ID"), QStringLiteral("ACC_ID")},
               {uoa, owners[size_t(u * 3 % Owners)], db.AccToCode(aReadCrd)});
    Insert(db, QStringLiteral("UGA"), {QStringLiteral("UOA_ID"), QStringLiteral("USRGRP_ID"), QStringLiteral("ACC_ID")},
           {uoa, groups[1], db.AccToCode(aFull)});

    // The rows: numbers a permutation of 0 .. n-1; every 10th row without owner, every 7th without group.
    ExecCommitted(db, QStringLiteral("execute block as\r\n"
                            "declare i integer = 0;\r\n"
                            "begin\r\n"
                            "  while (i < %1) do\r\n"
                            "  begin\r\n"
                            "    insert into BIG (BIG_ID, BIG_NUM, BIG_NAME, CLIENT_ID, GOODS_ID, GOODGRP_ID, BIG_OWNER)\r\n"
                            "    values (:i + 1, mod(:i * 7919, %1), 'Запись ' || :i, mod(:i, 3) + 1, mod(:i, 5) + 1,\r\n"
                            "      iif(mod(:i, 7) = 0, null, mod(:i, 5) + 1),\r\n"
                            "      iif(mod(:i, 10) = 0, null, %2 + mod(:i, %3)));\r\n"
                            "    i = i + 1;\r\n"
                            "  end\r\n"
                            "end")
                 .arg(RowCount)
                 .arg(owners.front())
                 .arg(Owners));
    ExecCommitted(db, QStringLiteral("alter sequence BIG_ID restart with %1").arg(RowCount));
    // The sort column needs its index: without it every first page sorts the whole table.
    ExecCommitted(db, QStringLiteral("create index IX_BIG_NUM on BIG (BIG_NUM)"));
}

// Executes the prepared text and reads every column of the first `rows` rows; returns how many were read.
int FetchRows(FbStatement &q, int rows)
{
    int n = 0;
    qint64 sink = 0;
    for (q.execQuery(); n < rows && !q.eof(); q.next(), ++n)
        for (int i = 0; i < q.fieldCount(); ++i)
            sink += int(q.field(i).kind());
    q.close();
    if (sink == 42)
        std::printf(" ");
    return n;
}

// The select as one would write it by hand for a first page from Firebird 3: the linked rows by outer joins (the
// mandatory links are not-null with foreign keys, so nothing changes), so that the rows are read in the order of the
// index on BIG_NUM, and the rights as in the builder's access joins.
QString HandSelect()
{
    return QStringList{
        QStringLiteral("select B.BIG_OWNER, UG.ACC_ID, UU.ACC_ID, B.BIG_ID, B.BIG_NUM, B.BIG_NAME, C.CLIENT_NAME,"),
        QStringLiteral("  G.GOODS_NAME, GG.GOODGRP_NAME"),
        QStringLiteral("from BIG B"),
        QStringLiteral("left join CLIENT C on C.CLIENT_ID = B.CLIENT_ID"),
        QStringLiteral("left join GOODS G on G.GOODS_ID = B.GOODS_ID"),
        QStringLiteral("left join GOODGRP GG on GG.GOODGRP_ID = B.GOODGRP_ID"),
        QStringLiteral("left join UOA A on A.USR_ID = :USR_ID and A.OBJ_ID = :OBJ_ID"),
        QStringLiteral("left join UUA UU on UU.UOA_ID = A.UOA_ID and UU.USR_ID = B.BIG_OWNER"),
        QStringLiteral("left join USR U on U.USR_ID = B.BIG_OWNER"),
        QStringLiteral("left join UGA UG on UG.UOA_ID = A.UOA_ID and UG.USRGRP_ID = U.USRGRP_ID"),
        QStringLiteral("where A.UOA_ID is not null"),
        QStringLiteral("  and (UU.UUA_ID is not null or UG.UGA_ID is not null or B.BIG_OWNER is null)"),
        QStringLiteral("order by B.BIG_NUM"),
    }.join(CRLF);
}

// The count as one would write it by hand: only the rights joins.
QString HandCount()
{
    return QStringList{
        QStringLiteral("select count(*)"),
        QStringLiteral("from BIG B"),
        QStringLiteral("join UOA A on A.USR_ID = :USR_ID and A.OBJ_ID = :OBJ_ID"),
        QStringLiteral("left join UUA UU on UU.UOA_ID = A.UOA_ID and UU.USR_ID = B.BIG_OWNER"),
        QStringLiteral("left join USR U on U.USR_ID = B.BIG_OWNER"),
        QStringLiteral("left join UGA UG on UG.UOA_ID = A.UOA_ID and UG.USRGRP_ID = U.USRGRP_ID"),
        QStringLiteral("where UU.UUA_ID is not null or UG.UGA_ID is not null or B.BIG_OWNER is null"),
    }.join(CRLF);
}

void Run(const QString &path)
{
    TDB db;
    OpenBenchDb(db, path);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
    db.CurrentUserId =
        db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")}, {QStringLiteral("reader")})
            .toInt();
    TObjList &catalog = ObjList(db);
    TObj *big = catalog.GetObjByTable(QStringLiteral("BIG"));
    auto fld = [&](const char *table, const char *field) {
        return catalog.GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field));
    };

    TTblTree view;
    view.Root = std::make_unique<TTblIt>(catalog);
    view.Root->AddChild(fld("BIG", "BIG_NUM"))->SetSortPos(0);
    view.Root->AddChild(fld("BIG", "BIG_NAME"));
    view.Root->AddChild(fld("BIG", "CLIENT_ID"))->AddChild(fld("CLIENT", "CLIENT_NAME"));
    view.Root->AddChild(fld("BIG", "GOODS_ID"))->AddChild(fld("GOODS", "GOODS_NAME"));
    view.Root->AddChild(fld("BIG", "GOODGRP_ID"))->AddChild(fld("GOODGRP", "GOODGRP_NAME"));

    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    int fetched = 0;
    qint64 builderCount = 0, handCount = 0;
    QString selectText, countText;
    auto builderSelect = [&] {
        TSQL sql;
        sql.SetObj(big);
        sql.AddTbl(big->PKFld, view);
        selectText = sql.GetSelectSQL(true, false);
        q->setSQL(selectText);
        sql.SetFltrParams(*q);
        fetched = FetchRows(*q, Fetch);
    };
    auto handSelect = [&] {
        q->setSQL(HandSelect());
        q->setParam(QStringLiteral("USR_ID"), db.CurrentUserId);
        q->setParam(QStringLiteral("OBJ_ID"), big->Id());
        fetched = FetchRows(*q, Fetch);
    };
    auto builderCountRun = [&] {
        TSQL sql;
        sql.SetObj(big);
        sql.AddTbl(big->PKFld, view);
        countText = sql.GetSelectSQL(false, true);
        q->setSQL(countText);
        sql.SetFltrParams(*q);
        q->execQuery();
        builderCount = q->field(0).toInt();
        q->close();
    };
    auto handCountRun = [&] {
        q->setSQL(HandCount());
        q->setParam(QStringLiteral("USR_ID"), db.CurrentUserId);
        q->setParam(QStringLiteral("OBJ_ID"), big->Id());
        q->execQuery();
        handCount = q->field(0).toInt();
        q->close();
    };

    struct Pair
    {
        const char *name;
        std::function<void()> builder, hand;
        double builderMs = 0, handMs = 0;
    };
    Pair pairs[] = {{"sql_first100_vs_hand", builderSelect, handSelect},
                    {"sql_count_vs_hand", builderCountRun, handCountRun}};
    for (Pair &p : pairs) {
        p.builder();
        p.hand();
        std::vector<double> b, h;
        for (int i = 0; i < Runs; ++i) {
            b.push_back(TimeMs(p.builder));
            h.push_back(TimeMs(p.hand));
        }
        p.builderMs = Median(b);
        p.handMs = Median(h);
    }
    if (fetched != Fetch || builderCount != handCount)
        RaiseErrFmt(QStringLiteral("bench_sql: the statements disagree (%d rows fetched, counts %d and %d)"),
                    {fetched, builderCount, handCount});

    std::printf("BIG: %d rows, %lld visible to the reader\n", RowCount, builderCount);
    std::printf("builder's select:\n%s\n", qPrintable(selectText));
    std::printf("builder's count:\n%s\n", qPrintable(countText));
    for (const Pair &p : pairs) {
        std::printf("%s: builder %.2f ms, hand-written %.2f ms\n", p.name, p.builderMs, p.handMs);
        std::printf("ratio %s %.3f goal 1.5\n", p.name, p.builderMs / p.handMs);
    }
    db.Clear();
    SetDB(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBench("bench_sql", [] {
        Run(BenchData(QStringLiteral("sql-1m.fdb"), QStringLiteral("bench_sql"), DataVersion, Fill));
    });
}
