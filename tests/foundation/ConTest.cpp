/*
 * Exercises the packet connection over real loopback TCP sockets, together with the line splitter
 * it reads through. TestCon opens up TCon's protected AttachSocket, Send and WritePack and records
 * whatever reaches its PackReceived, ReceiveError and DispatchError overrides, so one instance can
 * write while another is inspected. Loopback starts a LineServer on an ephemeral port, connects a
 * client TLineSocket and runs the event loop until both ends are connected. Tests then write
 * packets or raw bytes from one end and call RunUntil until the expected callback, answer or
 * disconnect has happened.
 */
#include "foundation/Abort.h"
#include "foundation/Con.h"
#include "foundation/ExceptionPos.h"
#include "foundation/LineBuffer.h"
#include "foundation/LineSocket.h"
#include "foundation/Pack.h"
#include "foundation/PackLine.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every TestCon is built from this one value, which is what lets an instance read the lines
// another instance wrote in the same test.
const QByteArray Secret = "a transport secret of the tests";

// A connection object whose protected operations the tests drive and whose callbacks they record.
class TestCon : public TCon
{
public:
    TestCon() : TCon(Secret) {}
    using TCon::AttachSocket;
    using TCon::Send;
    using TCon::WritePack;

    QList<QByteArray> received;
    QStringList receiveErrors;
    QStringList dispatchErrors;
    // Optional hook run for each received packet after its bytes are recorded; tests use it to
    // answer from inside the receive path or to throw so that a dispatch error is raised.
    std::function<void(TLineSocket *, TPack &)> onPack;

protected:
    void PackReceived(TLineSocket *socket, TPack &pack) override
    {
        // The bytes are stored before the hook runs, so a packet whose hook throws has still been
        // recorded.
        received << pack.ToBytes();
        if (onPack)
            onPack(socket, pack);
    }
    void ReceiveError(TLineSocket *, const QString &message) override { receiveErrors << message; }
    void DispatchError(TLineSocket *, const QString &message) override { dispatchErrors << message; }
};

// Accepts connections on 127.0.0.1 as line sockets.
class LineServer : public QTcpServer
{
public:
    LineServer() { EXPECT_TRUE(listen(QHostAddress::LocalHost, 0)); }

protected:
    // Replaces the default accepted socket with a TLineSocket parented to the server, which is
    // what makes the static_cast of nextPendingConnection in Loopback valid.
    void incomingConnection(qintptr fd) override
    {
        auto *s = new TLineSocket(this);
        s->setSocketDescriptor(fd);
        addPendingConnection(s);
    }
};

// Two connected line sockets on loopback: `client` and the accepted `peer`.
struct Loopback
{
    LineServer server;
    TLineSocket client;
    TLineSocket *peer = nullptr;

    Loopback()
    {
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        // Both conditions are polled because either side may see its connection first; the peer is
        // taken from the server only once, and the wait ends when the peer exists and the client
        // reports ConnectedState.
        EXPECT_TRUE(RunUntil([&] {
            if (!peer && server.hasPendingConnections())
                peer = static_cast<TLineSocket *>(server.nextPendingConnection());
            return peer && client.state() == QAbstractSocket::ConnectedState;
        }));
    }
};

// A packet carrying only its command, the starting point for the requests, answers and markers
// below.
TPack packet(const QString &com)
{
    TPack p;
    p.AddCom(com);
    return p;
}

} // namespace

TEST(LineBuffer, SplitsAtCrLfAndBoundsTheLength)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        TLineBuffer::Result last;
    };
    // max is exactly MaxLine bytes, the longest body accepted: max followed by CRLF still yields a
    // line, one more byte gives TooLong whether or not the line has ended, and max plus a lone CR
    // waits because that CR may begin the terminator.
    const QByteArray max(TLineBuffer::MaxLine, 'x');
    const Case cases[] = {
        {"two lines in one chunk", {"ab\r\ncd\r\n"}, {"ab", "cd"}, TLineBuffer::Result::NeedMore},
        {"line split across chunks", {"ab", "c\r", "\nd"}, {"abc"}, TLineBuffer::Result::NeedMore},
        {"lone LF stays in the line", {"a\nb\r\n"}, {"a\nb"}, TLineBuffer::Result::NeedMore},
        {"empty line", {"\r\n"}, {""}, TLineBuffer::Result::NeedMore},
        {"longest line", {max, "\r\n"}, {max}, TLineBuffer::Result::NeedMore},
        {"longest line with its CR still pending", {max + "\r"}, {}, TLineBuffer::Result::NeedMore},
        {"complete line one byte too long", {max + "x\r\n"}, {}, TLineBuffer::Result::TooLong},
        {"unfinished line too long", {max, "xy"}, {}, TLineBuffer::Result::TooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLineBuffer b;
        QList<QByteArray> lines;
        TLineBuffer::Result r = TLineBuffer::Result::NeedMore;
        // Each chunk is appended and then drained of every complete line; r keeps the result of
        // the last Take, which is compared with the case's expected last result, and after TooLong
        // the remaining chunks are not fed.
        for (const QByteArray &chunk : c.chunks) {
            b.Append(chunk);
            QByteArray line;
            while ((r = b.Take(line)) == TLineBuffer::Result::Line)
                lines << line;
            if (r == TLineBuffer::Result::TooLong)
                break;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r, c.last);
    }
}

TEST(Con, PacketNeedingSeveralBase64LinesTravelsAsOneJoinedLine)
{
    Loopback net;
    TestCon sender;
    TestCon receiver;
    // raw collects the wire bytes by peeking, which leaves them in the socket for the receiver to
    // read; 1 << 20 is only an upper bound on what one peek returns.
    QByteArray raw;
    // Look at the raw line on the wire before the receiver takes it (connected first, so called first).
    QObject::connect(net.peer, &QIODevice::readyRead, net.peer, [&] { raw += net.peer->peek(1 << 20); });
    sender.AttachSocket(&net.client);
    receiver.AttachSocket(net.peer);
    const QString text(400, u'ж');
    // 400 Cyrillic characters give an encrypted packet long enough to need several 64-character
    // Base64 groups. The final false is the flag the waiting tests set to true; here the test runs
    // the loop itself until the receiver has the packet.
    sender.Send(&net.client, QStringLiteral("Long"), {QStringLiteral("Text")}, {Variant(text)}, false);
    ASSERT_TRUE(RunUntil([&] { return receiver.received.size() == 1; }));

    // The expected packet is built field by field, so the byte comparison shows the text arrived
    // unchanged.
    TPack expected = packet(QStringLiteral("Long"));
    expected.AddStr(QStringLiteral("Text"), text);
    EXPECT_EQ(receiver.received[0], expected.ToBytes());
    ASSERT_TRUE(raw.endsWith("\r\n"));
    EXPECT_EQ(raw.count("\r\n"), 1);
    // Dropping the CRLF and splitting at '-' turns k groups joined by "--" into 2k - 1 pieces, so
    // more than three pieces means at least three groups. Every group but the last must be 64
    // characters long and be followed by the empty piece between the two dashes; the last group
    // may be shorter.
    const QList<QByteArray> groups = raw.chopped(2).split('-');
    // "a--b" splits into "a", "", "b".
    ASSERT_GT(groups.size(), 3);
    for (qsizetype i = 0; i < groups.size(); i += 2) {
        if (i + 1 < groups.size()) {
            EXPECT_EQ(groups[i].size(), 64);
            EXPECT_TRUE(groups[i + 1].isEmpty());
        }
    }
}

TEST(Con, TwoWaitingRequestsAreMatchedWhateverTheOrderOfTheAnswers)
{
    Loopback net;
    TestCon client;
    TestCon server;
    client.AttachSocket(&net.client);
    server.AttachSocket(net.peer);

    // The server holds the requests until both are in, then answers the second first.
    QList<std::pair<QString, qint64>> requests;
    // The server records each request's command and InRetId; an answer copies that InRetId into
    // OutRetId, which is how the client pairs it with the waiting request. Nothing is answered
    // until the second request has arrived.
    server.onPack = [&](TLineSocket *socket, TPack &p) {
        requests << std::make_pair(p.GetCom(), p.GetInt(QStringLiteral("InRetId")));
        if (requests.size() < 2)
            return;
        // Index 1 first: B's answer is written before A's.
        for (int i : {1, 0}) {
            TPack answer = packet(requests[i].first);
            answer.AddInt(QStringLiteral("OutRetId"), requests[i].second);
            answer.AddStr(QStringLiteral("Answer"), QStringLiteral("to ") + requests[i].first);
            server.WritePack(socket, answer);
        }
    };

    // order records the answers in the sequence the two Send calls return them.
    QStringList order;
    // The second request is sent while the first one waits (the wait runs the event loop).
    QTimer::singleShot(0, &client, [&] {
        // This zero-delay timer can only fire once the event loop runs, that is inside A's wait,
        // so B's Send is nested within A's. B's answer is written first, so B's Send returns first
        // and "to B" is appended before A's Send returns.
        TPack *b = client.Send(&net.client, QStringLiteral("B"), {}, {}, true);
        order << b->GetStr(QStringLiteral("Answer"));
        EXPECT_TRUE(client.RemoveFromWaitQueue(b));
    });
    TPack *a = client.Send(&net.client, QStringLiteral("A"), {}, {}, true);
    order << a->GetStr(QStringLiteral("Answer"));
    // A is this client's first request, so its id is 1.
    EXPECT_EQ(a->GetInt(QStringLiteral("OutRetId")), 1);
    EXPECT_TRUE(client.RemoveFromWaitQueue(a));
    // Removal succeeds once; a second removal of the same answer returns false.
    EXPECT_FALSE(client.RemoveFromWaitQueue(a));

    EXPECT_EQ(order, (QStringList{QStringLiteral("to B"), QStringLiteral("to A")}));
    EXPECT_EQ(client.WaitQueueSize(), 0);
    EXPECT_TRUE(client.received.isEmpty());
}

TEST(Con, AnswerNobodyWaitsForStaysWithinItsBound)
{
    struct Case
    {
        qsizetype maxStray;
        int sent;
        qsizetype kept;
    };
    // Answers with an OutRetId nobody waits for are kept in the wait queue up to MaxStrayAnswers:
    // one answer under a bound of 256 keeps one, five under a bound of two keep two, and a bound
    // of zero keeps none.
    for (const Case &c : {Case{256, 1, 1}, Case{2, 5, 2}, Case{0, 3, 0}}) {
        SCOPED_TRACE(c.maxStray);
        Loopback net;
        TestCon client;
        TestCon server;
        client.MaxStrayAnswers = c.maxStray;
        client.AttachSocket(&net.client);
        for (int i = 0; i < c.sent; ++i) {
            TPack answer = packet(QStringLiteral("GetDate"));
            answer.AddInt(QStringLiteral("OutRetId"), 77 + i);
            server.WritePack(net.peer, answer);
        }
        TPack marker = packet(QStringLiteral("Marker"));
        server.WritePack(net.peer, marker);
        // The marker has no OutRetId, so it goes to PackReceived; since it was written after the
        // answers on the same connection, its arrival means every answer has been processed.
        ASSERT_TRUE(RunUntil([&] { return client.received.size() == 1; }));
        EXPECT_EQ(client.WaitQueueSize(), c.kept);
        // Dropping answers over the bound raises no dispatch error.
        EXPECT_TRUE(client.dispatchErrors.isEmpty());
    }
}

TEST(Con, BadLinesCloseTheConnectionWithTheirError)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *error;
    };
    // The JSON line fails at the Base64 step; 70000 bytes without a CRLF and 66000 bytes with one
    // both exceed the 65536-byte limit, so the length error comes whether or not the line has
    // ended.
    const Case cases[] = {
        {"plain JSON line", "{\"Com\":\"Ping\"}\r\n", "Ошибка декодирования Base64"},
        {"over-long line", QByteArray(70000, 'A'), "Принята строка длиннее 65536 байт."},
        {"over-long line that ends", QByteArray(66000, 'A') + "\r\n", "Принята строка длиннее 65536 байт."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loopback net;
        TestCon con;
        con.AttachSocket(&net.client);
        bool peerClosed = false;
        QObject::connect(net.peer, &QAbstractSocket::disconnected, [&] { peerClosed = true; });
        net.peer->write(c.bytes);
        // A good line sent after the bad one is never handed on.
        TestCon other;
        // other shares the secret, so it writes a valid line behind the bad bytes on the same
        // peer.
        other.WritePack(net.peer, packet(QStringLiteral("After")));
        // The connection under test closes its socket on the error, which the peer sees as a
        // disconnect.
        ASSERT_TRUE(RunUntil([&] { return peerClosed; }));
        // Exactly one receive error: reading stops at the first bad line.
        ASSERT_EQ(con.receiveErrors.size(), 1);
        EXPECT_TRUE(con.receiveErrors[0].startsWith(QString::fromUtf8(c.error))) << con.receiveErrors[0].toStdString();
        EXPECT_TRUE(con.received.isEmpty());
        EXPECT_EQ(net.client.state(), QAbstractSocket::UnconnectedState);
    }
}

TEST(Con, ErrorWhileHandingOnClosesTheConnection)
{
    Loopback net;
    TestCon con;
    con.AttachSocket(&net.client);
    // Reading a pair the packet lacks throws inside the handler; that error goes to DispatchError
    // rather than ReceiveError, and the connection is closed all the same.
    con.onPack = [](TLineSocket *, TPack &p) { p.GetInt(QStringLiteral("Missing")); };
    bool peerClosed = false;
    QObject::connect(net.peer, &QAbstractSocket::disconnected, [&] { peerClosed = true; });
    TestCon other;
    other.WritePack(net.peer, packet(QStringLiteral("Any")));
    ASSERT_TRUE(RunUntil([&] { return peerClosed; }));
    ASSERT_EQ(con.dispatchErrors.size(), 1);
    EXPECT_EQ(con.dispatchErrors[0], QStringLiteral("TPack: Пара \"Missing\" не найдена."));
}

TEST(Con, WaitingRequestEndsSilentlyWhenTheConnectionCloses)
{
    Loopback net;
    TestCon client;
    client.AttachSocket(&net.client);
    // The peer closes as soon as the request arrives.
    QObject::connect(net.peer, &QIODevice::readyRead, net.peer, [&] { net.peer->disconnectFromHost(); });
    // The waiting Send ends by throwing EAbort instead of returning an answer, and leaves nothing
    // in the wait queue.
    EXPECT_THROW(client.Send(&net.client, QStringLiteral("GetDate"), {}, {}, true), EAbort);
    EXPECT_EQ(client.WaitQueueSize(), 0);
}

TEST(Con, ValuesAreAddedByTheirType)
{
    TPack p = packet(QStringLiteral("Put"));
    TCon::AddValue(p, QStringLiteral("I"), Variant(42));
    TCon::AddValue(p, QStringLiteral("B"), Variant(true));
    TCon::AddValue(p, QStringLiteral("S"), Variant(QStringLiteral("Да")));
    TCon::AddValue(p, QStringLiteral("D"), Variant::fromDateTime(45000.25));
    EXPECT_EQ(p.ToBytes(), QByteArray(R"({"Com":"Put","I":42,"B":true,"S":"\u0414\u0430","D":45000.25})"));

    struct Case
    {
        Variant value;
        const char *message;
    };
    // Doubles, nulls and currency values are refused with a message giving the value's kind number
    // and its text; the currency value built from the scaled integer 12345 shows as 1.2345.
    const Case cases[] = {
        {Variant(1.5), "Ошибка добавления данных в пакет: неизвестный тип данных \"5\" значения \"1.5\"."},
        {Variant::null(), "Ошибка добавления данных в пакет: неизвестный тип данных \"1\" значения \"\"."},
        {Variant::fromCurrencyScaled(12345), "Ошибка добавления данных в пакет: неизвестный тип данных \"6\" "
                                             "значения \"1.2345\"."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ERROR_TEXT_OF(TCon::AddValue(p, QStringLiteral("X"), c.value)), QString::fromUtf8(c.message));
}
