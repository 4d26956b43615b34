/*
 * Server side of the line protocol. The Listener takes accepting over from QTcpServer and passes
 * each new descriptor to TSrvCon::accept. accept wraps it in a TWSocketServerClient, attaches it
 * to TCon's packet handling and greets it; TCon then calls PackReceived for each packet. One
 * repeating timer drops silent clients. A single-shot timer resumes accepting after a descriptor
 * shortage. Start sets all of this up; Stop closes the listener and asks every client to close.
 */
#include "service/SrvCon.h"

#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/Pack.h"

#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

// A client that sends requests but does not read the answers is dropped once this much waits to go out to it.
constexpr qint64 MaxPendingOutput = 1 << 20;

} // namespace

// Listens through QTcpServer but accepts by itself: a failed accept (out of descriptors) leaves the connection
// waiting in the queue, and a listener that kept watching the socket would be woken for it again at once.
class TSrvCon::Listener : public QTcpServer
{
public:
    explicit Listener(TSrvCon &owner) : m_owner(owner) {}

    // Called once listening: from here on this listener, not QTcpServer, takes the connections.
    void TakeOverAccepting()
    {
        // Stops QTcpServer's own watch of the socket, so only the notifier below reacts to waiting
        // connections.
        pauseAccepting();
        // Created after listen has succeeded, so socketDescriptor() is valid.
        m_notifier = std::make_unique<QSocketNotifier>(socketDescriptor(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { AcceptPending(); });
    }
    void Close()
    {
        m_notifier.reset();
        close();
    }
    void Resume()
    {
        if (m_notifier)
            m_notifier->setEnabled(true);
    }

private:
    void AcceptPending()
    {
        // A bounded batch; the notifier calls again while more wait.
        for (int i = 0; i < 128; ++i) {
            // Non-blocking and close-on-exec are set on the new descriptor in the same call.
            const int fd = ::accept4(int(socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                m_owner.accept(fd);
                continue;
            }
            // An interrupted call, or a client that gave up while queued, only moves on to the
            // next try.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: stop watching until the owner tries again.
            m_notifier->setEnabled(false);
            m_owner.acceptFailed(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }

    TSrvCon &m_owner;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Clock defaults to the local current time. It is a public member, so it can be replaced after
// construction.
TSrvCon::TSrvCon(const QByteArray &transportSecret, QObject *parent)
    : TCon(transportSecret, parent), Clock([] { return QDateTime::currentDateTime(); })
{
    // Nobody on this side ever waits for an answer: a client's "answers" are dropped at once.
    MaxStrayAnswers = 0;
    // dropIdle runs on m_timer, which starts only in Start.
    connect(&m_timer, &QTimer::timeout, this, &TSrvCon::dropIdle);
    m_acceptRetry.setSingleShot(true);
    // Re-enables the notifier disabled in AcceptPending. It does nothing once Stop has freed the
    // listener.
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_listener)
            m_listener->Resume();
    });
}

TSrvCon::~TSrvCon()
{
    // Stop asks the clients to close only later, so the ones still held are deleted here. Their
    // signals to this object are cut first, so the handler that edits m_clients cannot run while
    // the set is being iterated.
    Stop();
    for (TWSocketServerClient *c : std::as_const(m_clients)) {
        disconnect(c, nullptr, this, nullptr);
        delete c;
    }
}

QByteArray TSrvCon::Greeting()
{
    // With Protocol 3 the line reads "Welcome to Norvalex Server. Protocol 3." followed by CR LF.
    return Format(QStringLiteral("Welcome to %s Server. Protocol %d."), {QStringLiteral("Norvalex"), Protocol})
               .toLatin1()
           + "\r\n";
}

void TSrvCon::Start(quint16 APort, const QHostAddress &AAddress)
{
    if (Listening())
        return;
    auto listener = std::make_unique<Listener>(*this);
    // Many clients may connect at the same moment (the start of a working day).
    listener->setListenBacklogSize(1024);
    // On failure the local listener is freed on unwinding and m_listener stays empty, so
    // Listening() stays false.
    if (!listener->listen(AAddress, APort))
        RaiseErrFmt(QStringLiteral("Не удалось открыть порт %d: %s"), {APort, listener->errorString()});
    listener->TakeOverAccepting();
    m_listener = std::move(listener);
    // The idle check runs only while listening. Stop halts it first.
    m_timer.start(IdleCheckInterval);
}

void TSrvCon::Stop()
{
    if (!Listening())
        return;
    m_timer.stop();
    // Stopped before the listener goes, so no pending retry resumes a listener that is being
    // closed.
    m_acceptRetry.stop();
    m_listener->Close();
    m_listener.reset();
    // Iterates a copy, because a client leaving m_clients while closing must not disturb the loop.
    const QSet<TWSocketServerClient *> clients = m_clients;
    for (TWSocketServerClient *c : clients)
        c->CloseDelayed();
}

bool TSrvCon::Listening() const
{
    return m_listener && m_listener->isListening();
}

quint16 TSrvCon::Port() const
{
    // 0 when not listening, including after a failed Start.
    return m_listener ? m_listener->serverPort() : 0;
}

void TSrvCon::acceptFailed(const QString &reason)
{
    // Warns only on the first failure of a run. m_acceptFailing stays true until an accept
    // succeeds, so later failed retries log nothing.
    if (!m_acceptFailing && LogWarning)
        LogWarning(QStringLiteral("Не удалось принять подключение клиента: %1. Приём новых подключений "
                                  "приостановлен и повторяется каждые %2 мс.")
                       .arg(reason)
                       .arg(AcceptPause.count()));
    m_acceptFailing = true;
    // Each failure restarts the single-shot retry, so accepting is tried again AcceptPause after
    // the latest failure.
    m_acceptRetry.start(AcceptPause);
}

void TSrvCon::accept(qintptr descriptor)
{
    // The first successful accept after a run of failures logs the recovery once.
    if (m_acceptFailing) {
        m_acceptFailing = false;
        if (LogWarning)
            LogWarning(QStringLiteral("Приём подключений клиентов возобновлён."));
    }
    auto *client = new TWSocketServerClient(this);
    // A descriptor the socket refuses is not registered, and the client object is freed.
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Starts the idle clock at connection time, so a client that never sends anything is dropped
    // after IdleLimit.
    client->LastActivity = std::chrono::steady_clock::now();
    m_clients.insert(client);
    // deleteLater is used because this handler runs inside the client's own signal.
    connect(client, &QAbstractSocket::disconnected, this, [this, client] {
        m_clients.remove(client);
        client->deleteLater();
    });
    AttachSocket(client);
    client->write(Greeting());
}

void TSrvCon::dropIdle()
{
    const auto now = std::chrono::steady_clock::now();
    const QSet<TWSocketServerClient *> clients = m_clients;
    // For example, with the defaults (check every 1 min, limit 5 min), a client last heard at 0:00
    // is still kept at the 5:00 check and aborted at 6:00. So silence can last up to about
    // IdleLimit plus IdleCheckInterval.
    for (TWSocketServerClient *c : clients)
        if (now - c->LastActivity > IdleLimit)
            c->abort();
}

void TSrvCon::PackReceived(TLineSocket *socket, TPack &pack)
{
    auto *client = static_cast<TWSocketServerClient *>(socket);
    // Every answer repeats the command name, and echoes InRetId as OutRetId when the request
    // carries one.
    const QString com = pack.GetCom();
    TPack answer;
    answer.AddCom(com);
    if (pack.HasPair(QStringLiteral("InRetId")))
        answer.AddInt(QStringLiteral("OutRetId"), pack.GetInt(QStringLiteral("InRetId")));
    // Any packet refreshes the activity time, including Ping, Discon and unknown commands.
    client->LastActivity = std::chrono::steady_clock::now();

    if (com == QLatin1String("GetDbLocation")) {
        answer.AddResTrue();
        answer.AddStr(QStringLiteral("DatabaseName"), DatabaseName);
    } else if (com == QLatin1String("GetDate")) {
        answer.AddResTrue();
        answer.AddDate(QStringLiteral("Date"), DateSerial::fromDate(Clock().date()));
    } else if (com == QLatin1String("GetDateTime")) {
        answer.AddResTrue();
        answer.AddDate(QStringLiteral("DateTime"), DateSerial::fromDateTime(Clock()));
    } else if (com == QLatin1String("Ping")) {
        // Ping gets no answer; its only effect is the activity time set above.
        return;
    } else if (com == QLatin1String("Discon")) {
        // Discon gets no answer; the client is closed after its pending output.
        client->CloseDelayed();
        return;
    } else {
        // An unknown command gets a false result naming the command, and then the connection
        // closes.
        answer.AddResFalse(QStringLiteral("Неизвестная команда протокола: ") + com + QStringLiteral("."));
        WritePack(client, answer);
        client->CloseDelayed();
        return;
    }
    WritePack(client, answer);
    // After an answer is queued, a client with more than 1 MiB (1 << 20 bytes) of unsent output is
    // cut off at once.
    if (client->bytesToWrite() > MaxPendingOutput)
        client->abort();
}

void TSrvCon::sendDiscon(TLineSocket *socket, const QString &message)
{
    TPack discon;
    discon.AddCom(QStringLiteral("Discon"));
    discon.AddErr(message);
    WritePack(socket, discon);
}

void TSrvCon::ReceiveError(TLineSocket *socket, const QString &message)
{
    // A receive error, like a dispatch error below, is sent to the client as a Discon packet
    // carrying the message. The socket is not closed here.
    sendDiscon(socket, message);
}

void TSrvCon::DispatchError(TLineSocket *socket, const QString &message)
{
    sendDiscon(socket, message);
}
