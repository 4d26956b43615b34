/*
 * Reads and writes the per-group and per-user level rows under one parent row, for the table pair
 * chosen by Obj or Fltr. Load returns the group rows first, then the user rows. Save takes one
 * entry and chooses delete, update or insert from its RecId and AccCode. It writes the outcome
 * back into the entry, so a later Save on the same entry sees the new state.
 */
#include "client/engine/GrpUsrRight.h"

#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/core/UsrTable.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/firebird/FbStatement.h"

const TGrpUsrRightTables &TGrpUsrRightTables::Obj()
{
    // A function-local static, built on the first call and shared by every later call.
    static const TGrpUsrRightTables t{QStringLiteral("UGA"), QStringLiteral("UUA"), QStringLiteral("UOA_ID"),
                                      QStringLiteral("ACC_ID")};
    return t;
}

const TGrpUsrRightTables &TGrpUsrRightTables::Fltr()
{
    static const TGrpUsrRightTables t{QStringLiteral("FGA"), QStringLiteral("FUA"), QStringLiteral("FLTR_ID"),
                                      QStringLiteral("ACCF_ID")};
    return t;
}

namespace GrpUsrRights {

QList<TGrpUsrRight> Load(const TGrpUsrRightTables &ATables, const Variant &AParentId)
{
    QList<TGrpUsrRight> rights;
    auto q = DB().CreateIBSQLS();
    // Table and column names come from the pair and are pasted into the text. The key column is
    // the table name plus "_ID", e.g. "FGA_ID" for Fltr.
    q->setSQL(QStringLiteral("select %1_ID, USRGRP_ID, %2 from %1 where %3 = :%3")
                  .arg(ATables.GrpTable, ATables.AccField, ATables.ParentField));
    q->setParam(ATables.ParentField, AParentId);
    for (q->execQuery(); !q->eof(); q->next())
        rights << TGrpUsrRight{true, q->field(1).toInt(), q->field(2), q->field(0)};
    q->close();
    // The same statement object is reused with new text. The join to the user table drops users
    // without a group and hidden users, matching the user tree.
    q->setSQL(QStringLiteral("select X.%1_ID, X.USR_ID, X.%2 from %1 X\r\n"
                             "join %4 USR on USR.USR_ID = X.USR_ID and USR.USRGRP_ID is not null and USR.USR_HIDE = 0\r\n"
                             "where X.%3 = :%3")
                  .arg(ATables.UsrTable, ATables.AccField, ATables.ParentField, UsrTable(DB())));
    q->setParam(ATables.ParentField, AParentId);
    for (q->execQuery(); !q->eof(); q->next())
        rights << TGrpUsrRight{false, q->field(1).toInt(), q->field(2), q->field(0)};
    q->close();
    return rights;
}

void Save(const TGrpUsrRightTables &ATables, const Variant &AParentId, TGrpUsrRight &ARight)
{
    const QString table = ARight.Grp ? ATables.GrpTable : ATables.UsrTable;
    TDB &db = DB();
    // An existing row with a Null level is deleted by its own key column. TDbAccounts::RowChanged
    // is told about the row before the delete runs.
    if (!ARight.RecId.isEmpty() && ARight.AccCode.isEmpty()) {
        const QString key = table + QStringLiteral("_ID");
        TDbAccounts::RowChanged(db, table, ARight.RecId.toInt());
        auto q = db.CreateIBSQLC();
        q->setSQL(QStringLiteral("delete from %1 where %2 = :%2").arg(table, key));
        q->setParam(key, ARight.RecId);
        q->execQuery();
        ARight.RecId = Variant::null();
        return;
    }
    // No row and no level: there is nothing to write and the entry stays as it is.
    if (ARight.AccCode.isEmpty())
        return;
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(table));
    // An existing row with a level only has its level column rewritten.
    if (!ARight.RecId.isEmpty()) {
        rec.SetRecId(ARight.RecId.toInt());
        rec.RecItemByField(ATables.AccField)->SetValue(ARight.AccCode);
        rec.Post();
        return;
    }
    // A new row gets defaults, then the group or user key, the parent key and the level. Its key
    // is read back after Post, so a second Save of the same entry updates that row instead of
    // inserting another.
    rec.SetDefaultValues();
    rec.RecItemByField(ARight.Grp ? QStringLiteral("USRGRP_ID") : QStringLiteral("USR_ID"))->SetValue(ARight.Id);
    rec.RecItemByField(ATables.ParentField)->SetValue(AParentId);
    rec.RecItemByField(ATables.AccField)->SetValue(ARight.AccCode);
    rec.Post();
    ARight.RecId = rec.RecId();
}

} // namespace GrpUsrRights
