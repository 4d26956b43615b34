#pragma once

#include <QByteArray>
#include <QString>

// What the service reads from "server.ini" at each start:
//   [Info] DatabaseName   the database location handed to the clients (empty when the file or key is missing);
//   [Info] Port           the TCP port to listen on, 3040 when missing;
//   [Transport] Key       the transport secret (TransportKey.h).
// A Port that is not a number from 1 to 65535 and a malformed Key raise ExceptionPos naming the file.
struct ServerSettings
{
    static constexpr quint16 DefaultPort = 3040;

    QString DatabaseName;
    quint16 Port = DefaultPort;
    QByteArray TransportSecret;

    static ServerSettings Read(const QString &iniPath);
};
