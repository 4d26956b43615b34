/*
 * Builds, opens and writes to the benchmarks' databases. BenchData reuses a file whose INFO marker
 * matches the requested version; otherwise it fills a fresh database under a side name and renames
 * it only after the marker row is committed, so an interrupted build is not taken as complete.
 * OpenBenchDb makes the connection the global DB(), and OpenAsAdmin adds the catalog, the login
 * and the rights on top of it. GrantFull relies on the user signed in that way. ExecCommitted and
 * RowsPerSecond each wrap their work in a transaction of their own.
 */
#include "benchmarks/support/BenchDb.h"

#include "benchmarks/support/BenchTiming.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

QString BenchDataPath(const QString &AFileName)
{
    // The folder is found from the executable's folder, not the working directory, so each
    // benchmark binary in bin uses the same bench-data; mkpath also succeeds when the folder
    // already exists.
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(AFileName);
}

void OpenBenchDb(TDB &ADB, const QString &APath)
{
    // The parameters and the name are set before Connect, and DB() is set only after it returns,
    // so a failed connection leaves DB() as it was.
    ADB.Database().setParams(TestDbParams());
    ADB.SetDatabaseName(APath);
    ADB.Connect();
    SetDB(&ADB);
}

void OpenAsAdmin(TDB &ADB, const QString &APath)
{
    OpenBenchDb(ADB, APath);
    ADB.SetCatalog(std::make_unique<TObjList>(ADB));
    ADB.Load();
    // The hash of the empty password, the administrator's in the shipped database.
    if (!ADB.Login(QStringLiteral("admin"), QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=")))
        RaiseErr(QStringLiteral("The administrator cannot sign in to the benchmark's database."));
    // Reads the signed-in user's rights once; rights written later, as by GrantFull, are seen only
    // after this is called again.
    ObjList().LoadUOA(ADB.CurrentUserId, Variant::null());
}

void GrantFull(TDB &ADB, const QString &ATable)
{
    ADB.StartTransaction();
    // The same ACC row, the one whose SID is Full, serves as both the no-owner and the owner
    // level, and UOA_ADD = 1 adds the right to add rows.
    const Variant full = ADB.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                     {QStringLiteral("Full")});
    ADB.InsRow(QStringLiteral("UOA"),
               {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
                QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_ADD")},
               {ADB.CurrentUserId, ObjList(ADB).GetObjByTable(ATable)->Id(), full, full, 1});
    ADB.CommitTransaction();
}

double RowsPerSecond(TDB &ADB, int ARows, const std::function<void()> &AWrite)
{
    const double ms = TimeMs([&] {
        ADB.StartTransaction();
        AWrite();
        ADB.CommitTransaction();
    });
    // The timing includes the transaction's start and commit; for example, 50,000 rows in 250 ms
    // give 50000 / 0.25 = 200,000 rows per second.
    return ARows / (ms / 1000);
}

void ExecCommitted(TDB &ADB, const QString &ASql)
{
    ADB.StartTransaction();
    std::unique_ptr<FbStatement> q = ADB.CreateIBSQLC();
    // Parameter checking is off so that the names written as :i inside PSQL blocks are not taken
    // for parameters of the statement.
    q->setParamCheck(false);
    q->setSQL(ASql);
    q->execQuery();
    q.reset();
    ADB.CommitTransaction();
}

QString BenchData(const QString &AFileName, const QString &ASId, const QString &AVersion,
                  const std::function<void(TDB &)> &AFill)
{
    const QString path = BenchDataPath(AFileName);
    // A file is reused only when its INFO marker for ASId equals AVersion; a file with an older
    // marker or with none is built again.
    if (QFile::exists(path) && InfoValue(path, ASId) == AVersion)
        return path;
    std::printf("building %s (once)...\n", qPrintable(path));
    std::fflush(stdout);
    const QString building = path + QStringLiteral(".building");
    // A leftover side file from an interrupted build is removed before a new one is created under
    // that name.
    QFile::remove(building);
    CreateV20Database(building);
    {
        TDB db;
        OpenBenchDb(db, building);
        AFill(db);
        db.StartTransaction();
        // The marker is written last, after AFill has committed its data, so only a filled
        // database carries it.
        db.InsRow(QStringLiteral("INFO"), {QStringLiteral("INFO_SID"), QStringLiteral("INFO_VALUE")}, {ASId, AVersion},
                  true);
        db.CommitTransaction();
        // Clear runs only if AFill loaded a catalog; the connection is closed and DB() reset
        // before the file is renamed.
        if (db.Loaded())
            db.Clear();
        db.Disconnect();
        SetDB(nullptr);
    }
    // The old file is removed so that the rename can take its name; a failed rename raises an
    // error naming the benchmark's id.
    QFile::remove(path);
    if (!QFile::rename(building, path))
        RaiseErrFmt(QStringLiteral("%s: cannot rename %s"), {ASId, building});
    return path;
}
