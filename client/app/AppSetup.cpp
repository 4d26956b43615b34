#include "client/app/AppSetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/norvalex-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool LoadQtTranslations(QApplication &AApp)
{
    // Once per process: Qt's own texts (file dialog, colour names, standard buttons) in Russian, whatever the
    // desktop's language, as everything else the program shows.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(&AApp);
    if (!t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

void SetupApplication(QApplication &AApp, const QString &AVersion)
{
    AApp.setApplicationName(QStringLiteral("client"));
    AApp.setApplicationVersion(AVersion);
    AApp.setWindowIcon(ProgramIcon());
    LoadQtTranslations(AApp);
}
