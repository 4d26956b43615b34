// Database files that dbadmin cannot use: one held by another program, a directory given as the new file.

#include "database/lib/DbAdmin.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DbAdminFileErrors, AFileHeldByAnotherProgramIsExplainedAboveFirebirdsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateV20Database(path);
    // This process opens the file without a server; dbadmin, another process, then cannot.
    FbDatabase held;
    held.setDatabaseName(path);
    held.setParams(TestDbParams());
    held.open();

    QProcess p;
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbadmin")),
            {QStringLiteral("check"), path, QStringLiteral("--password"), QStringLiteral("masterkey")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), DbAdmin::Failed);
    const QString ours = QStringLiteral("Ошибка: Файл базы \"%1\" уже открыт другой программой. Без сервера Firebird "
                                        "с файлом базы может работать только одна программа; чтобы с базой работали "
                                        "несколько программ, укажите её расположение на сервере (\"сервер:путь\").")
                             .arg(path);
    EXPECT_TRUE(err.startsWith(ours)) << err.toStdString();
    // Firebird's own words stay below, for whoever has to look further.
    EXPECT_GT(err.indexOf(QStringLiteral("Database already opened with engine instance")), ours.size())
        << err.toStdString();
}

TEST(DbAdminFileErrors, CreateOnADirectorySaysItIsADirectory)
{
    QTemporaryDir dir;
    const DbAdminResult r = RunDbAdmin({QStringLiteral("create"), dir.path()});
    EXPECT_EQ(r.code, DbAdmin::Failed);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\" — это каталог, а не файл базы.").arg(dir.path())))
        << r.err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
