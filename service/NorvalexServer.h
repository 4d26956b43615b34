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

    explicit TNorvalexServer(QString iniPath);
    ~TNorvalexServer();

    // Reads the settings and starts listening. On failure the connection manager is freed, the error is logged
    // and raised.
    void ServiceStart();
    // Stops and frees the connection manager; an error of stopping is logged and raised.
    void ServiceStop();

    TSrvCon *SrvCon() const { return m_srvCon.get(); }

    std::function<void(const QString &message)> LogError;
    std::function<void(const QString &message)> LogInfo;

private:
    QString m_iniPath;
    std::unique_ptr<TSrvCon> m_srvCon;
};
