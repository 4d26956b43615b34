/*
 * Creates a new Firebird database file and fills it from the SQL scripts built in as Qt resources.
 * ScriptNames lists the scripts, ScriptText reads one as UTF-8, and Create checks the location and
 * creates the database. Create then runs each script through SqlScript and drops the database
 * again if anything fails.
 */
#include "database/lib/TemplateDatabase.h"

#include "database/lib/SqlScript.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString ResourceDir = QStringLiteral(":/database/template");

// A local file path (embedded access) rather than "host:path".
bool isLocalPath(const QString &location)
{
    const qsizetype colon = location.indexOf(u':');
    // Examples: "x.fdb" has no colon and is local. "C:\db\x.fdb" has a colon at index 1 followed
    // by "\" and is local. "srv:/db/x.fdb" has a colon at index 3 and goes to a server.
    return colon < 0 || (colon == 1 && location.size() > 2 && (location[2] == u'/' || location[2] == u'\\'));
}

} // namespace

QStringList TemplateDatabase::ScriptNames()
{
    // QDir::Name sorts the entries by file name, and that order is the running order.
    QStringList names = QDir(ResourceDir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        RaiseErr(QStringLiteral("TemplateDatabase: Скрипты шаблона базы не найдены."));
    return names;
}

QString TemplateDatabase::ScriptText(const QString &name)
{
    QFile f(ResourceDir + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        RaiseErrFmt(QStringLiteral("TemplateDatabase: Скрипт шаблона \"%s\" не найден."), {name});
    return QString::fromUtf8(f.readAll());
}

void TemplateDatabase::Create(const QString &location, const QStringList &params)
{
    const bool local = isLocalPath(location);
    // Only local paths can be inspected here; a server path goes straight to createDatabase.
    if (local && QFileInfo(location).isDir())
        RaiseErrFmt(QStringLiteral("\"%s\" — это каталог, а не файл базы. Укажите имя нового файла, например "
                                   "\"%s\"."),
                    {location, QDir(location).filePath(QStringLiteral("norvalex.fdb"))});
    if (local && QFileInfo::exists(location))
        RaiseErrFmt(QStringLiteral("Файл \"%s\" уже существует."), {location});
    // The script list is read before createDatabase, so an empty resource folder fails before any
    // file is made.
    const QStringList names = ScriptNames();
    FbDatabase db;
    db.setDatabaseName(location);
    db.setParams(params);
    db.createDatabase();
    try {
        for (const QString &name : names) {
            try {
                SqlScript(ScriptText(name)).Run(db);
            } catch (...) {
                // Replaces the script's own exception with one naming the failing script. The
                // outer handler then drops the database.
                RaiseErrFmt(QStringLiteral("Ошибка в скрипте шаблона \"%s\"."), {name});
            }
        }
        // close is inside the try, so a failing close also removes the new file.
        db.close();
    } catch (...) {
        try {
            db.dropDatabase();
        } catch (...) {
            // The error of the script is the one to report.
        }
        throw;
    }
}
