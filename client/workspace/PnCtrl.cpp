#include "client/workspace/PnCtrl.h"

#include "client/engine/Rec.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"

TPnCtrl::TPnCtrl(QWidget *AParent) : TSPanel(AParent) {}
TPnCtrl::~TPnCtrl() { FRootWinCtrl.reset(); }
void TPnCtrl::Init(TCrd *) { RaiseErr(QStringLiteral("TPnCtrl: not built yet")); }
qint64 TPnCtrl::RecId() const { return FRec ? FRec->RecId() : 0; }
void TPnCtrl::SetRecId(qint64) {}
void TPnCtrl::SetDefaultValues(TDep *, const Variant &) {}
void TPnCtrl::CheckMand() {}
void TPnCtrl::Post() {}
bool TPnCtrl::Modified() const { return false; }
void TPnCtrl::DisableNotFltrFields() {}
void TPnCtrl::ClearValues() {}
void TPnCtrl::RefreshArgFlieds() {}
void TPnCtrl::SetAllowGrayed(bool) {}
bool TPnCtrl::NoEvents() const { return false; }
void TPnCtrl::SetNoEvents(bool) {}
void TPnCtrl::ApplyReadOnly() {}
TWinCtrl *TPnCtrl::GetWinCtrlByCtrl(const TCtrl *) const { return nullptr; }
TWinCtrl *TPnCtrl::GetWinCtrlByFld(const TFld *) const { return nullptr; }
TWinCtrl *TPnCtrl::GetWinCtrlByField(const QString &) const { return nullptr; }
TWinCtrl *TPnCtrl::GetWinCtrlByCtrlSId(const QString &) const { return nullptr; }
TWinCtrl *TPnCtrl::CreateControls(TWinCtrl *, TCtrl *) { return nullptr; }
void TPnCtrl::DeleteWinCtrl(TWinCtrl *) {}
std::unique_ptr<TWinCtrl> TPnCtrl::CreateWinCtrl(QWidget *, TCtrl *) { return nullptr; }
std::unique_ptr<TRec> TPnCtrl::CreateRec() { return std::make_unique<TRec>(); }
