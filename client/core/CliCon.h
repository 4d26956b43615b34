#pragma once

#include "foundation/Con.h"
#include "foundation/LineSocket.h"

#include <QTimer>

#include <functional>

// The reason a session ended: the service's or the transport's text, "Ошибка #<code>." or empty.
using TTerminateEvent = std::function<void(const QString &reason)>;

// The client's session with the coordination service: one TCP connection, opened at login and kept for the whole
// working session. Through it the client learns where the database is (GetDbLocation) and reads the common clock
// (GetDate, GetDateTime). A "Ping" goes out after KeepAlive of silence (4 minutes; the service drops clients
// silent for 5).
//
// When an established session ends while nobody expects it (the service closed it, sent "Discon", sent something
// undecodable, or the network failed), OnTerminate is called with the reason. It is not called after Disconnect,
// for a refused greeting, or when Connect itself fails: Connect raises instead.
//
// UI thread only. Requests wait by running the event loop (see TCon); a request whose connection closes ends with
// a silent abort.
class TCliCon : public TCon
{
    Q_OBJECT
public:
    static constexpr int Protocol = 3;
    static constexpr int KeepAlive = 240000;
    static constexpr int MsgConnectionClosed = WM_USER + 2;

    explicit TCliCon(const QByteArray &transportSecret, QObject *parent = nullptr);
    ~TCliCon() override;

    // Opens the connection and waits for the service's greeting. Raises "Ошибка #<code>." when the service cannot
    // be reached, and the service's refusal ("Извините, слишком много подключений.", "Версии протоколов клиента и
    // сервера не совпадают.").
    void Connect(const QString &AAddr, const QString &APort);
    bool Connected() const;
    // Polite close: "Discon", then the socket closes once the line has gone out. No OnTerminate.
    void Disconnect();

    // Requests the database location into DatabaseName; a refusal raises the service's text.
    void GetDbLocation();
    QString DatabaseName;

    // The service's current date (no time part) and date-time as day serials. A refusal raises its text.
    double GetDate();
    double GetDateTime();

    // The three sending forms; each restarts the keep-alive timer. With AWait the answer is returned and stays in
    // the wait list until RemoveFromWaitQueue.
    TPack *SendShort(const QString &ACom, bool AWait);
    TPack *SendShort(const QString &ACom, const QString &AName, const Variant &AValue, bool AWait);
    TPack *SendShort(const QString &ACom, const QStringList &ANames, const QList<Variant> &AValues, bool AWait);

    TTerminateEvent OnTerminate;
    // The keep-alive timer (interval KeepAlive); tests shorten it.
    QTimer Timer;

protected:
    void FilterLine(TLineSocket *socket, const QByteArray &line, bool &accept) override;
    void PackReceived(TLineSocket *socket, TPack &pack) override;
    void ReceiveError(TLineSocket *socket, const QString &message) override;
    void DispatchError(TLineSocket *socket, const QString &message) override;

private:
    void onConnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onClosed();
    void connectionClosed(const TMessage &m);
    double requestDate(const QString &ACom, const QString &AName);

    TLineSocket WSocket;
    bool FirstPack = false;
    // The greeting was accepted: from now on the end of the connection is a lost session.
    bool FEstablished = false;
    QString ConnectOrFirstPackErrorMsg;
    int FConnectError = 0;
    bool FServerDisconnect = false;
    bool FClientDisconnect = false;
    QString FDisconnectMessage;
    bool FNoTerminate = false;
};

// The code a socket error is reported with ("Ошибка #<code>."): the POSIX error number of the failure.
int SocketErrorCode(QAbstractSocket::SocketError error);
