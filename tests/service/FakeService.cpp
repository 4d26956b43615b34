/*
 * Implements FakeService: its QTcpServer subclass hands each accepted socket to the TCon base,
 * which turns incoming lines into packets and calls PackReceived. PackReceived records each
 * command and passes the packet on to respond. The default respond answers three commands the way
 * the service does and leaves every other command unanswered. client points at the most recently
 * accepted connection.
 */
#include "tests/service/FakeService.h"

#include "foundation/DateSerial.h"
#include "service/SrvCon.h"

#include <QDateTime>

// greeting starts as the real service's greeting; port 0 lets the system choose a free port.
FakeService::FakeService() : TCon(TransportKey::Default()), greeting(TSrvCon::Greeting()), m_server(*this)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    respond = [this](TLineSocket *socket, TPack &request) {
        const QString com = request.GetCom();
        if (com == QLatin1String("GetDbLocation"))
            answer(socket, request, [](TPack &a) {
                a.AddResTrue();
                a.AddStr(QStringLiteral("DatabaseName"), QStringLiteral("fake:/db.fdb"));
            });
        else if (com == QLatin1String("GetDate") || com == QLatin1String("GetDateTime"))
            answer(socket, request, [&](TPack &a) {
                a.AddResTrue();
                a.AddDate(com == QLatin1String("GetDate") ? QStringLiteral("Date") : QStringLiteral("DateTime"),
                          DateSerial::fromDateTime(QDateTime::currentDateTime()));
            });
    };
}

void FakeService::Server::incomingConnection(qintptr fd)
{
    auto *s = new TLineSocket(this);
    s->setSocketDescriptor(fd);
    m_owner.client = s;
    m_owner.AttachSocket(s);
    // An empty greeting closes at once without writing, which the "closed before greeting" case
    // relies on.
    if (m_owner.greeting.isEmpty())
        s->disconnectFromHost();
    else
        s->write(m_owner.greeting);
}

void FakeService::answer(TLineSocket *socket, TPack &request, const std::function<void(TPack &)> &fill)
{
    TPack a;
    a.AddCom(request.GetCom());
    // OutRetId is added only when the request carried InRetId, so a request sent without waiting
    // gets an answer without it.
    if (request.HasPair(QStringLiteral("InRetId")))
        a.AddInt(QStringLiteral("OutRetId"), request.GetInt(QStringLiteral("InRetId")));
    fill(a);
    WritePack(socket, a);
}

void FakeService::PackReceived(TLineSocket *socket, TPack &pack)
{
    commands << pack.GetCom();
    if (respond)
        respond(socket, pack);
}
