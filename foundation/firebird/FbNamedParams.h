#pragma once

#include <QString>
#include <QStringList>

// Turns SQL with named parameters (":NAME" or ":12", the same name possibly several times) into Firebird's positional form
// ("?"). Quoted strings, quoted identifiers and comments are left alone. Names compare case-insensitively and are
// reported in upper case, one entry per position.
struct FbNamedParams
{
    QString sql;          // the text with "?" in place of every parameter
    QStringList names;    // the parameter name of each "?", in order

    static FbNamedParams parse(const QString &sql);
};
