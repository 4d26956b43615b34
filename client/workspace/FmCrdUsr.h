#pragma once

#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"

class TWinCtrl;

// The controls of a user card: the password column gets a password box, the record hashes the password it writes.
class TPnCtrlUsr : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

protected:
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;
    std::unique_ptr<TRec> CreateRec() override;
};

// The card of USR rows, also the login dialog (the card "Auth" in custom mode, NoPost and NoCancel). Saving writes
// the row and, on a database on a server, the person's own account in one step (TDbAccounts::SaveUser): a password
// typed becomes the account's password too.
class TFmCrdUsr : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    // The controls of USR_LOGIN and USR_PAS (null when the card has none).
    TWinCtrl *LoginCtrl() const;
    TWinCtrl *PasCtrl() const;
    // The typed login and password.
    QString LoginText() const;
    QString PasText() const;
    // Focus on the password when the login holds a value, else on the login.
    void FocusLogin();

protected:
    void CreatePnCtrl() override;
    void WriteRecord(bool AIsNew) override;
};
