#pragma once

#include "client/catalog/ObjFld.h"
#include "foundation/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class FbStatement;
class TObj;

// The column names of stored objects, in order, with a lookup by exact (case-sensitive) name; the first
// occurrence of a name wins. Immutable once made, so that every entry read by one query shares one layout.
class TSObjLayout
{
public:
    explicit TSObjLayout(QStringList AFields);

    const QStringList &Fields() const { return m_fields; }
    int Count() const { return int(m_fields.size()); }
    int IndexOf(const QString &AField) const { return m_index.value(AField, -1); }

private:
    QStringList m_fields;
    QHash<QString, int> m_index;
};

using TSObjLayoutPtr = std::shared_ptr<const TSObjLayout>;

// A layout with the values that new entries start with.
struct TSObjShape
{
    TSObjLayoutPtr Layout;
    std::vector<Variant> Values;

    // One pair per result column of the statement, then one per name of `AExtra`; values Unassigned.
    static TSObjShape OfStatement(const FbStatement &AIBSQL, const QStringList &AExtra = {});
    // One pair per field of a catalog object, in its field order: Boolean false for fields of type ftBool, Null
    // for the others.
    static TSObjShape OfCatalogEntry(const TObj &AObj);
};

// A stored object: an ordered list of column/value pairs copied from one row of a catalog table (or made for a new
// row from the catalog entry of that table). Typed properties of the derived classes read and write pairs by
// column name. Owned by whoever created it; UI thread only. Lookups of a missing column raise
// "TSObj.FldByField: Поле \"%s\" у объекта не найдено.".
class TSObj
{
public:
    TSObj();
    // The result columns of the statement (see AddAllFld).
    explicit TSObj(FbStatement &AIBSQL);
    explicit TSObj(const TSObjShape &AShape);
    TSObj(const TSObj &ASObj);
    TSObj &operator=(const TSObj &ASObj);
    virtual ~TSObj();

    int Count() const { return int(m_values.size()); }
    TObjFld Pair(int AIndex);
    const QString &FieldAt(int AIndex) const { return m_layout->Fields()[AIndex]; }
    const Variant &ValueAt(int AIndex) const { return m_values[size_t(AIndex)]; }
    // Position of the first pair named exactly `AField`, or -1.
    int IndexOf(const QString &AField) const { return m_layout ? m_layout->IndexOf(AField) : -1; }

    TObjFld FldByField(const QString &AField);
    const Variant &Get(const QString &AField) const;
    void Set(const QString &AField, const Variant &AValue);

    // Appends a pair (the object then has a layout of its own).
    void AddFld(const QString &AField, const Variant &AValue = Variant());
    // One pair per field of the catalog object, as TSObjShape::OfCatalogEntry. The object must have no pairs.
    void AddAllFld(const TObj &AObj);
    // One pair per result column of the statement, values Unassigned. The object must have no pairs.
    // Derived classes append their virtual pairs.
    virtual void AddAllFld(FbStatement &AIBSQL);

    // Every column of the statement's current row into the pair of that name (Null for SQL NULL).
    void CopyDataFrom(const FbStatement &AIBSQL);
    // Every pair from the result column named AAlias + the pair's name.
    void CopyDataFrom(const FbStatement &AIBSQL, const QString &AAlias);
    // Every pair of the source into the pair of the same name here.
    void Assign(const TSObj &ASObj);

    const TSObjLayoutPtr &Layout() const { return m_layout; }

protected:
    // Whether the catalog indexes entries of this kind by the column (an id, a table or column name, an SId). Every
    // write to such a pair, and every hand-out of a writable one, counts as a catalog change (CatalogChanged), so
    // that the indexes never answer with a stale key. Do not keep a TObjFld of a key column to write it later.
    virtual bool IsKeyColumn(const QString &AField) const;

    qint64 IntOf(const QString &AField) const { return TObjFld::AsInteger(Get(AField)); }
    bool BoolOf(const QString &AField) const { return TObjFld::AsBoolean(Get(AField)); }
    QString StrOf(const QString &AField) const { return TObjFld::AsString(Get(AField)); }

private:
    friend class TRowCopier;
    void RequireEmpty() const;
    void KeyWritten(const QString &AField) const;
    void AnyKeyWritten() const;
    [[noreturn]] static void NotFound(const QString &AField);

    TSObjLayoutPtr m_layout;
    std::vector<Variant> m_values;
};

// Copies the rows of one query into stored objects. The mapping from result columns to pairs is worked out once per
// layout, so that loading many entries of one shape costs one lookup per column in all. A column without a pair
// raises the FldByField error.
class TRowCopier
{
public:
    explicit TRowCopier(const FbStatement &AIBSQL) : m_q(AIBSQL) {}
    void Copy(TSObj &ATarget);
    // For an entry that is in no catalog list yet (the loaders): no index needs to hear of its keys.
    void CopyNew(TSObj &ATarget);

private:
    void Map(const TSObj &ATarget);

    const FbStatement &m_q;
    TSObjLayoutPtr m_layout;
    std::vector<int> m_map;
    bool m_writesKey = false;
};
