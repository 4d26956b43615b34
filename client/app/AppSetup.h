#pragma once

#include <QIcon>

class QApplication;

// The program's own icon, in every size shipped in client/app/icons (the same pictures serve the desktop entry).
QIcon ProgramIcon();

// What the program entry sets on the application object: its name and version and the program icon every window
// shows. No display name is set: the window system would append it to every window title, and titles read exactly
// as the windows give them.
void SetupApplication(QApplication &AApp, const QString &AVersion);
// Installs Qt's Russian translations (qt_ru.qm of the qt6-translations-l10n package) once per process; false when
// they are not installed (Qt's dialogs then speak English).
bool LoadQtTranslations(QApplication &AApp);
