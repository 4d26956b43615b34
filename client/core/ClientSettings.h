#pragma once

#include <QByteArray>
#include <QString>

// What the client reads from "client.ini" beside it:
//   [Info] ServerAddr     the host of the coordination service (empty when the file or key is missing);
//   [Info] Port           its TCP port, 3040 when missing;
//   [Info] HomePage       the address "Справка / Домашняя страница" opens (the item is hidden while it is empty);
//   [Info] AnsiCodePage   the Windows code page passwords are hashed in (AnsiCodePage.h), 1251 when missing;
//   [Transport] Key       the transport secret (TransportKey.h), read separately because it is checked strictly.
struct ClientSettings
{
    QString ServerAddr;
    QString Port = QStringLiteral("3040");
    QString HomePage;
    // 0 when the value is not a number; hashing a password then raises.
    int AnsiCodePage = 1251;

    static ClientSettings Read();
    // Raises ExceptionPos when [Transport] Key is present but not 296 hexadecimal digits.
    static QByteArray TransportSecret();
};
