#pragma once

#include "foundation/Variant.h"

#include <QString>

enum TAccF : int;

// One saved filter the current user may use for a grid (an entry of TFltrSaveList).
struct TFltrSave
{
    qint64 Id = 0;
    QString Name;
    // The owner's USR_ID; Null for a filter without owner.
    Variant UsrId = Variant::null();
    // The level that applies to the current user: the filter's level for everybody, or, for a detailed filter,
    // the user's own level, else the level of the user's group; afNone when none of these is given.
    TAccF AccF{};
};
