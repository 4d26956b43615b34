#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

// Saves a picture of the widget as <name>.png into the folder named by NORVALEX_SHOTS, when that is set.
inline void SaveShot(QWidget *AWidget, const char *AName)
{
    const QString dir = qEnvironmentVariable("NORVALEX_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    AWidget->grab().save(dir + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
}
