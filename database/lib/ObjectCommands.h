#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin add-object LOCATION --name NAME [--name2 NAME2] [--tree] [--history]: creates an object as the object card
// saves it (table TBL<key>, key column FLD<key of the key field>; with --tree a reference book with its hierarchy;
// with --history keeping the change history) and prints what it created. NAME2 (the plural) defaults to NAME.
int AddObjectCommand(const QString &ALocation, const QStringList &AParams, const QString &AName,
                     const QString &AName2, bool ATree, QTextStream &AOut, bool AHistory = false);
// dbadmin drop-object LOCATION TABLE: deletes an object as the objects grid does, refusing with the places that
// still use it.
int DropObjectCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, QTextStream &AOut);
