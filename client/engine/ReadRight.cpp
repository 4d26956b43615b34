/*
 * Objects whose Meta() is set always pass; others need aReadTbl on unowned rows, or on owned rows
 * when an owner field exists.
 */
#include "client/engine/ReadRight.h"

#include "client/catalog/Obj.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"

bool CanReadTbl(const TObj *AObj)
{
    if (AObj->Meta())
        return true;
    if (!AObj->UOA)
        return false;
    return AObj->UOA->NoOwn() >= aReadTbl || (AObj->GetAccFld() && AObj->UOA->Own() >= aReadTbl);
}
