#pragma once

#include "foundation/Con.h"
#include "foundation/LineSocket.h"
#include "foundation/Pack.h"
#include "foundation/TransportKey.h"

#include <QList>

// A client speaking the protocol packet by packet, for looking at what the service does: it keeps the greeting,
// every packet that is not an answer, receive errors and whether the service closed the connection.
class ProtoClient : public TCon
{
public:
    explicit ProtoClient(const QByteArray &secret = TransportKey::Default());

    // Connects to 127.0.0.1 and waits for the greeting.
    bool connectTo(quint16 port);
    // Sends with "InRetId" and returns the answer (removed from the wait list).
    TPack request(const QString &com);
    void post(const TPack &pack) { WritePack(&socket, pack); }
    void postRaw(const QByteArray &bytes) { socket.write(bytes); }
    bool waitClosed(int timeoutMs = 10000);

    TLineSocket socket;
    QByteArray greeting;
    QList<TPack> packets;
    QStringList receiveErrors;
    bool closed = false;

protected:
    void FilterLine(TLineSocket *s, const QByteArray &line, bool &accept) override;
    void PackReceived(TLineSocket *s, TPack &pack) override;
    void ReceiveError(TLineSocket *s, const QString &message) override;
};

TPack Packet(const QString &com);
