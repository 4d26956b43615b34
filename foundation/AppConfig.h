#pragma once

#include <QString>

// Where the programs find their INI files: beside the executable, unless a folder is set (by a command-line
// option, or by tests that keep their files in a temporary folder).
namespace AppConfig {

QString configDir();
void setConfigDir(const QString &dir);
// Full path of an INI file in the configuration folder ("client.ini", "server.ini").
QString iniPath(const QString &fileName);

} // namespace AppConfig
