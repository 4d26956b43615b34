#pragma once

#include "foundation/Con.h"
#include "foundation/LineSocket.h"
#include "foundation/Pack.h"
#include "foundation/TransportKey.h"

#include <QTcpServer>

#include <functional>

// A stand-in for the service on 127.0.0.1 that the tests steer: it sends `greeting` to each client (nothing when
// empty, and then closes), records every command, and answers through `respond` (by default as the service does
// for "GetDbLocation", "GetDate" and "GetDateTime").
class FakeService : public TCon
{
public:
    FakeService();

    quint16 port() const { return m_server.serverPort(); }

    // Writes an answer to `request` filled by `fill` (after "Com" and "OutRetId").
    void answer(TLineSocket *socket, TPack &request, const std::function<void(TPack &)> &fill);
    using TCon::WritePack;

    QByteArray greeting;
    QStringList commands;
    std::function<void(TLineSocket *, TPack &)> respond;
    TLineSocket *client = nullptr;

protected:
    void PackReceived(TLineSocket *socket, TPack &pack) override;

private:
    class Server : public QTcpServer
    {
    public:
        explicit Server(FakeService &owner) : m_owner(owner) {}

    protected:
        void incomingConnection(qintptr fd) override;

    private:
        FakeService &m_owner;
    };
    Server m_server;
};
