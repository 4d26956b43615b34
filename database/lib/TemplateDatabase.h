#pragma once

#include <QString>
#include <QStringList>

// The version-1 template shipped with the program (the scripts of database/template, built into the program as
// resources). A new installation starts from it; the client's catalog upgrade then raises it to version 20.
class TemplateDatabase
{
public:
    // The scripts' names, in the order they run.
    static QStringList ScriptNames();
    // The text of one script.
    static QString ScriptText(const QString &name);

    // Creates the database file at `location` with the connection parameters ("user_name=...", "password=...",
    // "lc_ctype=UTF8") and fills it from the template. Refuses an existing file. On any error the half-made file
    // is removed and the error is raised with the server's text.
    static void Create(const QString &location, const QStringList &params);
};
