/*
 * Narrows the trigger type list. InitSelVal binds the control to the TRITYPE object, turns off the
 * table's own filter and, unless OffersCounts holds, adds an extra filter built from the two
 * counting types.
 */
#include "client/admin/WinCtrlTriTypeSD.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"

TWinCtrlTriTypeSD::TWinCtrlTriTypeSD(TCtrl *ACtrl) : TWinCtrlObjEditBtn(ACtrl) {}

TWinCtrlTriTypeSD::~TWinCtrlTriTypeSD() = default;

// Example: role Dst with an integer field gives true; role Src, or a null Fld, gives false.
bool TWinCtrlTriTypeSD::OffersCounts() const
{
    return FldTri == TTriRole::Dst && Fld && Fld->FldType() == ftInteg;
}

void TWinCtrlTriTypeSD::InitSelVal(TFmSelVal *AFmSelVal)
{
    // Obj is set before the base call and is used below for PKFld.
    Obj = ObjList().GetObjByTable(QStringLiteral("TRITYPE"));
    TWinCtrlObjEditBtn::InitSelVal(AFmSelVal);
    TPnTbl *pn = AFmSelVal->PnGrpTbl()->PnTbl();
    pn->SetDisableFltr(true);
    if (OffersCounts())
        return;
    // Owned by the control, not local: the panel is handed only a raw pointer to it. A later call
    // replaces it.
    FFltr = std::make_unique<TFltr>();
    TFltrIt *root = FFltr->AddChildAnd(nullptr);
    // One equality condition per counting type, on the type table's key, with the code DB gives
    // for that type.
    for (TTriType t : {ttAddCnt, ttDedCnt})
        FFltr->AddChild(root, Variant::null(), Obj->PKFld, nullptr, true, fitEqual, fitvConst,
                        Variant(DB().TriTypeToCode(t)), fifNone, nullptr, Variant::null());
    pn->AddExtraFltr(FFltr.get());
}
