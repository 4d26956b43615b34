#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What add-field takes besides the location and the table.
struct TAddFieldArgs
{
    QString Name;
    QString Type;    // FLDTYPE_SID: Str, Integ, Bool, Num182, Num183, Num184, Date, DateTime, FK
    QString Size;    // empty: the type's default length
    bool NotNull = false;
    QString Link;    // the target object's table, for FK
    QString Rule;    // FKRULE_SID; empty: the card's proposal
    QString Formula; // the formula's text form; empty: none
};

// dbadmin add-field LOCATION TABLE --name NAME --type TYPE [--size N] [--not-null] [--link TABLE [--rule RULE]]
// [--formula TEXT]: adds a field as the field card saves it (column FLD<key>) and prints what it created.
int AddFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                    const TAddFieldArgs &AArgs, QTextStream &AOut);
// dbadmin change-field LOCATION TABLE COLUMN [--name NAME] [--size N] [--formula TEXT]: renames a field, widens a
// text column, or replaces the formula (an empty text removes it).
int ChangeFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                       const QString &AColumn, const QString *AName, const QString *ASize, const QString *AFormula,
                       QTextStream &AOut);
// dbadmin drop-field LOCATION TABLE COLUMN: deletes a field as the fields grid does, refusing with the places that
// still use it.
int DropFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                     const QString &AColumn, QTextStream &AOut);
