/*
 * Builds a version-20 template database in a temporary folder, attaches a gateway with an
 * object-list catalog, loads it, and checks that the in-memory catalog mirrors the shipped tables.
 * Every code table is first loaded through its Ensure call and must find each of its rows. Then
 * each object, field, link, formula node and template entry is walked, its cross-references are
 * checked, and it is counted. Those counts must equal the row counts of the seven catalog tables.
 * SetDB is set before the load and reset after Clear.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/core/CodeEnums.h"
#include "client/core/CodeTables.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the first column of the first row through the gateway's read transaction. toInt narrows
// the value, so counts are expected to fit an int.
qint64 Count(TDB &db, const QString &sql)
{
    FbStatement q(db.Database(), &db.ReadTr());
    q.setSQL(sql);
    q.execQuery();
    return q.field(0).toInt();
}

// On failure, names the table and the SId of the row the database lacks.
template<class Rec>
void ExpectEveryRow(const TCodeTable<Rec> &t)
{
    for (const Rec &r : t.Rows)
        EXPECT_TRUE(r.HasRow) << t.Table.toStdString() << " has no row " << r.SId.toStdString();
}

} // namespace

TEST(ShippedCatalog, LoadsCompletely)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shipped.fdb"));
    CreateV20Database(path);
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(path);
    db.Connect();
    // The global gateway is set before the catalog is built and loaded. It is reset to null only
    // after Clear at the end.
    SetDB(&db);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
    TObjList &l = ObjList(db);

    // Every code table knows every row of the shipped database, and every enumerator has its row.
    TCodeTables &codes = db.CodeTables();
    ExpectEveryRow(codes.EnsureFldType(db));
    ExpectEveryRow(codes.EnsureFKRule(db));
    ExpectEveryRow(codes.EnsureFrmlFunc(db));
    ExpectEveryRow(codes.EnsureFltrItType(db));
    ExpectEveryRow(codes.EnsureFltrItTypeOfValue(db));
    ExpectEveryRow(codes.EnsureFltrItFn(db));
    ExpectEveryRow(codes.EnsureCtrlType(db));
    ExpectEveryRow(codes.EnsureAcc(db));
    ExpectEveryRow(codes.EnsureAccF(db));
    ExpectEveryRow(codes.EnsureDateGrp(db));
    ExpectEveryRow(codes.EnsureTriType(db));

    // Every row of the seven tables is in memory, resolved.
    qint64 fields = 0, links = 0, nodes = 0, nodePaths = 0, entries = 0, entryPaths = 0;
    // Besides counting, each object must be found again both by its id and by its table name.
    for (TObj *o : l) {
        SCOPED_TRACE(o->Table().toStdString());
        ASSERT_TRUE(o->PKFld) << "every object has its key field";
        EXPECT_EQ(o->PKFld->FldType(), ftPK);
        ASSERT_TRUE(o->UOA);
        EXPECT_EQ(l.GetObjById(o->Id()), o);
        EXPECT_EQ(l.GetObjByTable(o->Table()), o);
        for (TFld *f : o->FldList) {
            ++fields;
            EXPECT_EQ(f->Obj(), o);
            if (f->FldType() == ftFK && !f->Virt()) {
                EXPECT_TRUE(f->FKObj()) << f->Field().toStdString();
                EXPECT_NE(f->FKRule(), fkNone) << f->Field().toStdString();
            }
            // Nodes are walked from the root. Each node's path length adds to nodePaths, which is
            // compared with the FRMLITPT count below.
            if (TFrmlIt *root = f->Frml.RootFrmlIt()) {
                EXPECT_TRUE(f->HasFrml()) << f->Field().toStdString();
                root->ForEach([&](TFrmlIt *it) {
                    ++nodes;
                    nodePaths += it->Path.Count();
                    EXPECT_EQ(it->FldValueId().isNull(), it->FldValue() == nullptr);
                    EXPECT_EQ(it->HasPath(), !it->Path.IsEmpty()) << f->Field().toStdString();
                    EXPECT_EQ(l.GetFrmlItById(it->Id()), it);
                });
            }
        }
        for (TDep *d : o->ChildList) {
            ++links;
            EXPECT_EQ(d->ParentObj(), o);
            ASSERT_TRUE(d->ChildFld());
            // A link must be reachable from the child side too: the child field's object lists
            // this same link under that field, and the field refers back to this object.
            EXPECT_EQ(d->ChildFld()->Obj()->ParentList.GetByFld(d->ChildFld()), d);
            EXPECT_EQ(d->ChildFld()->FKObj(), o);
        }
        for (TObjValue *v : o->TmplFldList) {
            ++entries;
            entryPaths += v->Path.Count();
            EXPECT_EQ(v->Obj(), o);
            ASSERT_TRUE(v->Fld());
            EXPECT_EQ(v->HasPath(), !v->Path.IsEmpty());
            // The path leads from the object to the object that holds the shown field.
            const TObj *at = o;
            // Example: for a path of two fields, the first must belong to o and the second to the
            // first one's FK object, and the shown field must belong to the second one's FK
            // object. An empty path means the field is on o itself.
            for (const TFld *step : v->Path) {
                EXPECT_EQ(step->Obj(), at);
                at = step->FKObj();
            }
            EXPECT_EQ(v->Fld()->Obj(), at);
        }
    }
    EXPECT_EQ(l.Count(), Count(db, QStringLiteral("select count(*) from OBJ")));
    EXPECT_EQ(fields, Count(db, QStringLiteral("select count(*) from FLD")));
    EXPECT_EQ(links, Count(db, QStringLiteral("select count(*) from DEP")));
    EXPECT_EQ(nodes, Count(db, QStringLiteral("select count(*) from FRMLIT")));
    EXPECT_EQ(nodePaths, Count(db, QStringLiteral("select count(*) from FRMLITPT")));
    EXPECT_EQ(entries, Count(db, QStringLiteral("select count(*) from OBJVALUE")));
    EXPECT_EQ(entryPaths, Count(db, QStringLiteral("select count(*) from OBJVALPT")));
    // These keep the equalities above from passing on a template that has no formulas or paths.
    EXPECT_GT(nodes, 0);
    EXPECT_GT(entryPaths, 0);

    db.Clear();
    SetDB(nullptr);
}
