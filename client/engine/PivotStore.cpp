/*
 * Reads and writes saved pivot reports and their filters through the database gateway. Load and
 * Save map the three axes onto the ST row's field columns and onto one path table each, chosen by
 * the axis index 0, 1 or 2 through PathTables and AxisOf; only the row and column axes store a
 * grouping. Every write runs inside InChangeTransaction. CopyFltrs clones a filter tree level by
 * level with CopyChildren, and each level's old-to-new key map feeds the next so that every copy
 * points at a copied parent.
 */
#include "client/engine/PivotStore.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Pivot.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QHash>
#include <QStringList>

namespace {

// Indexed by axis (row, column, data), the same order AxisOf uses.
const char *const PathTables[] = {"STROWPT", "STCOLPT", "STDATPT"};

TPivotAxis &AxisOf(TPivot &APivot, int AIndex)
{
    return AIndex == 0 ? APivot.Row : AIndex == 1 ? APivot.Col : APivot.Dat;
}

const TPivotAxis &AxisOf(const TPivot &APivot, int AIndex)
{
    return AIndex == 0 ? APivot.Row : AIndex == 1 ? APivot.Col : APivot.Dat;
}

// Null for an axis without a field, so Save writes Null into that axis column.
Variant FldIdOrNull(const TFld *AFld)
{
    return AFld ? Variant(AFld->Id()) : Variant::null();
}

// Runs AWork in the change transaction: committed, or rolled back and the error passed on.
template <typename Work>
void InChangeTransaction(Work AWork)
{
    TDB &db = DB();
    db.StartTransaction();
    try {
        AWork(db);
        db.CommitTransaction();
    } catch (...) {
        // A failure of the rollback itself is swallowed so that the original error is the one
        // rethrown.
        try {
            db.RollbackTransaction();
        } catch (...) {
        }
        throw;
    }
}

// The columns of a table as the database has them.
QStringList Columns(TDB &db, const QString &ATable)
{
    // The names are trimmed because system table names are padded to a fixed width.
    auto q = db.CreateIBSQLS(true);
    q->setSQL(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                             ":T order by RDB$FIELD_POSITION"));
    q->setParam(QStringLiteral("T"), ATable);
    QStringList out;
    for (q->execQuery(); !q->eof(); q->next())
        out << q->field(0).toString();
    return out;
}

// Copies the rows of ATable whose AParentField is a key in AParents to the new parent given there, with new keys
// from the table's sequence; AOtherField (when not empty) is mapped through AOther as well. Returns old -> new
// keys.
QHash<qint64, qint64> CopyChildren(TDB &db, const QString &ATable, const QString &AParentField,
                                   const QHash<qint64, qint64> &AParents, const QString &AOtherField = QString(),
                                   const QHash<qint64, qint64> &AOther = {})
{
    // The key column is the table name plus _ID, and GetGenId draws new keys under that same name.
    const QString key = ATable + QStringLiteral("_ID");
    const QStringList cols = Columns(db, ATable);
    QStringList values;
    for (const QString &c : cols)
        values << (c == key || c == AParentField || c == AOtherField ? QLatin1Char(':') + c : c);
    auto ins = db.CreateIBSQLS(true);
    ins->setSQL(QStringLiteral("insert into %1 (%2) select %3 from %1 where %4 = :OLD_ID")
                    .arg(ATable, cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), key));
    auto sel = db.CreateIBSQLS(true);
    QHash<qint64, qint64> copied;
    for (auto it = AParents.cbegin(); it != AParents.cend(); ++it) {
        // Lists the old keys under one parent, ordered so the copies receive their new keys in the
        // old order.
        sel->setSQL(QStringLiteral("select %1%2 from %3 where %4 = :P order by %1")
                        .arg(key, AOtherField.isEmpty() ? QString() : QStringLiteral(", ") + AOtherField, ATable,
                             AParentField));
        sel->setParam(QStringLiteral("P"), it.key());
        // The keys are collected and the cursor closed before inserting, so the read is finished
        // before the same table receives new rows.
        QList<std::pair<qint64, qint64>> rows;
        for (sel->execQuery(); !sel->eof(); sel->next())
            rows.append({sel->field(0).toInt(), AOtherField.isEmpty() ? 0 : sel->field(1).toInt()});
        sel->close();
        for (const auto &[old, other] : rows) {
            const qint64 id = db.GetGenId(key, 1);
            copied.insert(old, id);
            ins->setParam(key, id);
            ins->setParam(AParentField, it.value());
            if (!AOtherField.isEmpty())
                ins->setParam(AOtherField, AOther.value(other));
            ins->setParam(QStringLiteral("OLD_ID"), old);
            ins->execQuery();
        }
    }
    // Old to new keys across all parents: the map the next level takes as its parents.
    return copied;
}

} // namespace

namespace PivotStore {

void Load(TPivot &APivot, qint64 AId)
{
    TDB &db = DB();
    auto q = db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select OBJ_ID, ROWFLD_ID, COLFLD_ID, DATFLD_ID, ROWGRP_ID, COLGRP_ID from ST where ST_ID = "
                             ":ST_ID"));
    q->setParam(QStringLiteral("ST_ID"), AId);
    q->execQuery();
    if (q->eof())
        RaiseErrFmt(QStringLiteral("Сводная таблица с кодом %d не найдена."), {AId});
    TObjList &catalog = ObjList();
    APivot.Obj = catalog.GetObjById(q->field(0).toInt());
    const Variant grp[3] = {q->field(4), q->field(5), Variant::null()};
    for (int i = 0; i < 3; ++i) {
        TPivotAxis &axis = AxisOf(APivot, i);
        // Cleared first, so an axis without a stored field ends empty instead of keeping the
        // previous report's field.
        axis.Clear();
        const Variant fld = q->field(1 + i);
        if (fld.isEmpty())
            continue;
        TFldList path;
        auto p = db.CreateIBSQLS();
        const QString table = QString::fromLatin1(PathTables[i]);
        // The path comes back in the order of the path rows' own keys.
        p->setSQL(QStringLiteral("select FLD_ID from %1 where ST_ID = :ST_ID order by %1_ID").arg(table));
        p->setParam(QStringLiteral("ST_ID"), AId);
        for (p->execQuery(); !p->eof(); p->next())
            path.Add(catalog.GetFldById(p->field(0).toInt()));
        axis.Set(catalog.GetFldById(fld.toInt()), path);
        // Overrides the default that Set chose, so a stored Null gives dgNone even for a date
        // field; the data axis keeps Set's grouping.
        if (i < 2)
            axis.Grp = grp[i].isEmpty() ? dgNone : db.CodeToDateGrp(grp[i]);
    }
    q->close();
}

void Save(const TPivot &APivot, qint64 AId)
{
    InChangeTransaction([&](TDB &db) {
        auto grp = [&](const TPivotAxis &AAxis) {
            // Empty axes and dgNone store Null, which Load reads back as dgNone.
            return AAxis.Fld && AAxis.Grp != dgNone ? db.DateGrpToCode(AAxis.Grp) : Variant::null();
        };
        db.UpdRows(QStringLiteral("ST"),
                   {QStringLiteral("OBJ_ID"), QStringLiteral("ROWFLD_ID"), QStringLiteral("COLFLD_ID"),
                    QStringLiteral("DATFLD_ID"), QStringLiteral("ROWGRP_ID"), QStringLiteral("COLGRP_ID")},
                   {APivot.Obj ? Variant(APivot.Obj->Id()) : Variant::null(), FldIdOrNull(APivot.Row.Fld),
                    FldIdOrNull(APivot.Col.Fld), FldIdOrNull(APivot.Dat.Fld), grp(APivot.Row), grp(APivot.Col)},
                   {QStringLiteral("ST_ID")}, {AId}, 1);
        for (int i = 0; i < 3; ++i) {
            const QString table = QString::fromLatin1(PathTables[i]);
            // Old path rows are deleted for every axis, even an emptied one, before the current
            // path is inserted, so no stale path survives.
            db.DelRows(table, {QStringLiteral("ST_ID")}, {AId});
            const TPivotAxis &axis = AxisOf(APivot, i);
            if (!axis.Fld)
                continue;
            for (TFld *f : axis.Path)
                db.InsRow(table, {QStringLiteral("ST_ID"), QStringLiteral("FLD_ID")}, {AId, f->Id()});
        }
    });
}

QString Name(qint64 AId)
{
    return DB().SelVals(QStringLiteral("ST_NAME"), QStringLiteral("ST"), {QStringLiteral("ST_ID")}, {AId}).toString();
}

qint64 Find(const QString &AIdOrName)
{
    TDB &db = DB();
    bool number = false;
    // Trimmed text that parses as a whole number is tried as a key first, e.g. " 12 " gives 12; a
    // number that is no key falls through to the name search, so a report named "12" is still
    // found.
    const qint64 id = AIdOrName.trimmed().toLongLong(&number);
    if (number && !db.SelVals(QStringLiteral("ST_ID"), QStringLiteral("ST"), {QStringLiteral("ST_ID")}, {id}).isEmpty())
        return id;
    auto q = db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select ST_ID from ST where upper(ST_NAME) = upper(:N) order by ST_ID"));
    q->setParam(QStringLiteral("N"), AIdOrName.trimmed());
    q->execQuery();
    if (q->eof())
        RaiseErrFmt(QStringLiteral("Отчет \"%s\" не найден."), {AIdOrName});
    const qint64 found = q->field(0).toInt();
    // Only the first two rows are read to tell one match from several.
    q->next();
    if (!q->eof())
        RaiseErrFmt(QStringLiteral("Отчетов с названием \"%s\" несколько; укажите код."), {AIdOrName});
    return found;
}

qint64 FltrCount(qint64 AId)
{
    return DB().SelVals(QStringLiteral("count(*)"), QStringLiteral("FLTR"), {QStringLiteral("ST_ID")}, {AId}).toInt();
}

void DeleteFltrs(qint64 AId)
{
    // The nodes, their paths and the access rows go with the filter (cascading keys).
    InChangeTransaction([&](TDB &db) { db.DelRows(QStringLiteral("FLTR"), {QStringLiteral("ST_ID")}, {AId}); });
}

void CopyFltrs(qint64 AFromId, qint64 AToId)
{
    InChangeTransaction([&](TDB &db) {
        // Level one: the filters of AFromId are copied under AToId, and the map's keys are the old
        // filter ids.
        const QHash<qint64, qint64> fltrs =
            CopyChildren(db, QStringLiteral("FLTR"), QStringLiteral("ST_ID"), {{AFromId, AToId}});
        const QHash<qint64, qint64> nodes = CopyChildren(db, QStringLiteral("FLTRIT"), QStringLiteral("FLTR_ID"), fltrs);
        // Paths only exist for nodes marked as reached by a path; copying what is there copies exactly those.
        CopyChildren(db, QStringLiteral("FLTRITPT"), QStringLiteral("FLTRIT_ID"), nodes);
        // The access rows hang on the filters, so they take the filter map as well.
        CopyChildren(db, QStringLiteral("FGA"), QStringLiteral("FLTR_ID"), fltrs);
        CopyChildren(db, QStringLiteral("FUA"), QStringLiteral("FLTR_ID"), fltrs);
    });
}

} // namespace PivotStore
