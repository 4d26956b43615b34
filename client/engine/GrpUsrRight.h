#pragma once

#include "foundation/Variant.h"

#include <QList>
#include <QString>

// Per-group and per-user levels inside a detailed right: UGA/UUA rows of a UOA row (levels of TAcc in ACC_ID), or
// FGA/FUA rows of a filter (levels of TAccF in ACCF_ID). A row exists only for a level that grants something; the
// group's "no access" and the user's "as the group" are the absence of a row. Shared by the rights window and the
// filters window.
struct TGrpUsrRightTables
{
    QString GrpTable;    // "UGA" or "FGA"
    QString UsrTable;    // "UUA" or "FUA"
    QString ParentField; // "UOA_ID" or "FLTR_ID"
    QString AccField;    // "ACC_ID" or "ACCF_ID"

    static const TGrpUsrRightTables &Obj();
    static const TGrpUsrRightTables &Fltr();
};

// One group's or user's level: the level code (Null for no row) and the key of its row (Null when none).
struct TGrpUsrRight
{
    bool Grp = true;
    qint64 Id = 0;           // USRGRP_ID or USR_ID
    Variant AccCode = Variant::null();
    Variant RecId = Variant::null();
};

namespace GrpUsrRights {

// Every group row, then every user row of the parent. Users that are hidden or without a group are left out,
// as they are not in the user tree.
QList<TGrpUsrRight> Load(const TGrpUsrRightTables &ATables, const Variant &AParentId);

// Writes one level inside the caller's change transaction: a row with a Null level is deleted (RecId becomes
// Null), a row with another level takes it, a level without a row gets a new row (RecId becomes its key).
void Save(const TGrpUsrRightTables &ATables, const Variant &AParentId, TGrpUsrRight &ARight);

} // namespace GrpUsrRights
