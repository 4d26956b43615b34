// The coordination service run as a process of its own against settings it cannot use and against the limit of
// open descriptors.

#include "tests/service/ProtoClient.h"
#include "tests/service/ServiceProcess.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// User and system CPU time of a process so far, in milliseconds.
qint64 cpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name (which may hold spaces) start behind its closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const long tick = sysconf(_SC_CLK_TCK);
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / tick;
}

int greeted(const std::vector<std::unique_ptr<ProtoClient>> &clients)
{
    return int(std::count_if(clients.begin(), clients.end(), [](const auto &c) { return !c->greeting.isEmpty(); }));
}

} // namespace

TEST(ServiceSettings, ANamedSettingsFileThatCannotBeUsedStopsTheStart)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.ini"));
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString garbled = dir.filePath(QStringLiteral("garbled.ini"));
    {
        QFile f(garbled);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a settings file\n[Info\nDatabaseName=dbhost:/data/demo.fdb\n");
    }
    const QString unreadable = dir.filePath(QStringLiteral("secret.ini"));
    {
        QFile f(unreadable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Info]\nDatabaseName=dbhost:/data/demo.fdb\n");
    }
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{QStringLiteral("--config"), missing}, QStringLiteral("Файл настроек \"%1\" не найден.").arg(missing)},
        {{QStringLiteral("--config"), folder}, QStringLiteral("Файл настроек \"%1\" — это каталог").arg(folder)},
        {{QStringLiteral("--config"), garbled},
         QStringLiteral("Файл настроек \"%1\" не удалось разобрать: это не файл INI").arg(garbled)},
        {{QStringLiteral("--config=")}, QStringLiteral("--config: не указан файл настроек")},
        {{QStringLiteral("--config"), missing, QStringLiteral("--daemon")},
         QStringLiteral("Файл настроек \"%1\" не найден.").arg(missing)},
        // The administrator reads every file; for others the permissions hold.
        {{QStringLiteral("--config"), unreadable},
         geteuid() == 0 ? QString() : QStringLiteral("Файл настроек \"%1\" не удалось прочитать").arg(unreadable)},
    };
    for (const auto &c : cases) {
        if (c.message.isEmpty())
            continue;
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ServiceProcess::executable(), c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QString log = QString::fromUtf8(p.readAll());
        EXPECT_TRUE(log.contains(c.message)) << log.toStdString();
    }
}

TEST(ServiceSettings, WithoutServerIniBesideItTheServiceSaysItUsesTheDefaults)
{
    // A copy of the program in a folder of its own, without "server.ini"; it listens on the default port, or
    // fails to when another program holds that port: either way it first says which settings it uses.
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("coordservice"));
    ASSERT_TRUE(QFile::copy(ServiceProcess::executable(), exe));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {});
    QString log;
    const bool said = RunUntil([&] {
        log += QString::fromUtf8(p.readAll());
        return log.contains(QStringLiteral("действуют значения по умолчанию"));
    }, 20000);
    p.terminate();
    p.waitForFinished(10000);
    log += QString::fromUtf8(p.readAll());
    EXPECT_TRUE(said) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Файл настроек \"%1\" не найден; действуют значения по умолчанию: "
                                            "расположение базы пустое, порт 3040, ключ транспорта встроенный.")
                                 .arg(dir.filePath(QStringLiteral("server.ini")))))
        << log.toStdString();
}

// At the limit of open descriptors the service cannot take more clients. It must neither spin on the waiting
// connections nor stop accepting for good: it pauses, and serves the waiting clients once descriptors free up.
TEST(ServiceLimits, OutOfDescriptorsTheServicePausesAndServesAgainWhenTheyFree)
{
    constexpr rlim_t Limit = 64;
    constexpr int Clients = 80;
    ServiceProcess service;
    service.process().setChildProcessModifier([] {
        // Soft and hard: the service raises its soft limit to the hard one.
        const rlimit rl{Limit, Limit};
        setrlimit(RLIMIT_NOFILE, &rl);
    });
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    const qint64 pid = service.process().processId();

    std::vector<std::unique_ptr<ProtoClient>> clients;
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<ProtoClient>());
        clients.back()->socket.connectToHost(QHostAddress::LocalHost, service.port());
    }
    // Some are taken until the descriptors run out; the others wait in the queue of the listening socket.
    RunUntil([&] { return greeted(clients) == Clients; }, 3000);
    const int first = greeted(clients);
    ASSERT_GT(first, 10);
    ASSERT_LT(first, Clients) << "the limit did not bite";
    EXPECT_TRUE(RunUntil([&] { return service.log().contains(QStringLiteral("Не удалось принять подключение")); },
                         5000))
        << service.log().toStdString();

    // Waiting at the limit costs next to nothing.
    const qint64 before = cpuMs(pid);
    RunUntil([] { return false; }, 2000);
    const qint64 spent = cpuMs(pid) - before;
    EXPECT_LT(spent, 200) << "ms of CPU in 2 s at the descriptor limit";
    std::printf("[ measured ] %d of %d clients taken at a limit of %d descriptors; %lld ms CPU in 2 s waiting\n",
                first, Clients, int(Limit), static_cast<long long>(spent));

    // Those taken are still served.
    ProtoClient *served = nullptr;
    for (auto &c : clients)
        if (!c->greeting.isEmpty())
            served = c.get();
    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(served->request(QStringLiteral("GetDate")).GetRes());

    // Clients leave, enough for every waiting one: the waiting ones are taken and greeted.
    ASSERT_LE(Clients - first, first - 1);
    for (auto &c : clients)
        if (!c->greeting.isEmpty() && c.get() != served) {
            c->socket.abort();
            c->greeting.clear();
            c->closed = true;
        }
    EXPECT_TRUE(RunUntil([&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->closed || !c->greeting.isEmpty(); });
    }, 10000)) << greeted(clients) << " greeted";
    EXPECT_TRUE(service.log().contains(QStringLiteral("Приём подключений клиентов возобновлён."))) << service.log().toStdString();
    // The pause was told once, not once per attempt.
    EXPECT_EQ(service.log().count(QStringLiteral("Не удалось принять подключение")), 1) << service.log().toStdString();
    EXPECT_EQ(service.stop(), 0);
}
