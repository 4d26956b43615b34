/*
 * Builds and runs the statement that reads the saved filters of one grid that the current user may
 * see, and answers questions about the loaded list. LoadText makes the text for one FLTR column.
 * Load binds the column value, the user key and the level codes, then turns each row into a
 * TFltrSave; a detailed filter's level is resolved from the user's own row first, then from the
 * group's. HasVisible, Forced, ForcedIds and ById only read what Load filled, so they see an empty
 * list before any Load and after a Load with a Null value.
 */
#include "client/engine/FltrSaveList.h"

#include "client/catalog/Fld.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/UsrTable.h"
#include "client/core/SqlIdent.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <memory>

QString TFltrSaveList::LoadText(const QString &AField)
{
    // The column name is pasted into the statement text rather than bound, so it goes through
    // SqlIdent::Check first; a parameter cannot stand for an identifier.
    const QString &field = SqlIdent::Check(AField);
    // For DEP_ID the condition also takes the filters of the object that owns the link's field,
    // but only those marked FLTR_CHDEP = 1, so a detail view offers them too. Any other column is
    // a plain equality, e.g. "OBJ_ID" gives "where F.OBJ_ID = :OBJ_ID".
    const QString where =
        field == QLatin1String("DEP_ID")
            ? Format(QStringLiteral("where (F.%s = :%s or (F.OBJ_ID = (select FLD.OBJ_ID from FLD join DEP on "
                                    "DEP.FLD_ID = FLD.FLD_ID and DEP_ID = :%s) and F.FLTR_CHDEP = 1))"),
                     {field, field, field})
            : Format(QStringLiteral("where F.%s = :%s"), {field, field});
    // Both left joins use :USR_ID. FUA yields the user's own level, and FGA yields the level of
    // the user's group, found through the user table. The final condition admits a row when the
    // user owns it, when its own level is one of the five general levels, or when it is detailed
    // and the user's or the group's row holds one of those levels.
    return QStringList{
        QStringLiteral("select F.FLTR_ID, F.FLTR_NAME, F.USR_ID, F.ACCF_ID, FUA.ACCF_ID as FUAACCF_ID, "
                       "FGA.ACCF_ID as FGAACCF_ID"),
        QStringLiteral("from FLTR F"),
        QStringLiteral("left join FUA on FUA.FLTR_ID = F.FLTR_ID and FUA.USR_ID = :USR_ID"),
        QStringLiteral("left join %1 USR on USR.USR_ID = :USR_ID").arg(UsrTable(DB())),
        QStringLiteral("left join FGA on FGA.FLTR_ID = F.FLTR_ID and FGA.USRGRP_ID = USR.USRGRP_ID"),
        where,
        QStringLiteral("and (F.USR_ID = :USR_ID or F.ACCF_ID in (:TEMP, :TEMPDEF, :PERM, :PERMDEF, :PERMDEFHIDE) or "
                       "\r\n(F.ACCF_ID = :DETAIL and (FUA.ACCF_ID in (:TEMP, :TEMPDEF, :PERM, :PERMDEF, :PERMDEFHIDE) "
                       "or \r\nFGA.ACCF_ID in (:TEMP, :TEMPDEF, :PERM, :PERMDEF, :PERMDEFHIDE))))"),
        QStringLiteral("order by F.FLTR_NAME"),
    }.join(QStringLiteral("\r\n"));
}

void TFltrSaveList::Load(const TFld *AFld, const Variant &AFldValue)
{
    // Cleared before the Null check, so a Null value leaves an empty list rather than the previous
    // grid's filters.
    m_items.clear();
    if (AFldValue.isEmpty())
        return;
    TDB &db = DB();
    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    q->setSQL(LoadText(AFld->Field()));
    // The parameter named after the column is bound once by name; for DEP_ID this covers all three
    // places the name appears in the text.
    q->setParam(AFld->Field(), AFldValue.toInt());
    q->setParam(QStringLiteral("USR_ID"), db.CurrentUserId);
    // The levels are bound as the database's stored codes, produced by AccFToCode, so the
    // statement compares codes rather than enum values.
    q->setParam(QStringLiteral("TEMP"), db.AccFToCode(afTemp));
    q->setParam(QStringLiteral("TEMPDEF"), db.AccFToCode(afTempDef));
    q->setParam(QStringLiteral("PERM"), db.AccFToCode(afPerm));
    q->setParam(QStringLiteral("PERMDEF"), db.AccFToCode(afPermDef));
    q->setParam(QStringLiteral("PERMDEFHIDE"), db.AccFToCode(afPermDefHide));
    q->setParam(QStringLiteral("DETAIL"), db.AccFToCode(afDetail));
    for (q->execQuery(); !q->eof(); q->next()) {
        TFltrSave s;
        s.Id = q->field(0).toInt();
        s.Name = q->field(1).toString();
        s.UsrId = q->field(2);
        s.AccF = db.CodeToAccF(q->field(3));
        // A detailed filter takes the user's own level. Only when that converts to afNone does the
        // group's level apply, and if that is afNone too the entry keeps afNone. So afDetail never
        // remains in the list after Load.
        if (s.AccF == afDetail) {
            s.AccF = db.CodeToAccF(q->field(4));
            if (s.AccF == afNone)
                s.AccF = db.CodeToAccF(q->field(5));
        }
        m_items.push_back(s);
    }
    q->close();
}

bool TFltrSaveList::HasVisible() const
{
    const qint64 user = DB().CurrentUserId;
    for (const TFltrSave &s : m_items) {
        // afNoAcc and the four non-hidden levels make the menu non-empty at once. afPermDefHide
        // counts only for its owner, and afNone or any other level never counts.
        switch (s.AccF) {
        case afNoAcc:
        case afTemp:
        case afTempDef:
        case afPerm:
        case afPermDef:
            return true;
        case afPermDefHide:
            if (!s.UsrId.isEmpty() && s.UsrId.toInt() == user)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// A filter without an owner is forced whatever its level. Otherwise only a hidden one owned by
// someone else is forced: with UsrId 7 and afPermDefHide it is forced for current user 5 but not
// for user 7.
bool TFltrSaveList::Forced(const TFltrSave &AFltrSave)
{
    if (AFltrSave.UsrId.isEmpty())
        return true;
    return AFltrSave.AccF == afPermDefHide && AFltrSave.UsrId.toInt() != DB().CurrentUserId;
}

void TFltrSaveList::ForcedIds(QList<qint64> &AIds) const
{
    // The contains check keeps AIds free of duplicates, so several lists can append into the same
    // key list.
    for (const TFltrSave &s : m_items)
        if (Forced(s) && !AIds.contains(s.Id))
            AIds << s.Id;
}

const TFltrSave *TFltrSaveList::ById(qint64 AId) const
{
    // The returned pointer points into m_items, so it stays valid only until the next Load clears
    // or refills the vector.
    for (const TFltrSave &s : m_items)
        if (s.Id == AId)
            return &s;
    return nullptr;
}
