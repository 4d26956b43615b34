/*
 * Runs the real coordination service as a separate process through ServiceProcess and talks to it
 * over TCP with ProtoClient. It covers the greeting and each command's answer, the Discon packet
 * and close sent for bad input, non-zero exits for bad start-up settings, the Listen address,
 * detached mode, and a thousand clients at once. Each test starts its own service, and dates are
 * compared as date serials where a whole number is a day.
 */
#include "foundation/DateSerial.h"
#include "foundation/LineBuffer.h"
#include "foundation/PackLine.h"
#include "foundation/TransportKey.h"
#include "service/SrvCon.h"
#include "tests/service/ProtoClient.h"
#include "tests/service/ServiceProcess.h"
#include "tests/support/EventLoop.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <sys/resource.h>

namespace {

// The current local time as a date serial, used as a bound around the service's answers.
double nowSerial()
{
    return DateSerial::fromDateTime(QDateTime::currentDateTime());
}

// The pid of the process whose command line names `text` (for the detached service).
qint64 pidWith(const QString &text)
{
    // /proc/<pid>/cmdline holds the process's arguments separated by NUL bytes; a substring match
    // on the raw bytes finds the detached service by its unique ini path. Non-numeric entries are
    // skipped, and 0 means no such process was found.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(text.toUtf8()))
            return pid;
    }
    return 0;
}

} // namespace

TEST(CoordService, GreetsAndAnswersEveryCommandOfTheTable)
{
    ServiceProcess service(QStringLiteral("dbhost:/data/Демо база.fdb"));
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    ProtoClient client;
    ASSERT_TRUE(client.connectTo(service.port()));
    EXPECT_EQ(client.greeting, QByteArray("Welcome to Norvalex Server. Protocol 3."));

    const TPack location = client.request(QStringLiteral("GetDbLocation"));
    // Comparing the whole packet as bytes also fixes the key order and that OutRetId 1 answers the
    // first request.
    EXPECT_EQ(location.ToBytes(), QByteArray(R"({"Com":"GetDbLocation","OutRetId":1,"Res":true,"DatabaseName":)"
                                             R"("dbhost:\/data\/\u0414\u0435\u043C\u043E )"
                                             R"(\u0431\u0430\u0437\u0430.fdb"})"));

    const double before = nowSerial();
    const TPack date = client.request(QStringLiteral("GetDate"));
    const TPack dateTime = client.request(QStringLiteral("GetDateTime"));
    const double after = nowSerial();
    // OutRetId counts the requests: GetDbLocation was 1, so GetDate gets 2.
    EXPECT_EQ(date.GetInt(QStringLiteral("OutRetId")), 2);
    EXPECT_TRUE(date.GetRes());
    const double day = date.GetDate(QStringLiteral("Date"));
    // Date must be a whole day; the lower bound is before truncated to its day, because the day
    // itself starts earlier than before.
    EXPECT_EQ(day, double(qint64(day)));
    EXPECT_GE(day, double(qint64(before)));
    EXPECT_LE(day, after);
    EXPECT_TRUE(dateTime.GetRes());
    // 1.0 / 86400 is one second when a unit is a day, allowed on either side for rounding.
    EXPECT_GE(dateTime.GetDate(QStringLiteral("DateTime")), before - 1.0 / 86400);
    EXPECT_LE(dateTime.GetDate(QStringLiteral("DateTime")), after + 1.0 / 86400);

    // "Ping" gets no answer; a request sent without waiting gets its answer without "OutRetId".
    client.post(Packet(QStringLiteral("Ping")));
    client.post(Packet(QStringLiteral("GetDbLocation")));
    ASSERT_TRUE(RunUntil([&] { return !client.packets.isEmpty(); }));
    RunUntil([] { return false; }, 100);
    ASSERT_EQ(client.packets.size(), 1);
    EXPECT_EQ(client.packets[0].GetCom(), QStringLiteral("GetDbLocation"));
    EXPECT_FALSE(client.packets[0].HasPair(QStringLiteral("OutRetId")));

    client.post(Packet(QStringLiteral("Discon")));
    // Discon from the client makes the service close without sending anything more; stop returns
    // the service's exit code.
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(client.packets.size(), 1);
    EXPECT_EQ(service.stop(), 0);
}

TEST(CoordService, UnknownCommandIsAnsweredThenTheConnectionCloses)
{
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    ProtoClient client;
    ASSERT_TRUE(client.connectTo(service.port()));
    // An unknown command is answered with its own Com, Res false and an error naming it, then the
    // connection closes.
    const TPack answer = client.request(QStringLiteral("Foo"));
    EXPECT_EQ(answer.GetCom(), QStringLiteral("Foo"));
    EXPECT_FALSE(answer.GetRes());
    EXPECT_EQ(answer.GetErr(), QStringLiteral("Неизвестная команда протокола: Foo."));
    EXPECT_TRUE(client.waitClosed());
}

TEST(CoordService, BadInputGetsDisconWithTheReasonThenTheClose)
{
    TCrypt crypt;
    // key is the default transport key that the service also uses; otherKey comes from another
    // passphrase, so a packet encoded with it fails decryption.
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), TransportKey::Default());
    TCryptKey otherKey = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), "another secret");
    // A packet holding only InRetId decodes fine but has no Com.
    TPack noCom;
    noCom.AddInt(QStringLiteral("InRetId"), 5);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"garbage line", "garbage!\r\n", "Ошибка декодирования Base64: строка не является правильной записью Base64."},
        {"plain JSON", "{\"Com\":\"GetDate\"}\r\n",
         "Ошибка декодирования Base64: строка не является правильной записью Base64."},
        {"another key", PackLine::Encode(Packet(QStringLiteral("GetDate")), otherKey), "Ошибка расшифровки пакета."},
        {"packet without command", PackLine::Encode(noCom, key), "TPack: Пара \"Com\" не найдена."},
        {"over-long line", QByteArray(TLineBuffer::MaxLine + 100, 'Q'), "Принята строка длиннее 65536 байт."},
    };
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    // One service serves all cases; each bad client must get exactly one packet, a Discon with the
    // reason, and then the close.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtoClient client;
        ASSERT_TRUE(client.connectTo(service.port()));
        client.postRaw(c.bytes);
        ASSERT_TRUE(client.waitClosed());
        ASSERT_EQ(client.packets.size(), 1);
        EXPECT_EQ(client.packets[0].GetCom(), QStringLiteral("Discon"));
        EXPECT_EQ(client.packets[0].GetErr(), QString::fromUtf8(c.reason));
    }
    // The service is still there for everybody else.
    ProtoClient after;
    ASSERT_TRUE(after.connectTo(service.port()));
    EXPECT_TRUE(after.request(QStringLiteral("GetDbLocation")).GetRes());
}

TEST(CoordService, StartFailuresAreReportedWithNonZeroExit)
{
    // Holds a port open so the service's listen on it fails.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    struct Case
    {
        const char *name;
        QByteArray ini;
        QStringList args;
        QByteArray message;
    };
    const QByteArray takenPort = QByteArray::number(taken.serverPort());
    const Case cases[] = {
        {"port taken", "[Info]\nPort=" + takenPort + "\n", {}, "Не удалось открыть порт " + takenPort},
        {"port taken, detached", "[Info]\nPort=" + takenPort + "\n", {QStringLiteral("--daemon")},
         "Не удалось открыть порт " + takenPort},
        {"port not a number", "[Info]\nPort=abc\n", {}, "раздел [Info], параметр Port"},
        {"listen not an address", "[Info]\nListen=all-of-them\n", {}, "раздел [Info], параметр Listen"},
        {"listen on an address of another machine", "[Info]\nListen=192.0.2.254\n", {}, "Не удалось открыть порт"},
        {"malformed key", "[Transport]\nKey=0123456789abcdef\n", {}, "раздел [Transport], параметр Key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service;
        QFile ini(service.iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini);
        ini.close();
        QProcess &p = service.process();
        // Started directly instead of through start(), because the service is expected to exit;
        // the ini file is written first.
        p.start(ServiceProcess::executable(), QStringList{QStringLiteral("--config"), service.iniPath()} + c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        // Also for --daemon, the failure has to show in the exit code of the process that was
        // started.
        EXPECT_NE(p.exitCode(), 0);
        const QString log = service.log();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.message))) << log.toStdString();
        // A bad key must not be echoed into the log.
        EXPECT_FALSE(log.contains(QStringLiteral("0123456789abcdef")));
    }
}

// Every 127.x.x.x address reaches this machine, so a service bound to 127.0.0.1 must refuse a connection to
// 127.0.0.2 while one on every interface accepts it.
TEST(CoordService, ListensOnTheAddressServerIniNames)
{
    // An empty line means no Listen setting, which must accept on every interface; the last case
    // checks that spaces around the address are trimmed.
    const struct {
        const char *listen;
        bool onOtherLocalAddress;
    } cases[] = {
        {"", true},
        {"Listen=*\n", true},
        {"Listen=0.0.0.0\n", true},
        {"Listen=127.0.0.1\n", false},
        {"Listen= 127.0.0.1 \n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listen);
        ServiceProcess service;
        service.setInfoLines(c.listen);
        ASSERT_TRUE(service.start()) << service.log().toStdString();
        QTcpSocket other;
        other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), service.port());
        const bool connected = other.waitForConnected(3000) && other.waitForReadyRead(3000)
            && other.readLine().startsWith("Welcome");
        EXPECT_EQ(connected, c.onOtherLocalAddress);
    }
}

TEST(CoordService, DetachedServiceRunsUntilTerminated)
{
    ServiceProcess service;
    QProcess &p = service.process();
    // With --daemon the started process exits 0 and the service carries on in another process,
    // found afterwards by its ini path.
    p.start(ServiceProcess::executable(), {QStringLiteral("--config"), service.iniPath(), QStringLiteral("--daemon")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << service.log().toStdString();
    const qint64 pid = pidWith(service.iniPath());
    ASSERT_NE(pid, 0);
    ProtoClient client;
    EXPECT_TRUE(client.connectTo(service.port()));
    EXPECT_TRUE(client.request(QStringLiteral("GetDbLocation")).GetRes());
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(RunUntil([&] { return pidWith(service.iniPath()) == 0; }));
}

// A thousand clients connect at once, each asks for the time; all are answered, none is dropped, and the service
// still answers a newcomer at once.
TEST(CoordService, ThousandSimultaneousClients)
{
    constexpr int N = 1000;
    // The soft open-file limit is raised to the hard limit before the service starts, so a process
    // started afterwards inherits it too; 200 files of headroom beyond the 1000 sockets are
    // required, otherwise the test is skipped.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < rlim_t(N + 200))
        GTEST_SKIP() << "this machine allows only " << rl.rlim_cur << " open files per process";

    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();

    std::vector<std::unique_ptr<ProtoClient>> clients;
    for (int i = 0; i < N; ++i) {
        clients.push_back(std::make_unique<ProtoClient>());
        // Connects without waiting, so all sockets connect at the same time; ProtoClient fills
        // greeting and packets by itself as the event loop runs.
        clients.back()->socket.connectToHost(QHostAddress::LocalHost, service.port());
    }
    auto count = [&](auto pred) {
        return int(std::count_if(clients.begin(), clients.end(), [&](const auto &c) { return pred(*c); }));
    };
    ASSERT_TRUE(RunUntil([&] { return count([](ProtoClient &c) { return !c.greeting.isEmpty(); }) == N; }, 60000))
        << count([](ProtoClient &c) { return !c.greeting.isEmpty(); }) << " greeted";

    for (auto &c : clients)
        c->post(Packet(QStringLiteral("GetDateTime")));
    ASSERT_TRUE(RunUntil([&] { return count([](ProtoClient &c) { return c.packets.size() == 1; }) == N; }, 60000))
        << count([](ProtoClient &c) { return c.packets.size() == 1; }) << " answered";
    const double now = nowSerial();
    for (auto &c : clients) {
        EXPECT_TRUE(c->packets[0].GetRes());
        // Each answered time must lie within 60 seconds of now.
        EXPECT_NEAR(c->packets[0].GetDate(QStringLiteral("DateTime")), now, 60.0 / 86400);
    }

    QElapsedTimer t;
    t.start();
    ProtoClient newcomer;
    ASSERT_TRUE(newcomer.connectTo(service.port()));
    EXPECT_TRUE(newcomer.request(QStringLiteral("GetDate")).GetRes());
    // With 1000 connections open, a new client must still be answered within 2 seconds.
    EXPECT_LT(t.elapsed(), 2000);

    // Nobody was dropped: everybody is still connected and answered again.
    EXPECT_EQ(count([](ProtoClient &c) { return c.closed; }), 0);
    for (auto &c : clients)
        c->post(Packet(QStringLiteral("GetDate")));
    ASSERT_TRUE(RunUntil([&] { return count([](ProtoClient &c) { return c.packets.size() == 2; }) == N; }, 60000));

    // Stopping the service closes every connection.
    EXPECT_EQ(service.stop(), 0);
    // Stopping the service must close every client socket.
    EXPECT_TRUE(RunUntil([&] { return count([](ProtoClient &c) { return c.closed; }) == N; }, 30000));
}
