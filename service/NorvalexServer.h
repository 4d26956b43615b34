#pragma once

#include <QString>

#include <functional>
#include <memory>

class TSrvCon;

// The service module: starts and stops the connection manager. Each start reads "server.ini" anew. Errors of
// starting and stopping go to LogError (the system log) before they are raised to the caller.
class TNorvalexServer
{
public:
    static constexpr const char *Name = "NorvalexServer";
    static constexpr const char *DisplayName = "Norvalex Server";

    // `iniRequired`: the file was named by the administrator and must be readable (ServerSettings::Read).
    explicit TNorvalexServer(QString iniPath, bool iniRequired = false);
    ~TNorvalexServer();

    // Reads the settings and starts listening. On failure the connection manager is freed, the error is logged
    // and raised.
    void ServiceStart();
    // Stops and frees the connection manager; an error of stopping is logged and raised.
    void ServiceStop();

    TSrvCon *SrvCon() const { return m_srvCon.get(); }

    std::function<void(const QString &message)> LogError;
    std::function<void(const QString &message)> LogInfo;
    // Things the administrator should know that do not stop the service (a missing "server.ini").
    std::function<void(const QString &message)> LogWarning;

private:
    QString m_iniPath;
    bool m_iniRequired;
    std::unique_ptr<TSrvCon> m_srvCon;
};
