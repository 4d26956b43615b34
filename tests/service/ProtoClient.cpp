/*
 * A TCon test client that records what the service sends: the first line becomes the greeting,
 * then each delivered packet, each receive error and the disconnect are recorded in public members
 * for tests to inspect.
 */
#include "tests/service/ProtoClient.h"

#include "tests/support/EventLoop.h"

ProtoClient::ProtoClient(const QByteArray &secret) : TCon(secret)
{
    AttachSocket(&socket);
    QObject::connect(&socket, &QAbstractSocket::disconnected, this, [this] { closed = true; });
}

bool ProtoClient::connectTo(quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Waits for either a greeting or a disconnect, then succeeds only if a greeting really
    // arrived.
    return RunUntil([&] { return !greeting.isEmpty() || closed; }) && !greeting.isEmpty();
}

TPack ProtoClient::request(const QString &com)
{
    TPack *answer = Send(&socket, com, {}, {}, true);
    TPack copy = *answer;
    RemoveFromWaitQueue(answer);
    return copy;
}

bool ProtoClient::waitClosed(int timeoutMs)
{
    return RunUntil([&] { return closed; }, timeoutMs);
}

void ProtoClient::FilterLine(TLineSocket *, const QByteArray &line, bool &accept)
{
    // Only the first line is taken as the greeting; every later line passes through untouched.
    if (greeting.isEmpty()) {
        greeting = line;
        accept = false;
    }
}

void ProtoClient::PackReceived(TLineSocket *, TPack &pack)
{
    packets << pack;
}

void ProtoClient::ReceiveError(TLineSocket *, const QString &message)
{
    receiveErrors << message;
}

TPack Packet(const QString &com)
{
    TPack p;
    p.AddCom(com);
    return p;
}
