#include "client/core/ClientSettings.h"

#include "foundation/AppConfig.h"

#include <QSettings>

ClientSettings ClientSettings::Read()
{
    QSettings ini(AppConfig::iniPath(QStringLiteral("client.ini")), QSettings::IniFormat);
    ClientSettings s;
    s.ServerAddr = ini.value(QStringLiteral("Info/ServerAddr")).toString();
    return s;
}
