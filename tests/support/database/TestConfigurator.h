#pragma once

#include "client/core/CodeEnums.h"

#include <QString>

class TDB;

// Adds user objects, fields and links to an open database the way the configurator does: the catalog rows (OBJ,
// FLD, DEP) and the schema (table, column, foreign key) in one committed change transaction per call. For tests and
// benchmarks that need objects the shipped catalog does not have. The in-memory catalog is not touched: reload it
// (TDB::Clear, TDB::Load) when done.
//
//   TestConfigurator u(db);
//   u.AddObj("CITY", "Город");                         // CITY_ID, sequence CITY_ID
//   u.AddFld("CITY", "CITY_NAME", ftStr, "Название");
//   u.AddLink("CLIENT", "CITY_ID", "CITY", false);     // optional link CLIENT.CITY_ID -> CITY
class TestConfigurator
{
public:
    explicit TestConfigurator(TDB &db) : m_db(db) {}

    // The object and its key field; returns OBJ_ID.
    qint64 AddObj(const QString &table, const QString &name);
    // A field of a type other than a link; returns FLD_ID.
    qint64 AddFld(const QString &table, const QString &field, TFldType type, const QString &name = QString(),
                  bool notNull = false, int length = 50);
    // A link field of `table` to `parentTable`, its link and its foreign key. `acc` marks the row-owner field (a link
    // to USR). Returns FLD_ID.
    qint64 AddLink(const QString &table, const QString &field, const QString &parentTable, bool notNull,
                   const QString &name = QString(), bool acc = false, TFKRule rule = fkNoAction);

private:
    qint64 ObjId(const QString &table);
    qint64 InsFld(const QString &table, const QString &field, TFldType type, const QString &name, bool notNull,
                  int length, bool acc);

    TDB &m_db;
};
