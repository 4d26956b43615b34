/*
 * Builds the controls of a formula constant and rebuilds the value control whenever the type
 * changes. The type control is a TWinCtrlFrmlFldType whose change calls FldTypeChanged, and the
 * FRMLIT_VALUE control is remembered so it can be replaced. Setting defaults is followed by the
 * same rebuild, so a new constant starts with the matching control.
 */
#include "client/admin/PnCtrlFrmlValue.h"

#include "client/admin/WinCtrlFrmlFldType.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/WinCtrl.h"

std::unique_ptr<TWinCtrl> TPnCtrlFrmlValue::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    const QString field = ACtrl->Fld() ? ACtrl->Fld()->Field() : QString();
    if (field == QLatin1String("FLDTYPE_ID")) {
        auto w = TWinCtrl::Make<TWinCtrlFrmlFldType>(AParent, ACtrl);
        FWinCtrlFldType = w.get();
        w->OnChange = [this](TWinCtrl *) { FldTypeChanged(); };
        return w;
    }
    std::unique_ptr<TWinCtrl> w = TPnCtrl::CreateWinCtrl(AParent, ACtrl);
    if (field == QLatin1String("FRMLIT_VALUE"))
        FWinCtrlValue = w.get();
    return w;
}

void TPnCtrlFrmlValue::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TPnCtrl::SetDefaultValues(ADep, AParentId);
    FldTypeChanged();
}

void TPnCtrlFrmlValue::FldTypeChanged()
{
    // Both controls must exist; otherwise nothing is rebuilt.
    if (!FWinCtrlValue || !FWinCtrlFldType)
        return;
    const Variant code = FWinCtrlFldType->Value();
    const TFldType type = code.isEmpty() ? ftNone : DB().CodeToFldType(code);
    TWinCtrl *old = FWinCtrlValue;
    TWinCtrl *parent = old->ParentWinCtrl();
    TCtrl *ctrl = old->Ctrl();
    // Cleared before Remove so the field never points at the removed control.
    FWinCtrlValue = nullptr;
    // The old control goes with its visual control and label; the new one takes its place and its record item.
    parent->Remove(old);
    // The same TCtrl is kept and retyped before the rebuild; no type falls back to a text box.
    ctrl->SetCtrlType(type == ftNone ? ctStrEdit : FldTypeToCtrlType(type));
    FWinCtrlValue = CreateControls(parent, ctrl);
    FWinCtrlValue->WinControl()->show();
    if (FWinCtrlValue->LabelControl())
        FWinCtrlValue->LabelControl()->show();
    if (type == ftNone)
        FWinCtrlValue->SetReadOnly(true);
    else
        FWinCtrlValue->ShowWC();
}
