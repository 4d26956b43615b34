#pragma once

#include "foundation/Variant.h"

#include <QList>
#include <QStringList>

#include <memory>

class FbStatement;
class TDB;

// A prepared insert for many rows of one table, on the change transaction of the gateway. The text is set once;
// Insert binds the values to the fields in order and executes. With AReturnID the key is taken from the table's
// sequence first and returned; otherwise the database takes it and Insert returns -1.
class TInsert
{
public:
    TInsert(TDB &db, const QString &ATable, const QStringList &AFields, bool AReturnID);
    ~TInsert();

    qint64 Insert(const QList<Variant> &AValues);

    const QStringList &Fields() const { return m_fields; }
    bool ReturnID() const { return m_returnId; }
    const QString &PKField() const { return m_pkField; }
    QString SQLText() const;

private:
    TDB &m_db;
    std::unique_ptr<FbStatement> IBSQL;
    QStringList m_fields;
    bool m_returnId;
    QString m_pkField;
};
