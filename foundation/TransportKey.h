#pragma once

#include <QByteArray>
#include <QString>

// The shared secret of the transport between the client and the coordination service: 148 bytes from which every
// connection derives its RC2 key (TCrypt::GenKeyRC2Pas). Both sides must hold the same value. A default is
// compiled in; an installation sets its own in "client.ini" and "server.ini":
//
//   [Transport]
//   Key=<296 hexadecimal digits>
//
// The value is a secret: it is never logged or shown, and errors about it name only the file and the key.
namespace TransportKey {

constexpr int Size = 148;

QByteArray Default();
// The key of the INI file: the compiled-in default when [Transport] Key is absent, the given bytes when it holds
// exactly 296 hexadecimal digits. Anything else raises ExceptionPos.
QByteArray Read(const QString &iniPath);

} // namespace TransportKey
