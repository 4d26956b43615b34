#pragma once

#include "foundation/Variant.h"

#include <QString>

// Users and user groups as an administrator changes them: the rights window's user tree and `dbadmin add-user`
// both come here. Every change runs in a change transaction of its own (committed, or rolled back with the error
// passed on) and keeps the catalog sound:
// - a login is given to one user only (compared as the login compares it: case-insensitively);
// - nobody deletes their own account, and the last user with the rights-window right (USR_ACC) is neither deleted
//   nor loses that right (TRecUsr enforces the latter on every write of a user);
// - a group that still holds users (hidden ones too) is not deleted; the root group is neither deleted nor moved.
// Users are written through TRecUsr, so a password is stored as the login checks it. On a database on a server the
// person's own Firebird account (TDbAccounts) is created with the new user and dropped with a deleted one, in the
// same transaction as the row; on a database opened in the program there are no accounts.
//
//   UsrAdmin::TNewUsr u{QStringLiteral("Кладовщик"), QStringLiteral("clerk"), password, storeGrpId};
//   const qint64 id = UsrAdmin::AddUsr(u);
//
// Needs the loaded catalog; UI thread (or the command's only thread). Raises ExceptionPos with the reason.
namespace UsrAdmin {

struct TNewUsr
{
    QString Name;
    QString Login;
    QString Password;
    // USRGRP_ID; Null puts the user into the root group.
    Variant GrpId = Variant::null();
};

// Inserts a visible user without menu or data rights (with their account, TDbAccounts::SaveUser); returns USR_ID.
qint64 AddUsr(const TNewUsr &AUsr);
// Deletes the user and their account with the user's own rights rows (UOA with its UUA/UGA, UUA about the user,
// card, view, column, detail book and filter choices). Rows of the data that name the user keep the delete from happening.
void DeleteUsr(qint64 AUsrId);
// Puts the user into another group.
void MoveUsr(qint64 AUsrId, qint64 AGrpId);

// A new group under AParentId (after its subgroups); returns USRGRP_ID.
qint64 AddGrp(qint64 AParentId, const QString &AName);
void RenameGrp(qint64 AGrpId, const QString &AName);
// Moves the group with its subgroups and users under another group.
void MoveGrp(qint64 AGrpId, qint64 ANewParentId);
// Deletes an empty group (with its empty subgroups) and the rights given to them (UGA, FGA).
void DeleteGrp(qint64 AGrpId);
// The group named by its path from the root ("Корень/Склад") or, when unique, by its name alone ("Склад").
qint64 GrpByName(const QString &ANameOrPath);

// Raises when another user than AExceptUsrId (Null: any) already has that login.
void CheckLoginFree(const QString &ALogin, const Variant &AExceptUsrId);
// Raises when no user but AUsrId has the rights-window right (AUsrId is about to lose it).
void CheckAccKept(qint64 AUsrId);

} // namespace UsrAdmin
