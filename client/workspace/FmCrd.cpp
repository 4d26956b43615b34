#include "client/workspace/FmCrd.h"

#include "client/catalog/Crd.h"
#include "client/workspace/PnCtrl.h"
#include "foundation/ExceptionPos.h"

TFmCrd::TFmCrd(TObj *AObj, TCardMode ACardMode) : FObj(AObj), FCardMode(ACardMode) {}
TFmCrd::~TFmCrd() = default;
void TFmCrd::Init() { RaiseErr(QStringLiteral("TFmCrd: not built yet")); }
void TFmCrd::InitById(int) { RaiseErr(QStringLiteral("TFmCrd: not built yet")); }
void TFmCrd::InitBySId(const QString &) { RaiseErr(QStringLiteral("TFmCrd: not built yet")); }
void TFmCrd::InitByUser(const Variant &) { RaiseErr(QStringLiteral("TFmCrd: not built yet")); }
bool TFmCrd::Execute(QWidget *) { RaiseErr(QStringLiteral("TFmCrd: not built yet")); }
qint64 TFmCrd::RecId() const { return 0; }
void TFmCrd::SetRecId(qint64) {}
void TFmCrd::SetDefaultValues(TDep *, const Variant &) {}
void TFmCrd::DisableNotFltrFields() {}
void TFmCrd::AddClearButton() {}
void TFmCrd::ActiveControl(const QString &) {}
int TFmCrd::HeightDet() const { return 0; }
void TFmCrd::SetAllowGrayed(bool) {}
void TFmCrd::SetNoEvents(bool) {}
void TFmCrd::SetFormParent(QWidget *) {}
int TFmCrd::SnapWidth(int w) { return w; }
int TFmCrd::SnapCtrlHeight(int h) { return h; }
int TFmCrd::Snap8(int h) { return h; }
void TFmCrd::Save() {}
void TFmCrd::CancelCheck() {}
void TFmCrd::CreatePnCtrl() {}
void TFmCrd::CreateDetBk() {}
void TFmCrd::AddButtons() {}
void TFmCrd::BuildForm() {}
void TFmCrd::DetNeedParentPost() {}
bool TFmCrd::eventFilter(QObject *o, QEvent *e) { return TForm::eventFilter(o, e); }
void TFmCrd::showEvent(QShowEvent *e) { TForm::showEvent(e); }
void TFmCrd::hideEvent(QHideEvent *e) { TForm::hideEvent(e); }
void TFmCrd::resizeEvent(QResizeEvent *e) { TForm::resizeEvent(e); }
void TFmCrd::closeEvent(QCloseEvent *e) { TForm::closeEvent(e); }

std::unique_ptr<TFmCrd> CrdCreate(TObj *AObj, TCardMode ACardMode) { return std::make_unique<TFmCrd>(AObj, ACardMode); }
std::unique_ptr<TFmCrd> FltrCrdCreate(TObj *) { RaiseErr(QStringLiteral("FltrCrdCreate: not built yet")); }
