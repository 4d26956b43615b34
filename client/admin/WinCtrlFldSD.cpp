/*
 * Limits the field selection dialog to the fields of ObjId that a summary trigger may use:
 * non-virtual numeric fields, plus Boolean ones when the control is for a source. The base sets up
 * the dialog for the field object first. Then the grid gets the key filter, which the control
 * keeps alive.
 */
#include "client/admin/WinCtrlFldSD.h"

#include "client/admin/SelFltr.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/Fltr.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "foundation/ExceptionPos.h"

TWinCtrlFldSD::TWinCtrlFldSD(TCtrl *ACtrl, bool ADst) : TWinCtrlObjEditBtn(ACtrl), FDst(ADst) {}

TWinCtrlFldSD::~TWinCtrlFldSD() = default;

void TWinCtrlFldSD::InitSelVal(TFmSelVal *AFmSelVal)
{
    // Raises before any lookup, so without ObjId the dialog never opens.
    if (ObjId.isEmpty())
        RaiseErr(QStringLiteral("Сначала выберите тип триггера и связь."), WinControl());
    TObj *obj = ObjList().GetObjById(ObjId.toInt());
    QList<qint64> ids;
    for (TFld *f : obj->FldList) {
        const TFldType t = f->FldType();
        const bool numeric = t == ftInteg || t == ftNum182 || t == ftNum183 || t == ftNum184;
        // For example, a Boolean field is listed for a source control (FDst false) but not for a
        // destination one, and a virtual integer field is never listed.
        if (!f->Virt() && (numeric || (!FDst && t == ftBool)))
            ids << f->Id();
    }
    Obj = ObjList().GetObjByTable(QStringLiteral("FLD"));
    TWinCtrlObjEditBtn::InitSelVal(AFmSelVal);
    // The grid holds only a pointer, so the filter stays in FFltr until the next opening replaces
    // it.
    FFltr = KeyInFltr(Obj, ids);
    AFmSelVal->PnGrpTbl()->PnTbl()->AddExtraFltr(FFltr.get());
}
