/*
 * Ties one run of the service to one settings read and one connection manager. ServiceStart reads
 * the settings, builds and starts a TSrvCon, and stores it only once it listens. ServiceStop takes
 * the manager out before stopping it. Errors from either step go to LogError and are then rethrown
 * to the caller.
 */
#include "service/NorvalexServer.h"

#include "foundation/ExceptionPos.h"
#include "service/ServerSettings.h"
#include "service/SrvCon.h"

TNorvalexServer::TNorvalexServer(QString iniPath, bool iniRequired)
    : m_iniPath(std::move(iniPath)), m_iniRequired(iniRequired)
{
}

TNorvalexServer::~TNorvalexServer() = default;

void TNorvalexServer::ServiceStart()
{
    try {
        // Read on every call, so edits to the file take effect at the next ServiceStart.
        const ServerSettings settings = ServerSettings::Read(m_iniPath, m_iniRequired);
        if (settings.FileMissing && LogWarning)
            LogWarning(QStringLiteral("Файл настроек \"%1\" не найден; действуют значения по умолчанию: расположение "
                                      "базы пустое, порт %2, ключ транспорта встроенный.")
                           .arg(m_iniPath)
                           .arg(settings.Port));
        // The manager stays in a local until Start returns, so a port that cannot be opened leaves
        // m_srvCon empty.
        auto srvCon = std::make_unique<TSrvCon>(settings.TransportSecret);
        srvCon->DatabaseName = settings.DatabaseName;
        srvCon->LogWarning = LogWarning;
        srvCon->Start(settings.Port, settings.Listen);
        m_srvCon = std::move(srvCon);
        if (LogInfo)
            LogInfo(QStringLiteral("%1 started on %2 port %3.")
                        .arg(QLatin1String(DisplayName), settings.Listen.toString())
                        .arg(settings.Port));
    } catch (...) {
        // After any failure in this block, SrvCon() returns null.
        m_srvCon.reset();
        if (LogError)
            LogError(ErrorText(std::current_exception()));
        throw;
    }
}

void TNorvalexServer::ServiceStop()
{
    // Moving the pointer out first means a second ServiceStop, or one after a failed start,
    // returns at once. The manager is freed when this function exits, even when Stop throws.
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
