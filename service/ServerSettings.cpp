/*
 * Builds a ServerSettings from an INI file through a fixed order of checks. A directory is
 * refused. A missing file either raises or gives the defaults with FileMissing set. Otherwise the
 * file must open for reading and parse as INI, and then each [Info] value is checked on its own.
 * The transport secret comes from TransportKey::Read on both the missing-file path and the normal
 * one.
 */
#include "service/ServerSettings.h"

#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

ServerSettings ServerSettings::Read(const QString &iniPath, bool AMustExist)
{
    ServerSettings s;
    const QFileInfo info(iniPath);
    // Checked before exists(), because a directory also exists and would otherwise reach the
    // QSettings parse.
    if (info.isDir())
        RaiseErrFmt(QStringLiteral("Файл настроек \"%s\" — это каталог, а не файл."), {iniPath});
    if (!info.exists()) {
        if (AMustExist)
            RaiseErrFmt(QStringLiteral("Файл настроек \"%s\" не найден."), {iniPath});
        s.FileMissing = true;
        // Even without the file, the secret is taken through TransportKey::Read, just as at the
        // end of the normal path.
        s.TransportSecret = TransportKey::Read(iniPath);
        return s;
    }
    {
        // This trial open supplies f.errorString() for the message, which the QSettings status
        // below cannot give. The file closes when this block ends.
        QFile f(iniPath);
        if (!f.open(QIODevice::ReadOnly))
            RaiseErrFmt(QStringLiteral("Файл настроек \"%s\" не удалось прочитать: %s."), {iniPath, f.errorString()});
    }
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        RaiseErrFmt(QStringLiteral("Файл настроек \"%s\" не удалось разобрать: это не файл INI (строки "
                                   "\"[Раздел]\" и \"Параметр=значение\")."),
                    {iniPath});
    // A missing DatabaseName key gives an empty string.
    s.DatabaseName = ini.value(QStringLiteral("Info/DatabaseName")).toString();
    const QVariant port = ini.value(QStringLiteral("Info/Port"));
    // A missing Port key keeps DefaultPort. A present value is trimmed and must be a whole number
    // from 1 to 65535. For example, " 8080 " is kept as 8080, while "0", "70000" and "abc" all
    // raise.
    if (port.isValid()) {
        bool ok = false;
        const uint value = port.toString().trimmed().toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            RaiseErrFmt(QStringLiteral("Файл \"%s\", раздел [Info], параметр Port: нужен номер порта от 1 до 65535, "
                                       "а не \"%s\"."),
                        {QFileInfo(iniPath).fileName(), port.toString()});
        // The cast cannot lose bits, because the range was checked just above.
        s.Port = quint16(value);
    }
    const QString listen = ini.value(QStringLiteral("Info/Listen")).toString().trimmed();
    // An empty value or "*" keeps the AnyIPv4 default. Anything else must parse as an IPv4 or IPv6
    // literal.
    if (!listen.isEmpty() && listen != QLatin1String("*")) {
        QHostAddress address;
        // A host name would depend on the resolver at every start; only a literal address is taken.
        if (!address.setAddress(listen))
            RaiseErrFmt(QStringLiteral("Файл \"%s\", раздел [Info], параметр Listen: нужен адрес этой машины "
                                       "(например 127.0.0.1 или 192.168.1.10) или \"*\" для всех сетей, а не \"%s\"."),
                        {QFileInfo(iniPath).fileName(), listen});
        s.Listen = address;
    }
    s.TransportSecret = TransportKey::Read(iniPath);
    return s;
}
