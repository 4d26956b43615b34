#pragma once

#include <QObject>
#include <QString>

// Per-user values kept for each database under the vendor and the database identifier (QSettings in the user's
// native store: the folder "Norvalex", the application name being the identifier "{...}").
namespace Registry {

// The path shown in messages: "\Software\<vendor>\<identifier>\".
QString RegPath(const QString &vendor, const QString &guidStr);
// Raises "При сохранении параметра в реестре не удалось открыть или создать путь: %s" when the value cannot be
// stored; `parent` is the control the error is shown over.
void RegWrite(const QString &vendor, const QString &guidStr, const QString &name, const QString &value,
              QObject *parent = nullptr);
// Empty when the key or value does not exist.
QString RegRead(const QString &vendor, const QString &guidStr, const QString &name);

} // namespace Registry
