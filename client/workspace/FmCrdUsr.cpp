/*
 * Gives user cards a password box for USR_PAS and a user record, and writes the user through
 * TDbAccounts::SaveUser instead of the plain post, passing a password only when one was typed.
 */
#include "client/workspace/FmCrdUsr.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "client/workspace/WinCtrlPas.h"

#include <QLineEdit>

std::unique_ptr<TWinCtrl> TPnCtrlUsr::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    // Every other control is built the same way as on any card.
    if (ACtrl->Fld() && ACtrl->Fld()->Field() == QLatin1String("USR_PAS"))
        return TWinCtrl::Make<TWinCtrlPas>(AParent, ACtrl);
    return TPnCtrl::CreateWinCtrl(AParent, ACtrl);
}

std::unique_ptr<TRec> TPnCtrlUsr::CreateRec() { return std::make_unique<TRecUsr>(); }

void TFmCrdUsr::CreatePnCtrl()
{
    FPnCtrl = new TPnCtrlUsr(this);
    FPnCtrl->SetAlign(TAlign::alTop);
    FPnCtrl->Init(FCrd.get());
}

TWinCtrl *TFmCrdUsr::LoginCtrl() const { return FPnCtrl->GetWinCtrlByField(QStringLiteral("USR_LOGIN")); }
TWinCtrl *TFmCrdUsr::PasCtrl() const { return FPnCtrl->GetWinCtrlByField(QStringLiteral("USR_PAS")); }

QString TFmCrdUsr::LoginText() const
{
    TWinCtrl *w = LoginCtrl();
    return w && w->Edit() ? w->Edit()->text() : QString();
}

QString TFmCrdUsr::PasText() const
{
    TWinCtrl *w = PasCtrl();
    return w && w->Edit() ? w->Edit()->text() : QString();
}

void TFmCrdUsr::FocusLogin()
{
    // When the login is already filled in, the focus goes to the password.
    TWinCtrl *w = LoginText().isEmpty() ? LoginCtrl() : PasCtrl();
    if (w && w->WinControl())
        w->WinControl()->setFocus();
}

void TFmCrdUsr::WriteRecord(bool AIsNew)
{
    auto *rec = dynamic_cast<TRecUsr *>(FPnCtrl->Rec());
    // A panel whose record is not a TRecUsr falls back to the ordinary write.
    if (!rec) {
        TFmCrd::WriteRecord(AIsNew);
        return;
    }
    // A password box left as it was keeps the stored hash and the account's password.
    const TRecItem *pas = rec->RecItemByField(QStringLiteral("USR_PAS"));
    // An empty box, or an unchanged one on an existing user, counts as not typed; SaveUser then
    // gets null in place of the password.
    const bool typed = pas && !pas->Value().isEmpty() && (AIsNew || pas->Modified);
    const QString password = typed ? pas->Value().toString() : QString();
    FPnCtrl->PostBy([&] { TDbAccounts::SaveUser(*rec, typed ? &password : nullptr); });
}
