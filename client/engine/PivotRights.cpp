/*
 * Reads the reports rights: the current user's USR_ST flag, and the export right from the ST
 * object's rights row when it exists, else from the report's object.
 */
#include "client/engine/PivotRights.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/DB.h"

namespace {

TObj *STObj()
{
    return ObjList().GetObjByTable(QStringLiteral("ST"));
}

} // namespace

namespace PivotRights {

bool MayUseReports()
{
    TDB &db = DB();
    const Variant v = db.SelVals(QStringLiteral("USR_ST"), QStringLiteral("USR"), {QStringLiteral("USR_ID")},
                                 {Variant(db.CurrentUserId)});
    // A missing user row or an empty flag counts as no right.
    return !v.isEmpty() && v.toBool();
}

bool HasSTRow()
{
    const TUOA *uoa = STObj()->UOA.get();
    return uoa && !uoa->Id().isEmpty();
}

bool MayExport(const TObj *AObj)
{
    if (HasSTRow())
        return STObj()->UOA->Export();
    return !AObj || (AObj->UOA && AObj->UOA->Export());
}

} // namespace PivotRights
