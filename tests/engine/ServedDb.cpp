/*
 * Builds a fresh version-20 database, serves it from an in-process coordination service, and opens
 * a gateway through that service the way the client does, ending with an administrator sign-in.
 * The service is returned to the caller, and the gateway reaches it through the port the service
 * reports.
 */
#include "tests/engine/ServedDb.h"

#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"
#include "foundation/firebird/FbDatabase.h"
#include "service/SrvCon.h"
#include "tests/support/database/TemplateDb.h"

#include <QHostAddress>

const char *const ShippedAdminPasswordHash = "2jxv1g1nWw0hTu/nzXZLeN/RZqe=";

std::unique_ptr<TSrvCon> OpenServedShippedDb(TDB &ADB, const QString &APath, std::function<QDateTime()> AClock)
{
    CreateV20Database(APath);
    auto service = std::make_unique<TSrvCon>(TransportKey::Default());
    service->Clock = std::move(AClock);
    service->DatabaseName = APath;
    // Port 0 lets the system choose the port, and Port() reads the chosen one back, so Start must
    // run before the gateway's address is set.
    service->Start(0, QHostAddress::LocalHost);

    ADB.Database().setParams(TestDbParams());
    ADB.ServerAddr = QStringLiteral("127.0.0.1");
    ADB.ServerPort = QString::number(service->Port());
    ADB.ServerConnect();
    ADB.Connect();
    SetDB(&ADB);
    ADB.SetCatalog(std::make_unique<TObjList>(ADB));
    ADB.Load();
    if (!ADB.Login(QStringLiteral("admin"), QString::fromLatin1(ShippedAdminPasswordHash)))
        RaiseErr(QStringLiteral("OpenServedShippedDb: the administrator cannot sign in."));
    return service;
}
