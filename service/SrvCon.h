#pragma once

#include "foundation/Con.h"
#include "foundation/LineSocket.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;

// A client of the service: a line socket with the time its last packet arrived.
class TWSocketServerClient : public TLineSocket
{
    Q_OBJECT
public:
    using TLineSocket::TLineSocket;
    std::chrono::steady_clock::time_point LastActivity;
};

// The service's side of the protocol: listens for the clients, greets each with the protocol version and answers
// their commands (see PackReceived). Clients silent for longer than IdleLimit are dropped at the next idle check;
// silence is measured on a monotonic clock, so a change of the system time drops nobody.
//
// Runs in the thread that owns it, which must run an event loop. Owns the listener and the client sockets.
class TSrvCon : public TCon
{
    Q_OBJECT
public:
    static constexpr int Protocol = 3;

    explicit TSrvCon(const QByteArray &transportSecret, QObject *parent = nullptr);
    ~TSrvCon() override;

    // The greeting line sent to every accepted client, with its CR LF.
    static QByteArray Greeting();

    // Handed to every client that asks ("GetDbLocation"), unchanged and unchecked.
    QString DatabaseName;
    // The idle check runs every IdleCheckInterval and drops clients silent for more than IdleLimit. Set before
    // Start.
    std::chrono::milliseconds IdleCheckInterval{60000};
    std::chrono::milliseconds IdleLimit{5 * 60000};
    // The service's clock for "GetDate" and "GetDateTime" (local date and time).
    std::function<QDateTime()> Clock;
    // When a new client cannot be taken (the process is out of descriptors), accepting pauses this long and is
    // tried again, so that the waiting clients do not keep the loop busy; they are served once descriptors free.
    std::chrono::milliseconds AcceptPause{250};
    // Told once when accepting starts failing and once when it works again.
    std::function<void(const QString &message)> LogWarning;

    // Listens on the address and port; nothing when already listening. Raises when the port cannot be opened.
    void Start(quint16 APort, const QHostAddress &AAddress = QHostAddress::AnyIPv4);
    // Stops the idle check, closes the listener and disconnects every client; nothing when already stopped.
    void Stop();

    bool Listening() const;
    quint16 Port() const;
    qsizetype ClientCount() const { return m_clients.size(); }

protected:
    void PackReceived(TLineSocket *socket, TPack &pack) override;
    void ReceiveError(TLineSocket *socket, const QString &message) override;
    void DispatchError(TLineSocket *socket, const QString &message) override;

private:
    class Listener;
    void accept(qintptr descriptor);
    void acceptFailed(const QString &reason);
    void dropIdle();
    void sendDiscon(TLineSocket *socket, const QString &message);

    std::unique_ptr<Listener> m_listener;
    QTimer m_timer;
    QTimer m_acceptRetry;
    bool m_acceptFailing = false;
    QSet<TWSocketServerClient *> m_clients;
};
