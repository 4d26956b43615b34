#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The parsed command line of one dbadmin command: the command word, the positional arguments after it (the first
// is always the database location), the options with a value ("--as ЛОГИН") and the switches ("--tree").
struct DbAdminArgs
{
    QString command;
    QStringList positional;       // positional[0] is the location
    QHash<QString, QString> values; // option name without "--" -> its value; the last one given wins
    QSet<QString> switches;       // switch names without "--"
    QStringList connectionParams; // user, password and character set for the Firebird client

    const QString &location() const { return positional.at(0); }
    QString value(const QString &AName) const { return values.value(AName); }
    bool has(const QString &AName) const { return values.contains(AName) || switches.contains(AName); }
};
