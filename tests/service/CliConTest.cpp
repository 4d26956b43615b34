#include "client/core/CliCon.h"
#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"
#include "tests/service/FakeService.h"
#include "tests/service/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A session whose OnTerminate calls are recorded.
struct Session
{
    // Uses the same default transport key as FakeService, so packets from either side decrypt on
    // the other.
    TCliCon con{TransportKey::Default()};
    QStringList terminated;

    Session()
    {
        // The callback keeps a pointer to this Session, so a Session has to stay where it was
        // built while con can still call it.
        con.OnTerminate = [this](const QString &reason) { terminated << reason; };
    }

    QString connectTo(quint16 port)
    {
        // The port goes in as text because Connect parses it; ERROR_TEXT_OF gives an empty string
        // when Connect succeeds, which is why tests compare it with QString().
        return ERROR_TEXT_OF(con.Connect(QStringLiteral("127.0.0.1"), QString::number(port)));
    }

    // Lets the event loop run a little, for what may (wrongly) still come.
    static void settle() { RunUntil([] { return false; }, 200); }
};

} // namespace

TEST(CliCon, GreetingDecidesWhetherTheSessionStarts)
{
    struct Case
    {
        const char *name;
        QByteArray greeting;
        const char *error;
    };
    // An empty error text marks the one accepted greeting; an empty greeting makes FakeService
    // close the connection without writing anything.
    const Case cases[] = {
        {"the service's greeting", "Welcome to Norvalex Server. Protocol 3.\r\n", ""},
        {"protocol 4", "Welcome to Norvalex Server. Protocol 4.\r\n",
         "Версии протоколов клиента и сервера не совпадают."},
        {"busy", "Sorry, too many clients\r\n", "Извините, слишком много подключений."},
        {"no protocol number", "Hello there.\r\n", "Неверное приветствие сервера."},
        {"closed before greeting", "", "Сервер закрыл соединение, не прислав приветствия."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.greeting = c.greeting;
        Session s;
        EXPECT_EQ(s.connectTo(service.port()), QString::fromUtf8(c.error));
        // *c.error == 0 holds only for the empty error text, so Connected must be true for exactly
        // the accepted greeting.
        EXPECT_EQ(s.con.Connected(), *c.error == 0);
        Session::settle();
        // A refused greeting is the error of Connect, never a lost session.
        EXPECT_TRUE(s.terminated.isEmpty()) << s.terminated.join(u'|').toStdString();
    }
}

TEST(CliCon, ConnectFailuresAreRaised)
{
    Session s;
    // freePort gives a port nothing listens on, so the connection is refused and the message
    // carries that errno value.
    EXPECT_EQ(s.connectTo(ServiceProcess::freePort()), QStringLiteral("Ошибка #%1.").arg(ECONNREFUSED));
    EXPECT_EQ(ERROR_TEXT_OF(s.con.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("port"))),
              QStringLiteral("Неверный номер порта сервера \"port\"."));

    FakeService service;
    // The same Session connects twice: the second Connect, made while the first session is open,
    // must fail with its own error instead of opening another connection.
    EXPECT_EQ(s.connectTo(service.port()), QString());
    EXPECT_EQ(s.connectTo(service.port()),
              QStringLiteral("Уже производится попытка подключения или подключение уже установлено."));
    Session::settle();
    EXPECT_TRUE(s.terminated.isEmpty());
}

TEST(CliCon, RequestsReadTheAnswersAndLeaveNothingBehind)
{
    FakeService service;
    Session s;
    ASSERT_EQ(s.connectTo(service.port()), QString());
    // GetDbLocation stores the answer in DatabaseName rather than returning it.
    s.con.GetDbLocation();
    EXPECT_EQ(s.con.DatabaseName, QStringLiteral("fake:/db.fdb"));
    EXPECT_GT(s.con.GetDateTime(), 40000.0);

    // From here on every command gets Res false with this error, so both GetDate and GetDbLocation
    // must raise exactly that text.
    service.respond = [&](TLineSocket *socket, TPack &request) {
        service.answer(socket, request, [](TPack &a) { a.AddResFalse(QStringLiteral("Часы сервера недоступны.")); });
    };
    EXPECT_EQ(ERROR_TEXT_OF(s.con.GetDate()), QStringLiteral("Часы сервера недоступны."));
    EXPECT_EQ(ERROR_TEXT_OF(s.con.GetDbLocation()), QStringLiteral("Часы сервера недоступны."));
    // Failed requests must not leave entries waiting for an answer.
    EXPECT_EQ(s.con.WaitQueueSize(), 0);
    // FakeService records commands in arrival order, failed requests included.
    EXPECT_EQ(service.commands, (QStringList{QStringLiteral("GetDbLocation"), QStringLiteral("GetDateTime"),
                                             QStringLiteral("GetDate"), QStringLiteral("GetDbLocation")}));
}

TEST(CliCon, KeepAlivePingGoesOutAfterSilenceOnly)
{
    FakeService service;
    Session s;
    // A short interval keeps the test fast; it is set before Connect so the first ping already
    // uses it.
    s.con.Timer.setInterval(500);
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    ASSERT_EQ(s.connectTo(service.port()), QString());
    ASSERT_TRUE(RunUntil([&] { return service.commands.contains(QStringLiteral("Ping")); }));
    // 450 rather than 500 ms leaves room for timer slack while still proving that the ping waited
    // for the silence.
    EXPECT_GE(sinceConnect.elapsed(), 450);
    EXPECT_EQ(service.commands, QStringList{QStringLiteral("Ping")});

    // Requests more often than the interval postpone the ping.
    service.commands.clear();
    QElapsedTimer busy;
    busy.start();
    // A GetDate about every 100 ms for 1.2 s, more than twice the 500 ms interval: each request
    // restarts the silence, so a ping must never go out.
    while (busy.elapsed() < 1200) {
        s.con.GetDate();
        RunUntil([] { return false; }, 100);
    }
    EXPECT_FALSE(service.commands.contains(QStringLiteral("Ping"))) << service.commands.join(u' ').toStdString();
    EXPECT_TRUE(s.terminated.isEmpty());
}

TEST(CliCon, EndOfAnEstablishedSessionIsReportedOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeService &, Session &)> end;
        // An empty reason differs from null: the session's end is reported, only with an empty
        // text.
        const char *reason;   // null: not reported
    };
    const Case cases[] = {
        {"service sends Discon with a reason",
         [](FakeService &f, Session &) {
             TPack discon;
             discon.AddCom(QStringLiteral("Discon"));
             discon.AddErr(QStringLiteral("Причина разрыва."));
             // The reason inside Discon must be reported, and the close that follows it must not
             // add a second report.
             f.WritePack(f.client, discon);
             f.client->disconnectFromHost();
         },
         "Причина разрыва."},
        {"service sends an undecodable line",
         [](FakeService &f, Session &) { f.client->write("not a packet\r\n"); },
         "Ошибка декодирования Base64: строка не является правильной записью Base64."},
        {"service closes", [](FakeService &f, Session &) { f.client->disconnectFromHost(); }, ""},
        {"client logs out", [](FakeService &, Session &s) { s.con.Disconnect(); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        Session s;
        ASSERT_EQ(s.connectTo(service.port()), QString());
        c.end(service, s);
        // For reported endings, wait for the first report, then settle so a second one would show;
        // comparing the whole list proves exactly one report.
        if (c.reason) {
            ASSERT_TRUE(RunUntil([&] { return !s.terminated.isEmpty(); }));
            Session::settle();
            EXPECT_EQ(s.terminated, QStringList{QString::fromUtf8(c.reason)});
        } else {
            // On logout the client sends Discon itself; once the service has seen it, nothing may
            // be reported.
            ASSERT_TRUE(RunUntil([&] { return service.commands.contains(QStringLiteral("Discon")); }));
            Session::settle();
            EXPECT_TRUE(s.terminated.isEmpty());
        }
        EXPECT_FALSE(s.con.Connected());
    }
}

TEST(CliCon, LogoutAndNewLoginDoNotReportTheOldSession)
{
    FakeService service;
    Session s;
    ASSERT_EQ(s.connectTo(service.port()), QString());
    // Logging out and in on the same TCliCon: a late close of the old connection must not fire
    // OnTerminate for the new session, and GetDbLocation proves the new session works.
    s.con.Disconnect();
    ASSERT_EQ(s.connectTo(service.port()), QString());
    s.con.GetDbLocation();
    Session::settle();
    EXPECT_TRUE(s.terminated.isEmpty());
    EXPECT_TRUE(s.con.Connected());
}
