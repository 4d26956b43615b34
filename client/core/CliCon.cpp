/*
 * Implements the client's session with the coordination service over one line socket. Connect
 * resets the per-session flags, then runs the event loop until the socket has connected and
 * FilterLine has judged the first line, the greeting. The socket's signals feed onConnected,
 * onSocketError and onClosed, and onClosed posts MsgConnectionClosed so that connectionClosed
 * decides later, from the flags, whether OnTerminate is called. FNoTerminate silences any report,
 * FEstablished marks an accepted greeting, and FConnectError is -1 while a connect attempt has no
 * outcome yet. Every request goes through SendShort, which restarts the keep-alive timer.
 */
#include "client/core/CliCon.h"

#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Pack.h"

#include <QCoreApplication>

#include <cerrno>

namespace {

QString errorText(int code)
{
    return QStringLiteral("Ошибка #%1.").arg(code);
}

bool connecting(QAbstractSocket::SocketState s)
{
    return s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState;
}

} // namespace

// Socket errors not listed here, UnknownSocketError among them, are reported as EIO; for example
// ConnectionRefusedError reaches the user as "Ошибка #<ECONNREFUSED>.".
int SocketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EAFNOSUPPORT;
    default: return EIO;
    }
}

TCliCon::TCliCon(const QByteArray &transportSecret, QObject *parent) : TCon(transportSecret, parent)
{
    Timer.setInterval(KeepAlive);
    // A failed ping goes to HandleException instead of leaving the timer's slot as an exception.
    connect(&Timer, &QTimer::timeout, this, [this] {
        try {
            SendShort(QStringLiteral("Ping"), false);
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    WSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    AttachSocket(&WSocket);
    connect(&WSocket, &QAbstractSocket::connected, this, &TCliCon::onConnected);
    connect(&WSocket, &QAbstractSocket::errorOccurred, this, &TCliCon::onSocketError);
    connect(&WSocket, &QAbstractSocket::disconnected, this, &TCliCon::onClosed);
    // The close is handled through a posted message so that the decision runs later from the event
    // loop, not inside the socket's signal.
    SetMessageHandler(MsgConnectionClosed, [this](const TMessage &m) { connectionClosed(m); });
}

TCliCon::~TCliCon()
{
    // The object is going away: nothing is reported for the close below.
    FNoTerminate = true;
    // Cutting the signals first keeps abort's disconnected signal from reaching onClosed on an
    // object being destroyed.
    disconnect(&WSocket, nullptr, this, nullptr);
    WSocket.abort();
}

void TCliCon::Connect(const QString &AAddr, const QString &APort)
{
    const QAbstractSocket::SocketState state = WSocket.state();
    if (connecting(state) || state == QAbstractSocket::ConnectedState)
        RaiseErr(QStringLiteral("Уже производится попытка подключения или подключение уже установлено."));
    bool ok = false;
    const uint port = APort.trimmed().toUInt(&ok);
    // The port must parse as 1 to 65535: "0", "70000" or "abc" raise the port message.
    if (!ok || port == 0 || port > 65535)
        RaiseErrFmt(QStringLiteral("Неверный номер порта сервера \"%s\"."), {APort});

    // What is left of the previous session (a close still going on, its posted messages) is settled under the
    // previous session's flags, so that it cannot be reported as the end of the new one.
    if (state != QAbstractSocket::UnconnectedState)
        WSocket.abort();
    QCoreApplication::sendPostedEvents(this, 0);

    // These resets must follow sendPostedEvents; FConnectError -1 lets onSocketError keep only the
    // first error of this attempt until onConnected sets it to 0.
    FirstPack = true;
    FEstablished = false;
    FServerDisconnect = false;
    FClientDisconnect = false;
    FNoTerminate = false;
    FDisconnectMessage.clear();
    ConnectOrFirstPackErrorMsg.clear();
    FConnectError = -1;
    WSocket.Closing = false;
    WSocket.Lines.Clear();

    WSocket.connectToHost(AAddr, quint16(port));
    while (connecting(WSocket.state()))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (WSocket.state() != QAbstractSocket::ConnectedState)
        RaiseErr(ConnectOrFirstPackErrorMsg.isEmpty() ? errorText(SocketErrorCode(WSocket.error()))
                                                      : ConnectOrFirstPackErrorMsg);

    // FilterLine clears FirstPack when the greeting arrives, which ends this wait.
    while (FirstPack && WSocket.state() == QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Closing covers a refusal whose delayed close is pending while the socket is still connected;
    // a refusal's own text comes first, then the service's Discon reason, then the generic
    // message.
    if (WSocket.state() != QAbstractSocket::ConnectedState || WSocket.Closing) {
        if (!ConnectOrFirstPackErrorMsg.isEmpty())
            RaiseErr(ConnectOrFirstPackErrorMsg);
        if (!FDisconnectMessage.isEmpty())
            RaiseErr(FDisconnectMessage);
        RaiseErr(QStringLiteral("Сервер закрыл соединение, не прислав приветствия."));
    }
    // From here on connectionClosed treats the end of the connection as a lost session.
    FEstablished = true;
}

bool TCliCon::Connected() const
{
    return WSocket.state() == QAbstractSocket::ConnectedState && !WSocket.Closing;
}

void TCliCon::Disconnect()
{
    // Set before sending, so the close that follows is never reported through OnTerminate.
    FNoTerminate = true;
    SendShort(QStringLiteral("Discon"), false);
    WSocket.CloseDelayed();
    QCoreApplication::processEvents();
}

void TCliCon::onConnected()
{
    // With 0 later socket errors are no longer taken as the connect attempt's error; pings start
    // only once connected.
    FConnectError = 0;
    Timer.start();
}

void TCliCon::onSocketError(QAbstractSocket::SocketError error)
{
    if (FConnectError == -1) {
        FConnectError = SocketErrorCode(error);
        ConnectOrFirstPackErrorMsg = errorText(FConnectError);
    }
}

void TCliCon::onClosed()
{
    Timer.stop();
    // A close by either side is an orderly end (code 0); anything else carries its error number.
    const QAbstractSocket::SocketError e = WSocket.error();
    const int code = (e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::UnknownSocketError)
                         ? 0
                         : SocketErrorCode(e);
    // The code travels in LParam; connectionClosed turns a non-zero code into "Ошибка #<code>.".
    PostMessage(MsgConnectionClosed, &WSocket, code);
}

void TCliCon::connectionClosed(const TMessage &m)
{
    // Nothing is reported after Disconnect, a refusal, destruction or before the greeting was
    // accepted; each session is reported at most once.
    if (FNoTerminate || !FEstablished)
        return;
    FEstablished = false;
    QString reason;
    // A reason recorded by a Discon pack or a receive or dispatch error wins; otherwise a non-zero
    // FConnectError suppresses the report, and an orderly close calls OnTerminate with an empty
    // reason.
    if (FServerDisconnect || FClientDisconnect)
        reason = FDisconnectMessage;
    else if (FConnectError != 0)
        return;
    else if (m.LParam != 0)
        reason = errorText(int(m.LParam));
    if (OnTerminate)
        OnTerminate(reason);
}

void TCliCon::FilterLine(TLineSocket *, const QByteArray &line, bool &accept)
{
    // Only the first line is examined, and it is not passed on as a pack.
    if (!FirstPack)
        return;
    FirstPack = false;
    accept = false;
    if (line == "Sorry, too many clients") {
        // The refusal closes the socket; Connect sees Closing and raises this text.
        FNoTerminate = true;
        ConnectOrFirstPackErrorMsg = QStringLiteral("Извините, слишком много подключений.");
        WSocket.CloseDelayed();
        return;
    }
    // "Welcome to <product> Server. Protocol <n>."
    const qsizetype at = line.indexOf("Protocol");
    // from points just past "Protocol ": for "Welcome to X Server. Protocol 3." the text between
    // it and the next dot is "3", so protocol is 3; without "Protocol" dot is -1 and ok stays
    // false.
    const qsizetype from = at + 9;
    const qsizetype dot = at < 0 ? -1 : line.indexOf('.', from);
    bool ok = false;
    const int protocol = dot < 0 ? 0 : line.mid(from, dot - from).toInt(&ok);
    if (!ok) {
        // Not a service of this system: the attempt fails with this text, not as a lost session.
        FNoTerminate = true;
        ConnectOrFirstPackErrorMsg = QStringLiteral("Неверное приветствие сервера.");
        RaiseErr(ConnectOrFirstPackErrorMsg);
    }
    // On a mismatch the socket is closed after the text is recorded, so Connect raises the
    // mismatch message.
    if (protocol != Protocol) {
        FNoTerminate = true;
        ConnectOrFirstPackErrorMsg = QStringLiteral("Версии протоколов клиента и сервера не совпадают.");
        WSocket.CloseDelayed();
    }
}

void TCliCon::PackReceived(TLineSocket *socket, TPack &pack)
{
    if (pack.GetCom() == QLatin1String("Discon")) {
        // The service's reason, ErrMsg when present and empty otherwise, is kept for the close
        // that follows; the pack is not passed to TCon.
        FServerDisconnect = true;
        FDisconnectMessage = pack.HasPair(QStringLiteral("ErrMsg")) ? pack.GetErr() : QString();
        return;
    }
    TCon::PackReceived(socket, pack);
}

void TCliCon::ReceiveError(TLineSocket *, const QString &message)
{
    // Errors on the transport end the session; the message becomes the reason connectionClosed
    // reports.
    FClientDisconnect = true;
    FDisconnectMessage = message;
}

void TCliCon::DispatchError(TLineSocket *, const QString &message)
{
    FClientDisconnect = true;
    FDisconnectMessage = message;
}

TPack *TCliCon::SendShort(const QString &ACom, bool AWait)
{
    return SendShort(ACom, QStringList(), QList<Variant>(), AWait);
}

TPack *TCliCon::SendShort(const QString &ACom, const QString &AName, const Variant &AValue, bool AWait)
{
    return SendShort(ACom, QStringList{AName}, QList<Variant>{AValue}, AWait);
}

TPack *TCliCon::SendShort(const QString &ACom, const QStringList &ANames, const QList<Variant> &AValues,
                          bool AWait)
{
    // The timer is restarted only while it runs or the socket is connected, so a send before
    // connecting starts no pings.
    if (Timer.isActive() || Connected()) {
        Timer.stop();
        Timer.start();
    }
    return Send(&WSocket, ACom, ANames, AValues, AWait);
}

void TCliCon::GetDbLocation()
{
    // A refusal or a lost connection here is this request's error, not a lost session; the flag is cleared only
    // when the location has arrived.
    FNoTerminate = true;
    TPack *answer = nullptr;
    try {
        answer = SendShort(QStringLiteral("GetDbLocation"), true);
    } catch (const EAbort &) {
        // The connection closed instead of answering: say why when the reason is known.
        if (!FDisconnectMessage.isEmpty())
            throw ExceptionPos(FDisconnectMessage);
        throw;
    }
    // Removes the answer from the wait queue on every exit, including the RaiseErr below.
    struct Free
    {
        TCon &con;
        TPack *pack;
        ~Free() { con.RemoveFromWaitQueue(pack); }
    } free{*this, answer};
    // A refusal raises the service's own error text.
    if (!answer->GetRes())
        RaiseErr(answer->GetErr());
    DatabaseName = answer->GetStr(QStringLiteral("DatabaseName"));
    FNoTerminate = false;
}

double TCliCon::requestDate(const QString &ACom, const QString &AName)
{
    // Shared by GetDate and GetDateTime; AName names the answer's field that holds the date.
    TPack *answer = SendShort(ACom, true);
    struct Free
    {
        TCon &con;
        TPack *pack;
        ~Free() { con.RemoveFromWaitQueue(pack); }
    } free{*this, answer};
    if (!answer->GetRes())
        RaiseErr(answer->GetErr());
    return answer->GetDate(AName);
}

double TCliCon::GetDate()
{
    return requestDate(QStringLiteral("GetDate"), QStringLiteral("Date"));
}

double TCliCon::GetDateTime()
{
    return requestDate(QStringLiteral("GetDateTime"), QStringLiteral("DateTime"));
}
