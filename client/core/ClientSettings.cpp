/*
 * Reads the client's settings from client.ini through QSettings in INI format; any key that is
 * missing leaves the struct's default in place.
 */
#include "client/core/ClientSettings.h"

#include "foundation/AppConfig.h"
#include "foundation/TransportKey.h"

#include <QSettings>

namespace {

QString iniPath()
{
    return AppConfig::iniPath(QStringLiteral("client.ini"));
}

} // namespace

ClientSettings ClientSettings::Read()
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ClientSettings s;
    s.ServerAddr = ini.value(QStringLiteral("Info/ServerAddr")).toString();
    const QString port = ini.value(QStringLiteral("Info/Port")).toString().trimmed();
    // An empty or blank Port keeps the default "3040".
    if (!port.isEmpty())
        s.Port = port;
    s.HomePage = ini.value(QStringLiteral("Info/HomePage")).toString().trimmed();
    const QVariant codePage = ini.value(QStringLiteral("Info/AnsiCodePage"));
    // Read only when the key exists; text that is not a number gives 0 through toInt.
    if (codePage.isValid())
        s.AnsiCodePage = codePage.toString().trimmed().toInt();
    return s;
}

QByteArray ClientSettings::TransportSecret()
{
    return TransportKey::Read(iniPath());
}
