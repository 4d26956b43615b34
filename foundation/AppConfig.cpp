/*
 * Keeps the configuration folder in a file-level string, where empty means none is set. configDir
 * then falls back to the executable's folder, or to the current folder when no QCoreApplication
 * exists. Setting an empty folder restores the fallback.
 */
#include "foundation/AppConfig.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_dir;
}

namespace AppConfig {

QString configDir()
{
    if (!g_dir.isEmpty())
        return g_dir;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void setConfigDir(const QString &dir)
{
    g_dir = dir;
}

QString iniPath(const QString &fileName)
{
    return QDir(configDir()).filePath(fileName);
}

} // namespace AppConfig
