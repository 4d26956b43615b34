#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// What the service reads from "server.ini" at each start:
//   [Info] DatabaseName   the database location handed to the clients (empty when the file or key is missing);
//   [Info] Port           the TCP port to listen on, 3040 when missing;
//   [Info] Listen         the local address to listen on (an IPv4 or IPv6 address, "*" for every IPv4
//                         interface), every IPv4 interface when missing or empty;
//   [Transport] Key       the transport secret (TransportKey.h).
// A Port that is not a number from 1 to 65535, a Listen that is not an address and a malformed Key raise ExceptionPos naming the file.
// A file named by the administrator (AMustExist) must be there; "server.ini" beside the program may be missing,
// which gives the defaults above and sets FileMissing so that the service can say so. A directory, a file that
// cannot be read and one that is not in INI form always raise.
struct ServerSettings
{
    static constexpr quint16 DefaultPort = 3040;

    QString DatabaseName;
    quint16 Port = DefaultPort;
    QHostAddress Listen = QHostAddress(QHostAddress::AnyIPv4);
    QByteArray TransportSecret;
    bool FileMissing = false;

    static ServerSettings Read(const QString &iniPath, bool AMustExist = false);
};
