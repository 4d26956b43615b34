/*
 * Limits the link selection dialog to the links the trigger role allows for ObjId: the object's
 * child links for the destination role, and its parent links for the source roles. The ids are
 * gathered first. Then Obj is switched to the link object, the base sets up the dialog, and the
 * grid gets the key filter, which this control owns.
 */
#include "client/admin/WinCtrlDepSD.h"

#include "client/admin/SelFltr.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/Fltr.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"

TWinCtrlDepSD::TWinCtrlDepSD(TCtrl *ACtrl) : TWinCtrlObjEditBtn(ACtrl) {}

TWinCtrlDepSD::~TWinCtrlDepSD() = default;

void TWinCtrlDepSD::InitSelVal(TFmSelVal *AFmSelVal)
{
    QList<qint64> ids;
    if (!ObjId.isEmpty()) {
        TObj *obj = ObjList().GetObjById(ObjId.toInt());
        // The destination role takes ChildList and every other role takes ParentList. An empty
        // ObjId leaves the id list empty, which KeyInFltr turns into the lone key -1.
        if (FldTri == TTriRole::Dst) {
            for (TDep *d : obj->ChildList)
                ids << d->Id();
        } else {
            for (TDep *d : obj->ParentList)
                ids << d->Id();
        }
    }
    Obj = ObjList().GetObjByTable(QStringLiteral("DEP"));
    TWinCtrlObjEditBtn::InitSelVal(AFmSelVal);
    // The grid only gets a pointer, so the filter lives in FFltr until the next opening replaces
    // it.
    FFltr = KeyInFltr(Obj, ids);
    AFmSelVal->PnGrpTbl()->PnTbl()->AddExtraFltr(FFltr.get());
}
