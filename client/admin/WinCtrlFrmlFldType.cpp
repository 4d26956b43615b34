/*
 * Limits the field type selection to types whose FLDTYPE_FRML equals 1. The condition is built
 * once in the constructor and added to the grid each time the selection dialog is set up, after
 * the base has prepared it.
 */
#include "client/admin/WinCtrlFrmlFldType.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"

TWinCtrlFrmlFldType::TWinCtrlFrmlFldType(TCtrl *ACtrl) : TWinCtrlObjEditBtn(ACtrl), FFltr(std::make_unique<TFltr>())
{
    TObj *fldType = ObjList().GetObjByTable(QStringLiteral("FLDTYPE"));
    // An AND group with a single condition. The filter belongs to the control for its whole life,
    // since the grid only gets a pointer to it.
    TFltrIt *root = FFltr->AddChildAnd(nullptr);
    FFltr->AddChild(root, Variant::null(), fldType->GetFldByField(QStringLiteral("FLDTYPE_FRML")), nullptr, false,
                    fitEqual, fitvConst, Variant(1), fifNone, nullptr, Variant::null());
}

TWinCtrlFrmlFldType::~TWinCtrlFrmlFldType() = default;

void TWinCtrlFrmlFldType::InitSelVal(TFmSelVal *AFmSelVal)
{
    // The base runs first, so the condition is added to the grid the base has just prepared.
    TWinCtrlObjEditBtn::InitSelVal(AFmSelVal);
    AFmSelVal->PnGrpTbl()->PnTbl()->AddExtraFltr(FFltr.get());
}
