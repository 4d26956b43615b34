/*
 * Lays out a fixed panel of labelled controls in five rows. Row 3 stacks one value control per
 * field type, plus the function list, at the same spot, and only CurValueWC is shown. SetFltrIt
 * refills the lists from FltrItChoices and loads the node with SetValueNoOnChange while FSetting
 * is up. SetCurrentControl then picks the value control through ValueControlFor, and SetReadOnly
 * decides what may be edited. Change copies every control back into the node and calls OnChange.
 */
#include "client/admin/PnPar.h"

#include "client/catalog/Fld.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FltrEdit.h"
#include "client/engine/FltrIt.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinCtrlComboBox.h"
#include "client/workspace/WinCtrlObjEditBtn.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"

#include <QComboBox>

#include <algorithm>

namespace {

// Row n stands at top + n * 22; for example, row 3 is at top + 66.
constexpr int RowStep = 22;
constexpr int LabelLeft = 8;
// At least; the controls stand right of the widest caption in the panel's font.
constexpr int MinCtrlLeft = 96;
constexpr int CtrlWidth = 176;
constexpr int CtrlHeight = 21;

} // namespace

TPnPar::TPnPar(QWidget *AOwner) : TSPanel(AOwner)
{
    WinTitle = TWinTitle::CreateAll(this, QStringLiteral("Параметры"));
    // The last row ends at title + 8 + 4 * 22 + 21 = title + 117, so a height of title + 126
    // leaves 9 px below it.
    setFixedHeight(WinTitle->sizeHint().height() + 126);
}

TPnPar::~TPnPar() = default;

void TPnPar::Init()
{
    // wcNot serves as the mark that the controls exist, so SetFltrIt can call Init every time.
    if (wcNot)
        return;
    const int top = WinTitle->sizeHint().height() + 8;
    auto at = [&](int ARow) { return top + ARow * RowStep; };
    const QString value = QStringLiteral("Значение:");
    const QStringList captions{QStringLiteral("Условие:"), QStringLiteral("Тип значения:"), value,
                               QStringLiteral("Смещение:")};
    int widest = 0;
    for (const QString &c : captions)
        widest = std::max(widest, fontMetrics().horizontalAdvance(c));
    // For example, with a widest caption of 100 px the controls start at 8 + 100 + 8 = 116, past
    // the minimum of 96.
    const int ctrlLeft = std::max(MinCtrlLeft, LabelLeft + widest + 8);
    auto make = [&](TCtrlType AType, int ARow, const QString &ALabel) {
        // Each label sits 3 px below its control's top, which lines the text up with the 21 px
        // control.
        auto w = TWinCtrl::Make<TWinCtrl>(this, AType, LabelLeft, at(ARow) + 3, ctrlLeft, at(ARow), CtrlWidth,
                                          CtrlHeight, ALabel);
        w->OnChange = [this](TWinCtrl *ASender) { Change(ASender); };
        return w;
    };
    auto combo = [&](int ARow, const QString &ALabel) {
        auto w = TWinCtrl::Make<TWinCtrlComboBox>(this, ctObjComboBox, LabelLeft, at(ARow) + 3, ctrlLeft, at(ARow),
                                                  CtrlWidth, CtrlHeight, ALabel);
        w->OnChange = [this](TWinCtrl *ASender) { Change(ASender); };
        return w;
    };
    wcNot = make(ctCheckBx, 0, QStringLiteral("Не"));
    wcType = combo(1, QStringLiteral("Условие:"));
    wcTypeOfValue = combo(2, QStringLiteral("Тип значения:"));
    wcStr = make(ctStrEdit, 3, value);
    wcD = make(ctDate, 3, value);
    wcD->SetShowCheckbox(false);
    wcDT = make(ctDateTime, 3, value);
    wcDT->SetShowCheckbox(false);
    wc182 = make(ctNum182, 3, value);
    wc183 = make(ctNum183, 3, value);
    wc184 = make(ctNum184, 3, value);
    wcInt = make(ctInteg, 3, value);
    wcCB = make(ctCheckBx, 3, QStringLiteral("Значение"));
    wcFK = TWinCtrl::Make<TWinCtrlObjEditBtn>(this, ctObjEditBtn, LabelLeft, at(3) + 3, ctrlLeft, at(3), CtrlWidth,
                                             CtrlHeight, value);
    wcFK->OnChange = [this](TWinCtrl *ASender) { Change(ASender); };
    wcFn = combo(3, value);
    wcLag = make(ctInteg, 4, QStringLiteral("Смещение:"));
    // Every value control but wcStr starts hidden; wcStr becomes the first CurValueWC.
    for (TWinCtrl *w : {wcD.get(), wcDT.get(), wc182.get(), wc183.get(), wc184.get(), wcInt.get(), wcCB.get(),
                        static_cast<TWinCtrl *>(wcFK.get()), static_cast<TWinCtrl *>(wcFn.get())})
        w->SetVisible(false);
    CurValueWC = wcStr.get();
    // Puts the panel into its no-node state: values empty and everything read-only.
    SetFltrIt(nullptr);
}

TWinCtrl *TPnPar::ValueControlFor(const TFltrIt &AIt) const
{
    // Groups use the string control, which SetFltrIt fills with Null.
    if (AIt.Type_() == fitAnd || AIt.Type_() == fitOr)
        return wcStr.get();
    // The function kind takes precedence over the field's type.
    if (AIt.TypeOfValue() == fitvFunc)
        return wcFn.get();
    const TFldType type = AIt.Fld() ? AIt.Fld()->FldType() : ftNone;
    switch (type) {
    case ftPK:
    case ftInteg: return wcInt.get();
    case ftStr: return wcStr.get();
    case ftFK: return wcFK.get();
    case ftBool: return wcCB.get();
    case ftNum182: return wc182.get();
    case ftNum183: return wc183.get();
    case ftNum184: return wc184.get();
    case ftDate: return wcD.get();
    case ftDateTime: return wcDT.get();
    default:
        // Any other type, including ftNone for a node without a field, raises an error instead of
        // returning a control.
        RaiseErrFmt(QStringLiteral("TPnPar.SetCurrentControl: Неизвестный тип поля \"%s\""),
                    {DB().FldTypeToName(type)}, const_cast<TPnPar *>(this));
    }
}

void TPnPar::SetCurrentControl()
{
    TWinCtrl *next = FFltrIt ? ValueControlFor(*FFltrIt) : wcStr.get();
    // The old control is hidden only when the choice changes; the chosen one is always made
    // visible.
    if (next != CurValueWC) {
        CurValueWC->SetVisible(false);
        CurValueWC = next;
    }
    CurValueWC->SetVisible(true);
    // The reference control takes its object from the node field's FKObj each time it is chosen.
    if (next == wcFK.get() && FFltrIt && FFltrIt->Fld())
        wcFK->Obj = FFltrIt->Fld()->FKObj();
    SetReadOnly();
}

void TPnPar::SetReadOnly()
{
    if (!FFltrIt) {
        for (TWinCtrl *w : {wcNot.get(), static_cast<TWinCtrl *>(wcType.get()),
                            static_cast<TWinCtrl *>(wcTypeOfValue.get()), CurValueWC, wcLag.get()})
            w->SetReadOnly(true);
        return;
    }
    const TFltrItType type = FFltrIt->Type_();
    const bool group = type == fitAnd || type == fitOr;
    const bool empty = type == fitEmpty;
    const TFldType fldType = FFltrIt->Fld() ? FFltrIt->Fld()->FldType() : ftNone;
    wcNot->SetReadOnly(group);
    wcType->SetReadOnly(false);
    // For example, with only one value kind offered, or with an fitEmpty condition, the kind list
    // is read-only.
    wcTypeOfValue->SetReadOnly(!(wcTypeOfValue->CountValues() >= 2 && !empty));
    if (CurValueWC == wcFn.get())
        wcFn->SetReadOnly(!(wcFn->CountValues() >= 2 && !empty));
    else
        CurValueWC->SetReadOnly(group || empty);
    // The lag can be edited only for a function value on a date or datetime field.
    wcLag->SetReadOnly(!(FFltrIt->TypeOfValue() == fitvFunc && (fldType == ftDate || fldType == ftDateTime) && !empty));
}

void TPnPar::SetFltrIt(TFltrIt *AFltrIt)
{
    Init();
    FSetting = true;
    // The guard drops FSetting on every exit, including the early return and any exception.
    struct Done
    {
        bool &f;
        ~Done() { f = false; }
    } done{FSetting};
    TDB &db = DB();
    const TFltrItChoices choices = AFltrIt ? FltrItChoices(*AFltrIt) : TFltrItChoices();
    FFltrIt = AFltrIt;
    // The lists are refilled before SetCurrentControl runs, so the CountValues checks in
    // SetReadOnly see the new choices.
    wcType->ClearValues();
    for (TFltrItType t : choices.Types)
        wcType->AddValue(db.FltrItTypeToName(t), db.FltrItTypeToCode(t));
    wcTypeOfValue->ClearValues();
    for (TFltrItTypeOfValue k : choices.Kinds)
        wcTypeOfValue->AddValue(db.FltrItTypeOfValueToName(k), db.FltrItTypeOfValueToCode(k));
    wcFn->ClearValues();
    for (TFltrItFn f : choices.Fns)
        wcFn->AddValue(db.FltrItFnToName(f), db.FltrItFnToCode(f));
    if (!AFltrIt) {
        wcNot->SetValueNoOnChange(false);
        wcLag->SetValueNoOnChange(Variant::null());
        SetCurrentControl();
        wcStr->SetValueNoOnChange(Variant::null());
        return;
    }
    wcNot->SetValueNoOnChange(AFltrIt->No());
    wcType->SetValueNoOnChange(AFltrIt->TypeId());
    wcTypeOfValue->SetValueNoOnChange(AFltrIt->TypeOfValueId());
    wcFn->SetValueNoOnChange(AFltrIt->FnId());
    wcLag->SetValueNoOnChange(AFltrIt->Lag());
    SetCurrentControl();
    const bool group = AFltrIt->Type_() == fitAnd || AFltrIt->Type_() == fitOr;
    // The reference control gets the node's value; any other value control gets Null for a group.
    if (CurValueWC == wcFn.get())
        wcFn->SetValueNoOnChange(AFltrIt->FnId());
    else if (CurValueWC == wcFK.get()) {
        wcFK->SetValueNoOnChange(AFltrIt->Value());
    } else
        CurValueWC->SetValueNoOnChange(group ? Variant::null() : AFltrIt->Value());
}

void TPnPar::SetValueFocus()
{
    if (CurValueWC && CurValueWC->WinControl() && !CurValueWC->ReadOnly())
        CurValueWC->WinControl()->setFocus();
}

void TPnPar::Change(TWinCtrl *ASender)
{
    // Events that arrive while a node is being loaded, or when there is no node, are ignored.
    if (FSetting || !FFltrIt)
        return;
    // An empty check box counts as not negated.
    FFltrIt->SetNo(wcNot->Value().isEmpty() ? false : wcNot->Value().toBool());
    FFltrIt->Set(QStringLiteral("FLTRITTP_ID"), wcType->Value());
    FFltrIt->Set(QStringLiteral("FLTRITTOV_ID"), wcTypeOfValue->Value());
    FFltrIt->Set(QStringLiteral("FLTRITFN_ID"), wcFn->Value());
    const Variant lag = wcLag->Value();
    // For example, a lag of 3 is stored as 3, while 0 or empty is stored as Null.
    FFltrIt->SetLag(lag.isEmpty() || lag.toInt() == 0 ? Variant::null() : lag);
    if (CurValueWC == wcFK.get())
        FFltrIt->RefValue = wcFK->StrValue();
    // A new type or kind can switch the value control; FSetting is up meanwhile, so any change
    // events that this causes are ignored.
    if (ASender == wcType.get() || ASender == wcTypeOfValue.get()) {
        FSetting = true;
        SetCurrentControl();
        FSetting = false;
    }
    // Groups keep no value. The value is read from the control that is current after a possible
    // switch.
    if (FFltrIt->Type_() != fitAnd && FFltrIt->Type_() != fitOr) {
        FFltrIt->SetValue(CurValueWC->Value());
        if (CurValueWC == wcFK.get())
            FFltrIt->RefValue = wcFK->StrValue();
    }
    if (OnChange)
        OnChange();
}
