// The Debian packages built by scripts/build-packages.sh from this build's programs: their contents, lintian's
// verdict, and the installed programs running. Installs the packages on this machine (root only) and removes again
// those that were not installed before.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct ProcessRun
{
    int code = -1;
    QString out;
};

ProcessRun Exec(const QString &program, const QStringList &args, int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAll());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

bool Installed(const QString &package)
{
    return Exec(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), package})
        .out.contains(QStringLiteral("install ok installed"));
}

const QStringList Packages{QStringLiteral("norvalex-tools"), QStringLiteral("norvalex-client"),
                           QStringLiteral("norvalex-server")};

TEST(Packages, BuildInstallAndRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing packages needs root";
    QTemporaryDir out;
    const ProcessRun built = Exec(QStringLiteral("bash"),
                           {QStringLiteral(NORVALEX_SOURCE_DIR "/scripts/build-packages.sh"), QStringLiteral("--bin-dir"),
                            QCoreApplication::applicationDirPath(), QStringLiteral("--out"), out.path()});
    ASSERT_EQ(built.code, 0) << built.out.toStdString();
    QStringList debs;
    for (const QString &p : Packages) {
        const QStringList hits = QDir(out.path()).entryList({p + QStringLiteral("_*.deb")});
        ASSERT_EQ(hits.size(), 1) << p.toStdString();
        debs << out.filePath(hits[0]);
    }

    // What each package must hold.
    const struct { int deb; QStringList paths; } contents[] = {
        {0, {QStringLiteral("./usr/lib/norvalex/bin/dbadmin"), QStringLiteral("./usr/bin/norvalex-dbadmin"),
             QStringLiteral("./usr/share/norvalex/templates/order.docx")}},
        {1, {QStringLiteral("./usr/lib/norvalex/bin/client"), QStringLiteral("./usr/share/applications/norvalex.desktop"),
             QStringLiteral("./usr/share/icons/hicolor/scalable/apps/norvalex.svg"), QStringLiteral("./usr/bin/norvalex")}},
        {2, {QStringLiteral("./usr/lib/norvalex/bin/coordservice"), QStringLiteral("./lib/systemd/system/coordservice.service"),
             QStringLiteral("./usr/sbin/norvalex-install-server")}},
    };
    for (const auto &c : contents) {
        const ProcessRun listing = Exec(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), debs[c.deb]});
        for (const QString &path : c.paths)
            EXPECT_TRUE(listing.out.contains(QLatin1Char(' ') + path)) << path.toStdString();
    }

    // lintian (installed by scripts/install-deps.sh): no errors.
    if (QFile::exists(QStringLiteral("/usr/bin/lintian"))) {
        for (const QString &deb : debs) {
            const ProcessRun l = Exec(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), deb});
            EXPECT_FALSE(l.out.contains(QStringLiteral("E: "))) << l.out.toStdString();
        }
    } else {
        ADD_FAILURE() << "lintian is not installed (scripts/install-deps.sh installs it)";
    }

    QStringList before;
    for (const QString &p : Packages)
        if (Installed(p))
            before << p;
    const ProcessRun inst = Exec(QStringLiteral("apt-get"),
                          QStringList{QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-q"),
                                      QStringLiteral("--no-install-recommends"),
                                      QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=600")}
                              + debs);
    ASSERT_EQ(inst.code, 0) << inst.out.toStdString();

    const ProcessRun dbadmin = Exec(QStringLiteral("/usr/bin/norvalex-dbadmin"), {QStringLiteral("--help")});
    EXPECT_EQ(dbadmin.code, 0) << dbadmin.out.toStdString();
    EXPECT_TRUE(dbadmin.out.contains(QStringLiteral("Использование: dbadmin"))) << dbadmin.out.toStdString();
    const ProcessRun service = Exec(QStringLiteral("/usr/lib/norvalex/bin/coordservice"), {QStringLiteral("--help")});
    EXPECT_EQ(service.code, 0) << service.out.toStdString();
    EXPECT_TRUE(service.out.contains(QStringLiteral("coordservice"))) << service.out.toStdString();
    EXPECT_EQ(Exec(QStringLiteral("getent"), {QStringLiteral("passwd"), QStringLiteral("norvalex")}).code, 0)
        << "the service's system account";
    EXPECT_TRUE(QFile::exists(QStringLiteral("/usr/share/applications/norvalex.desktop")));

    QStringList added;
    for (const QString &p : Packages)
        if (!before.contains(p))
            added << p;
    if (!added.isEmpty()) {
        const ProcessRun rm = Exec(QStringLiteral("apt-get"),
                            QStringList{QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("-q"),
                                        QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=600")}
                                + added);
        EXPECT_EQ(rm.code, 0) << rm.out.toStdString();
    }
}

} // namespace
