#pragma once

#include "client/core/HistTrigger.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class FbDatabase;

// Compares the catalog of a database with its physical schema and reports every difference, one line each:
// - every object has its table, key column, primary key PK_<key>, sequence <key>;
// - every non-virtual field has its column with the type, length, nullability and "default 0" the catalog says;
//   every column of a registered table has its field row; every table has its object;
// - every link has its foreign key FK_<child table>_<child column> to the parent's key with the link's delete rule,
//   and its cascade-delete trigger when DEP_DELTR says so; every foreign key is a link; every non-virtual link
//   field has exactly one link;
// - every summary trigger has its database triggers, no trigger named like one is left without its TRI row, and
//   the trigger counts of the field rows (and the mark of a replacing trigger's destination) agree with TRI;
// - every nested set (card controls, view columns, filter and formula nodes, hierarchy objects) is valid;
// - every code-table row carries an SID the program knows (checked at the current catalog version only);
// - every object whose switch "Вести историю" is on has its history trigger HIST_<key>, active and made from the
//   object's fields as they are now; no object with the switch off, and no deleted object, keeps one;
// - the INFO rows the client checks before it opens the database: a version dbver from 1 to 20 and, above
//   version 1, UpdateStatus "0"; each problem says what to do.
// Reads in a transaction of its own; changes nothing. Raises only when the catalog cannot be read at all.
class SchemaCheck
{
public:
    explicit SchemaCheck(FbDatabase &db);

    QStringList Run();

    // Whether the LFT/RGT pairs (one tree) form a valid nested set: the root 1 .. 2n, every number used once,
    // every node inside its parent. The pairs may come in any order.
    static bool ValidNestedSet(QList<std::pair<qint64, qint64>> nodes);

private:
    // The problems of dbver and UpdateStatus; `info` reads one INFO row (false when missing). Sets `version` to
    // the database's version when it is one this program knows, else to 0.
    QStringList CheckUpgradeState(const std::function<bool(const QString &, QString &)> &info, int &version);

    // The problems of the history triggers; AColumns gives an object's columns as the trigger is made from them.
    QStringList CheckHistory(const QMap<qint64, QString> &AObjTables, const QHash<QString, QString> &AKeyOfTable,
                             const std::function<QList<THistTrigger::Column>(qint64)> &AColumns);

    FbDatabase &m_db;
};
