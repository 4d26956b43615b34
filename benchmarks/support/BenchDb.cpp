#include "benchmarks/support/BenchDb.h"

#include "client/core/DB.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QDir>

QString BenchDataPath(const QString &AFileName)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(AFileName);
}

void OpenBenchDb(TDB &ADB, const QString &APath)
{
    ADB.Database().setParams(TestDbParams());
    ADB.SetDatabaseName(APath);
    ADB.Connect();
    SetDB(&ADB);
}

void ExecCommitted(TDB &ADB, const QString &ASql)
{
    ADB.StartTransaction();
    std::unique_ptr<FbStatement> q = ADB.CreateIBSQLC();
    q->setParamCheck(false);
    q->setSQL(ASql);
    q->execQuery();
    q.reset();
    ADB.CommitTransaction();
}
