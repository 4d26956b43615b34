#include "client/workspace/WinCtrl.h"

#include "client/catalog/Ctrl.h"
#include "foundation/ExceptionPos.h"

#include <QLabel>
#include <QLineEdit>

TWinCtrl::TWinCtrl(TCtrl *ACtrl) : FCtrl(ACtrl) {}
TWinCtrl::TWinCtrl(TCtrlType ACtrlType, const Variant &ALLeft, const Variant &ALTop, const Variant &ACLeft,
                   const Variant &ACTop, const Variant &ACWidth, const Variant &ACHeight, const QString &AName)
    : FOwnCtrl(std::make_unique<TCtrl>(ACtrlType, ALLeft, ALTop, ACLeft, ACTop, ACWidth, ACHeight, AName))
{
    FCtrl = FOwnCtrl.get();
}
TWinCtrl::~TWinCtrl() = default;
void TWinCtrl::Create(QWidget *AParent) { CreateControl(AParent); }
TCtrlType TWinCtrl::CtrlType() const { return FCtrl->CtrlType(); }
TFld *TWinCtrl::Fld() const { return FCtrl->Fld(); }
TWinCtrl *TWinCtrl::Add(std::unique_ptr<TWinCtrl> AChild) { FItems.push_back(std::move(AChild)); return FItems.back().get(); }
bool TWinCtrl::Remove(TWinCtrl *) { return false; }
void TWinCtrl::SetValue(const Variant &) { RaiseErr(QStringLiteral("TWinCtrl: not built yet")); }
void TWinCtrl::SetValueNoOnChange(const Variant &) {}
QString TWinCtrl::Caption() const { return {}; }
void TWinCtrl::SetCaption(const QString &) {}
void TWinCtrl::SetReadOnly(bool AValue) { FReadOnly = AValue; }
bool TWinCtrl::Modified() const { return FModified; }
void TWinCtrl::SetModified(bool AValue) { FModified = AValue; }
void TWinCtrl::SetVisible(bool AValue) { FVisible = AValue; }
void TWinCtrl::SetAllowGrayed(bool) {}
bool TWinCtrl::AllowGrayed() const { return false; }
void TWinCtrl::SetShowCheckbox(bool) {}
QLineEdit *TWinCtrl::Edit() const { return nullptr; }
void TWinCtrl::RecItemChange(TRecItem *) {}
void TWinCtrl::ShowWC() {}
void TWinCtrl::CheckEmpty() {}
void TWinCtrl::RaiseException(const QString &AMsg, const QVariantList &AArgs) { RaiseErrFmt(AMsg, AArgs); }
void TWinCtrl::FreeControl() {}
Variant TWinCtrl::GetValue() const { return Variant::null(); }
void TWinCtrl::CreateControl(QWidget *) {}
bool TWinCtrl::EditKeyDown(QKeyEvent *) { return false; }
void TWinCtrl::DoChange() {}
TFldType TWinCtrl::ValueFldType() const { return ftNone; }
QString TWinCtrl::TypeName() const { return {}; }
QLineEdit *TWinCtrl::CreateEdit(QWidget *, int) { return nullptr; }
void TWinCtrl::ShowButton(bool) {}
bool TWinCtrl::ButtonVisible() const { return false; }
void TWinCtrl::ButtonClick() {}
void TWinCtrl::SetEditReadOnlyLook(QWidget *, bool) {}
void TWinCtrl::SetWinControl(QWidget *w) { FWinControl = w; }
