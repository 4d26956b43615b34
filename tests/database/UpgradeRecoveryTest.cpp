// Upgrades that are killed, fail or find a half-finished database: dbadmin run as a process of its own, killed by
// the upgrade's stop hook at every commit point, and the gateway's answers to the states such runs leave.

#include "client/catalog/UpdateDB.h"
#include "client/core/DB.h"
#include "client/core/UpgradeBackup.h"
#include "database/lib/DbAdmin.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

void exec(const QString &path, const QString &sql)
{
    FbDatabase db;
    db.setDatabaseName(path);
    db.setParams(TestDbParams());
    db.open();
    {
        FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
        FbTransactionGuard g(tr);
        FbStatement q(db, &tr);
        q.setParamCheck(false);
        q.setSQL(sql);
        q.execQuery();
        g.commit();
    }
    db.close();
}

struct Result
{
    int code = 0;
    bool killed = false;
    QString out, err;
};

// dbadmin as a process; `stopAt` ("N.P") kills it at that point of the upgrade.
Result dbadmin(const QStringList &args, const QString &stopAt = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NORVALEX_UPGRADE_STOP"));
    if (!stopAt.isEmpty())
        env.insert(QStringLiteral("NORVALEX_UPGRADE_STOP"), stopAt);
    p.setProcessEnvironment(env);
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbadmin")),
            args + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")});
    if (!p.waitForFinished(240000))
        p.kill();
    p.waitForFinished();
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// dbadmin in this process.
Result run(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = DbAdmin::Run(args + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")}, o, e);
    return {code, false, out, err};
}

// The message the gateway raises when it opens the database, or an empty text when it opens.
QString connectError(const QString &path)
{
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(path);
    InstallCatalogUpgrade(db);
    try {
        db.Connect();
        db.Disconnect();
    } catch (...) {
        return ErrorText(std::current_exception());
    }
    return QString();
}

// How many parts each step commits separately; the stop points of step N are 0 (right after UpdateStatus is
// set, not in step 1, which creates it) and 1 .. parts (with a part's work done, before its commit).
int partsOf(int step)
{
    switch (step) {
    case 2: case 3: case 4: case 10: case 11: case 16: case 18: return 2;
    case 14: return 3;
    default: return 1;
    }
}

} // namespace

TEST(UpgradeRecovery, KilledAtEveryCommitPointThenFinishedByDbadmin)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateV1Database(path);
    QElapsedTimer timer;
    timer.start();
    int kills = 0;
    for (int step = 1; step < TDB::DbVersion; ++step) {
        for (int point = step == 1 ? 1 : 0; point <= partsOf(step); ++point) {
            const QString at = QStringLiteral("%1.%2").arg(step).arg(point);
            SCOPED_TRACE(at.toStdString());
            const Result r = dbadmin({QStringLiteral("upgrade"), path}, at);
            ASSERT_TRUE(r.killed) << "exit " << r.code << "\n" << (r.out + r.err).toStdString();
            ++kills;
            // Nothing of the killed step's last part is kept: the version is the step's own, and the record of
            // its committed parts says how far it got.
            ASSERT_EQ(InfoValue(path, QStringLiteral("dbver")), QString::number(step));
            if (step > 1) {
                ASSERT_EQ(InfoValue(path, QStringLiteral("UpdateStatus")), QStringLiteral("1"));
            }
            ASSERT_EQ(InfoValue(path, QStringLiteral("UpdatePart")),
                      point <= 1 ? QString() : QString::number(point - 1));
        }
    }
    const Result r = dbadmin({QStringLiteral("upgrade"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Продолжение прерванного обновления"))) << r.out.toStdString();
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QString::number(TDB::DbVersion));
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpdatePart")), QString());

    const Result check = dbadmin({QStringLiteral("check"), path});
    EXPECT_EQ(check.code, DbAdmin::Ok) << (check.out + check.err).toStdString();
    // The backup of the first, interrupted run is the one kept: the database as it was before any step.
    EXPECT_EQ(InfoValue(UpgradeBackup::FileFor(path, 1), QStringLiteral("dbver")), QStringLiteral("1"));
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpgradeFrom")), QString());
    std::printf("[ measured ] %d kills and resumptions from version 1 to 20 in %lld ms\n", kills,
                static_cast<long long>(timer.elapsed()));
}

// A run killed between two steps leaves UpdateStatus "0" and a version between the one it started from and the
// last: the next run keeps the backup of the starting version, named with it, and makes no half-upgraded one.
TEST(UpgradeRecovery, KilledBetweenTwoStepsKeepsTheBackupOfTheStartingVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateDatabaseAtVersion(path, 17);
    for (const char *at : {"19.-1", "20.-1"}) {
        SCOPED_TRACE(at);
        const Result killed = dbadmin({QStringLiteral("upgrade"), path}, QString::fromLatin1(at));
        ASSERT_TRUE(killed.killed) << "exit " << killed.code << "\n" << (killed.out + killed.err).toStdString();
        ASSERT_EQ(InfoValue(path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
        EXPECT_EQ(InfoValue(path, QStringLiteral("UpgradeFrom")), QStringLiteral("17"));
    }
    ASSERT_EQ(InfoValue(path, QStringLiteral("dbver")), QStringLiteral("20"));
    const Result r = run({QStringLiteral("upgrade"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Продолжение прерванного обновления. Резервная копия базы до обновления: ") +
                               UpgradeBackup::FileFor(path, 17)))
        << r.out.toStdString();
    EXPECT_EQ(InfoValue(UpgradeBackup::FileFor(path, 17), QStringLiteral("dbver")), QStringLiteral("17"));
    EXPECT_FALSE(QFile::exists(UpgradeBackup::FileFor(path, 19)));
    EXPECT_FALSE(QFile::exists(UpgradeBackup::FileFor(path, 20)));
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QString::number(TDB::DbVersion));
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpgradeFrom")), QString());
    EXPECT_EQ(run({QStringLiteral("check"), path}).code, DbAdmin::Ok);
}

// Keys come from sequences, which a killed transaction does not give back: a resumed step finds the code rows it
// made by their SIDs, not by the keys the first run would have given them.
TEST(UpgradeRecovery, AResumedStepFindsItsCodeRowsBySId)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateDatabaseAtVersion(path, 11);
    // The code tables of step 11 are committed; their rows and the filter nodes' links to them are not.
    ASSERT_TRUE(dbadmin({QStringLiteral("upgrade"), path}, QStringLiteral("11.2")).killed);
    exec(path, QStringLiteral("alter sequence FLTRITTOV_ID restart with 10"));
    const Result r = run({QStringLiteral("upgrade"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << (r.out + r.err).toStdString();
    EXPECT_EQ(run({QStringLiteral("check"), path}).code, DbAdmin::Ok);
}

TEST(UpgradeRecovery, TheClientSaysWhatAKilledUpgradeLeftAndWhatToRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateDatabaseAtVersion(path, 14);
    // Killed with the first part of step 14 committed.
    ASSERT_TRUE(dbadmin({QStringLiteral("upgrade"), path}, QStringLiteral("14.2")).killed);

    const QString stale = connectError(path);
    EXPECT_TRUE(stale.contains(QStringLiteral("Обновление базы с версии 14 было прервано"))) << stale.toStdString();
    EXPECT_TRUE(stale.contains(QStringLiteral("dbadmin upgrade ") + path)) << stale.toStdString();
    EXPECT_TRUE(stale.contains(UpgradeBackup::FileFor(path, 14))) << stale.toStdString();
    EXPECT_FALSE(stale.contains(QStringLiteral("Запустите программу позже"))) << stale.toStdString();

    {
        // While another program is attached, the status may be that of a running upgrade.
        FbDatabase other;
        other.setDatabaseName(path);
        other.setParams(TestDbParams());
        other.open();
        EXPECT_EQ(connectError(path), QStringLiteral("База сейчас обновляется. Запустите программу позже."));
    }

    const Result r = run({QStringLiteral("upgrade"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << (r.out + r.err).toStdString();
    EXPECT_EQ(connectError(path), QString());
    EXPECT_EQ(run({QStringLiteral("check"), path}).code, DbAdmin::Ok);
}

TEST(UpgradeRecovery, AFailedStepNamesTheBackupAndTheBackupRestores)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateDatabaseAtVersion(path, 18);
    // A stale file where the backup goes is replaced: only the last backup is kept.
    const QString backup = UpgradeBackup::FileFor(path, 18);
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // Step 19 expects the caption field of controls under its shipped key.
    exec(path, QStringLiteral("update FLD set FLD_ID = 9999 where FLD_ID = 29"));

    const Result r = run({QStringLiteral("upgrade"), path});
    EXPECT_EQ(r.code, DbAdmin::Failed);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Резервная копия базы до обновления: ") + backup)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Ошибка при обновлении базы данных c версии 19 на версию 20.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(backup)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("cp \"%1\" \"%2\"").arg(backup, path))) << r.err.toStdString();
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QStringLiteral("19"));

    // The restore the message describes gives the database as it was before the upgrade.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(backup, path));
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QStringLiteral("18"));
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
}

TEST(UpgradeRecovery, CheckReportsWhatTheClientRefuses)
{
    QTemporaryDir dir;
    const struct {
        const char *plant;
        const char *report;
    } cases[] = {
        {"update INFO set INFO_VALUE = '99' where INFO_SID = 'dbver'", "версия базы 99 новее версии"},
        {"update INFO set INFO_VALUE = '0' where INFO_SID = 'dbver'", "версия базы dbver 0 меньше 1"},
        {"update INFO set INFO_VALUE = '-4' where INFO_SID = 'dbver'", "версия базы dbver -4 меньше 1"},
        {"update INFO set INFO_VALUE = 'двадцать' where INFO_SID = 'dbver'", "\"двадцать\" не является числом"},
        {"delete from INFO where INFO_SID = 'dbver'", "нет строки dbver"},
        {"update INFO set INFO_VALUE = '1' where INFO_SID = 'UpdateStatus'", "UpdateStatus = 1: обновление базы начато"},
        {"update INFO set INFO_VALUE = '2' where INFO_SID = 'UpdateStatus'", "UpdateStatus = 2: шаг обновления"},
        {"update INFO set INFO_VALUE = '7' where INFO_SID = 'UpdateStatus'", "UpdateStatus = \"7\": неизвестное"},
        {"delete from INFO where INFO_SID = 'UpdateStatus'", "нет строки UpdateStatus"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plant);
        const QString path = dir.filePath(QStringLiteral("t%1.fdb").arg(++n));
        CreateV20Database(path);
        exec(path, QString::fromUtf8(c.plant));
        const Result r = run({QStringLiteral("check"), path});
        EXPECT_EQ(r.code, DbAdmin::Differences);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.report))) << r.out.toStdString();
        // Each problem says what to do about it.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Верните базу")) || r.out.contains(QStringLiteral("dbadmin upgrade"))
                    || r.out.contains(QStringLiteral("программой её версии")))
            << r.out.toStdString();
    }
}

TEST(UpgradeRecovery, AVersionBelowOneIsNotTakenForTheCurrentOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateV20Database(path);
    exec(path, QStringLiteral("update INFO set INFO_VALUE = '0' where INFO_SID = 'dbver'"));
    const Result r = run({QStringLiteral("upgrade"), path});
    EXPECT_EQ(r.code, DbAdmin::Failed);
    EXPECT_FALSE(r.out.contains(QStringLiteral("обновление не требуется"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Недопустимая версия базы \"0\""))) << r.err.toStdString();
}
