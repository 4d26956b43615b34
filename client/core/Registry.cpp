/*
 * Stores and reads per-user strings through QSettings in the native store, with vendor as the
 * organization and guidStr as the application. Writes are flushed at once, and any failure is
 * raised with the path built by RegPath.
 */
#include "client/core/Registry.h"

#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"

#include <QSettings>

namespace Registry {

QString RegPath(const QString &vendor, const QString &guidStr)
{
    // Vendor X and identifier Y give "\Software\X\Y\".
    return Format(QStringLiteral("\\Software\\%s\\%s\\"), {vendor, guidStr});
}

void RegWrite(const QString &vendor, const QString &guidStr, const QString &name, const QString &value,
              QObject *parent)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, vendor, guidStr);
    // An empty identifier is refused before anything is written, so no value lands under an
    // unnamed application.
    if (guidStr.isEmpty() || !s.isWritable())
        RaiseErrFmt(QStringLiteral("При сохранении параметра в реестре не удалось открыть или создать путь: %s"),
                    {RegPath(vendor, guidStr)}, parent);
    s.setValue(name, value);
    // sync() flushes now, so status() tells whether the store accepted the value.
    s.sync();
    if (s.status() != QSettings::NoError)
        RaiseErrFmt(QStringLiteral("При сохранении параметра в реестре не удалось открыть или создать путь: %s"),
                    {RegPath(vendor, guidStr)}, parent);
}

QString RegRead(const QString &vendor, const QString &guidStr, const QString &name)
{
    // An empty identifier reads as absent, matching what RegWrite refuses to write.
    if (guidStr.isEmpty())
        return QString();
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, vendor, guidStr);
    return s.value(name).toString();
}

} // namespace Registry
