/*
 * Checks where UpgradeBackup puts the backup made before an upgrade, and that FbBackup writes a
 * backup gbak can restore. A location with a host before the colon, optionally with /port, counts
 * as a server location. Its backup is an .fbk on the server's own path. A local location gets an
 * .fdb next to it. In both cases .before-upgrade-v<version> goes in place of the extension. The
 * second test backs up a database at version 7, restores it with the gbak command, and reads the
 * version back.
 */
#include "client/core/UpgradeBackup.h"
#include "foundation/firebird/FbBackup.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UpgradeBackup, WhereTheBackupOfALocationGoes)
{
    // Each case gives a location, whether it is a server location, and the expected backup file.
    const struct {
        QString location;
        bool server;
        QString backup;
    } cases[] = {
        {QStringLiteral("/data/main.fdb"), false, QStringLiteral("/data/main.before-upgrade-v7.fdb")},
        {QStringLiteral("/data/v2.1/main"), false, QStringLiteral("/data/v2.1/main.before-upgrade-v7.fdb")},
        {QStringLiteral("dbhost:/srv/db/main.fdb"), true, QStringLiteral("/srv/db/main.before-upgrade-v7.fbk")},
        {QStringLiteral("dbhost/3051:/srv/db/main.fdb"), true, QStringLiteral("/srv/db/main.before-upgrade-v7.fbk")},
        {QStringLiteral("dbhost:C:\\db\\MAIN.FDB"), true, QStringLiteral("C:\\db\\MAIN.before-upgrade-v7.fbk")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        EXPECT_EQ(UpgradeBackup::IsServerLocation(c.location), c.server);
        // In /data/v2.1/main the file has no extension, so the suffix is appended to the whole
        // name rather than cut at the dot in the folder name. In C:\db\MAIN.FDB the drive letter's
        // colon does not hide the host, and the original case of the name is kept.
        EXPECT_EQ(UpgradeBackup::FileFor(c.location, 7), c.backup);
    }
    // The hint restores over the database with gbak -rep through the host's service manager.
    EXPECT_TRUE(UpgradeBackup::RestoreHint(QStringLiteral("dbhost:/srv/db/main.fdb"), 7)
                    .contains(QStringLiteral("gbak -rep -se dbhost:service_mgr \"/srv/db/main.before-upgrade-v7.fbk\" "
                                             "\"/srv/db/main.fdb\"")));
}

// The services interface of the Firebird library in this process does what a server does for a server location:
// the backup it writes restores to the same database.
TEST(UpgradeBackup, TheServicesBackupRestoresToTheSameDatabase)
{
    // The restore goes through the gbak command-line tool, so the test is skipped when gbak cannot
    // be found.
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        GTEST_SKIP() << "gbak is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    CreateDatabaseAtVersion(path, 7);
    const QString backup = dir.filePath(QStringLiteral("t.fbk"));
    FbBackup::Run(QString(), TestDbParams(), path, backup);
    // If the backup is missing or empty, the test stops before trying to restore it.
    ASSERT_GT(QFileInfo(backup).size(), 0);

    const QString restored = dir.filePath(QStringLiteral("r.fdb"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -c creates a new database from the backup, so the original file is not touched.
    p.start(gbak, {QStringLiteral("-c"), backup, restored, QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                   QStringLiteral("-password"), QStringLiteral("masterkey")});
    // Channels are merged so that, on failure, the message shows everything gbak printed, both
    // output and errors.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    // The restored database keeps the version 7 that was set when the original was made.
    EXPECT_EQ(InfoValue(restored, QStringLiteral("dbver")), QStringLiteral("7"));

    // A database that is not there: the server's error, nothing written.
    const QString none = dir.filePath(QStringLiteral("none.fbk"));
    // Only a non-empty error text is required, not a particular message.
    EXPECT_NE(ERROR_TEXT_OF(FbBackup::Run(QString(), TestDbParams(), dir.filePath(QStringLiteral("none.fdb")), none)),
              QString());
}
