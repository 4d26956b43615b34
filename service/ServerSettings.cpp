#include "service/ServerSettings.h"

#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"

#include <QFileInfo>
#include <QSettings>

ServerSettings ServerSettings::Read(const QString &iniPath)
{
    ServerSettings s;
    QSettings ini(iniPath, QSettings::IniFormat);
    s.DatabaseName = ini.value(QStringLiteral("Info/DatabaseName")).toString();
    const QVariant port = ini.value(QStringLiteral("Info/Port"));
    if (port.isValid()) {
        bool ok = false;
        const uint value = port.toString().trimmed().toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            RaiseErrFmt(QStringLiteral("Файл \"%s\", раздел [Info], параметр Port: нужен номер порта от 1 до 65535, "
                                       "а не \"%s\"."),
                        {QFileInfo(iniPath).fileName(), port.toString()});
        s.Port = quint16(value);
    }
    s.TransportSecret = TransportKey::Read(iniPath);
    return s;
}
