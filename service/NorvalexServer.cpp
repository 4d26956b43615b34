#include "service/NorvalexServer.h"

#include "foundation/ExceptionPos.h"
#include "service/ServerSettings.h"
#include "service/SrvCon.h"

TNorvalexServer::TNorvalexServer(QString iniPath) : m_iniPath(std::move(iniPath)) {}

TNorvalexServer::~TNorvalexServer() = default;

void TNorvalexServer::ServiceStart()
{
    try {
        const ServerSettings settings = ServerSettings::Read(m_iniPath);
        auto srvCon = std::make_unique<TSrvCon>(settings.TransportSecret);
        srvCon->DatabaseName = settings.DatabaseName;
        srvCon->Start(settings.Port);
        m_srvCon = std::move(srvCon);
        if (LogInfo)
            LogInfo(QStringLiteral("%1 started on port %2.").arg(QLatin1String(DisplayName)).arg(settings.Port));
    } catch (...) {
        m_srvCon.reset();
        if (LogError)
            LogError(ErrorText(std::current_exception()));
        throw;
    }
}

void TNorvalexServer::ServiceStop()
{
    std::unique_ptr<TSrvCon> srvCon = std::move(m_srvCon);
    if (!srvCon)
        return;
    try {
        srvCon->Stop();
    } catch (...) {
        if (LogError)
            LogError(ErrorText(std::current_exception()));
        throw;
    }
    if (LogInfo)
        LogInfo(QStringLiteral("%1 stopped.").arg(QLatin1String(DisplayName)));
}
