/*
 * In-process tests of TSrvCon, reached through ProtoClient connections on a system-chosen local
 * port. They cover dropping idle clients at the check tick and answering date requests from a
 * replaceable clock. They also cover repeated Start and Stop, Start failing on a taken port, and
 * answer packets from clients leaving no entry in the server's wait queue. Each test runs the Qt
 * event loop through RunUntil while waiting.
 */
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"
#include "service/SrvCon.h"
#include "tests/service/ProtoClient.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The minute tick and the five-minute limit scaled down 200 times: a tick every 300 ms, a limit of 1.5 s, and
// the client's keep-alive every 1.2 s (its four minutes).
TEST(SrvCon, SilentClientsAreDroppedAtTheNextTickAndPingingOnesKept)
{
    TSrvCon srv(TransportKey::Default());
    srv.IdleCheckInterval = 300ms;
    srv.IdleLimit = 1500ms;
    srv.Start(0, QHostAddress::LocalHost);

    ProtoClient silent, pinging, busy;
    ASSERT_TRUE(silent.connectTo(srv.Port()));
    ASSERT_TRUE(pinging.connectTo(srv.Port()));
    ASSERT_TRUE(busy.connectTo(srv.Port()));
    EXPECT_EQ(srv.ClientCount(), 3);

    QElapsedTimer clock;
    clock.start();
    qint64 lastPing = 0;
    qint64 lastRequest = 0;
    qint64 silentDroppedAt = -1;
    // Both timers start at 0, so busy sends GetDate from 400 ms on and pinging sends Ping at 1.2 s
    // and 2.4 s. Each gap stays under the 1.5 s limit, while silent sends nothing after
    // connecting.
    while (clock.elapsed() < 3000) {
        RunUntil([] { return false; }, 50);
        if (clock.elapsed() - lastPing >= 1200) {
            pinging.post(Packet(QStringLiteral("Ping")));
            lastPing = clock.elapsed();
        }
        if (clock.elapsed() - lastRequest >= 400) {
            busy.request(QStringLiteral("GetDate"));
            lastRequest = clock.elapsed();
        }
        if (silent.closed && silentDroppedAt < 0)
            silentDroppedAt = clock.elapsed();
    }
    // Silent passes 1.5 s without traffic and is then dropped at the next 300 ms tick. The
    // 1400–2500 window allows for where the ticks fall and for a loaded machine.
    EXPECT_GE(silentDroppedAt, 1400);
    EXPECT_LE(silentDroppedAt, 2500);
    // Dropped without a message.
    EXPECT_TRUE(silent.packets.isEmpty());
    EXPECT_TRUE(silent.receiveErrors.isEmpty());
    EXPECT_FALSE(pinging.closed);
    EXPECT_FALSE(busy.closed);
    EXPECT_TRUE(pinging.packets.isEmpty());
    EXPECT_EQ(srv.ClientCount(), 2);
}

TEST(SrvCon, DatesComeFromTheServiceClock)
{
    TSrvCon srv(TransportKey::Default());
    QDateTime now;
    srv.Clock = [&] { return now; };
    srv.Start(0, QHostAddress::LocalHost);
    ProtoClient client;
    ASSERT_TRUE(client.connectTo(srv.Port()));

    struct Case
    {
        QDateTime clock;
        double date;
        double dateTime;
    };
    // Dates are serial days where 1899-12-30 is 0, so noon that day gives 0.5. The time part is a
    // fraction of 86 400 000 ms, so 23:59:59.999 adds 86399999/86400000.
    const double day = DateSerial::fromDate(QDate(2024, 2, 29));
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), day, day + 86399999.0 / 86400000.0},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 500)), day + 1, day + 1 + 500.0 / 86400000.0},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock.toString(Qt::ISODateWithMs).toStdString());
        now = c.clock;
        const TPack date = client.request(QStringLiteral("GetDate"));
        const TPack dateTime = client.request(QStringLiteral("GetDateTime"));
        EXPECT_TRUE(date.GetRes());
        EXPECT_EQ(date.GetDate(QStringLiteral("Date")), c.date);
        EXPECT_NEAR(dateTime.GetDate(QStringLiteral("DateTime")), c.dateTime, 1e-9);
    }
}

TEST(SrvCon, StartAndStopAreIdempotentAndStopClosesEveryClient)
{
    TSrvCon srv(TransportKey::Default());
    srv.Start(0, QHostAddress::LocalHost);
    const quint16 port = srv.Port();
    // A second Start while listening must keep the first port rather than bind anew.
    srv.Start(0, QHostAddress::LocalHost);
    EXPECT_EQ(srv.Port(), port);

    ProtoClient a, b;
    ASSERT_TRUE(a.connectTo(port));
    ASSERT_TRUE(b.connectTo(port));
    srv.Stop();
    srv.Stop();
    EXPECT_FALSE(srv.Listening());
    EXPECT_TRUE(a.waitClosed());
    EXPECT_TRUE(b.waitClosed());

    QTcpServer taken;
    // Holding the port on every IPv4 address makes Start on it fail. The error text must begin
    // with the port message, and the server must stay not listening.
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    EXPECT_TRUE(ERROR_TEXT_OF(srv.Start(taken.serverPort())).startsWith(QStringLiteral("Не удалось открыть порт")));
    EXPECT_FALSE(srv.Listening());
}

TEST(SrvCon, AnswersFromClientsAreNotKept)
{
    TSrvCon srv(TransportKey::Default());
    srv.Start(0, QHostAddress::LocalHost);
    ProtoClient client;
    ASSERT_TRUE(client.connectTo(srv.Port()));
    for (int i = 0; i < 50; ++i) {
        TPack stray = Packet(QStringLiteral("GetDate"));
        // OutRetId marks these packets as answers. None of them may stay queued, so WaitQueueSize
        // is 0 after the real request below.
        stray.AddInt(QStringLiteral("OutRetId"), i);
        client.post(stray);
    }
    const TPack answer = client.request(QStringLiteral("GetDbLocation"));
    EXPECT_TRUE(answer.GetRes());
    EXPECT_EQ(srv.WaitQueueSize(), 0);
}
