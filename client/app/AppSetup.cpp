#include "client/app/AppSetup.h"

#include <QApplication>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/norvalex-%1.png").arg(size), QSize(size, size));
    return icon;
}

void SetupApplication(QApplication &AApp, const QString &AVersion)
{
    AApp.setApplicationName(QStringLiteral("client"));
    AApp.setApplicationVersion(AVersion);
    AApp.setWindowIcon(ProgramIcon());
}
