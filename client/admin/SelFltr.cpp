/*
 * Builds an OR group with one "key equals id" condition per id on the object's primary key field.
 */
#include "client/admin/SelFltr.h"

#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "foundation/Variant.h"

std::unique_ptr<TFltr> KeyInFltr(TObj *AObj, const QList<qint64> &AIds)
{
    auto fltr = std::make_unique<TFltr>();
    TFltrIt *root = fltr->AddChildOr(nullptr);
    // An empty list is replaced by the single key -1, so the OR group always has one condition.
    const QList<qint64> ids = AIds.isEmpty() ? QList<qint64>{-1} : AIds;
    for (qint64 id : ids)
        fltr->AddChild(root, Variant::null(), AObj->PKFld, nullptr, false, fitEqual, fitvConst, Variant(id), fifNone,
                       nullptr, Variant::null());
    return fltr;
}
