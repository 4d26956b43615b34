/*
 * Hooks of the user record. A non-empty password is bound to the write statement as a hash rather
 * than the typed text, and every other column goes through the base binding. Insert and update add
 * login and access checks after the base checks have passed.
 */
#include "client/engine/RecUsr.h"

#include "client/catalog/Fld.h"
#include "client/core/DB.h"
#include "client/engine/RecItem.h"
#include "client/engine/UsrAdmin.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

void TRecUsr::SetParam(TRecItem *ARecItem)
{
    if (ARecItem->Fld->Field() != QLatin1String("USR_PAS") || ARecItem->Value().isEmpty()) {
        TRec::SetParam(ARecItem);
        return;
    }
    TDB &db = DB();
    IBSQLC().setParam(ARecItem->Fld->Field(), Variant(db.Crypt.SHAStr(db.Prov, ARecItem->Value().toString())));
}

void TRecUsr::CheckInsert()
{
    TRec::CheckInsert();
    const QString login = RecItemByField(QStringLiteral("USR_LOGIN"))->Value().toString();
    // A login of only spaces counts as empty. The untrimmed text is what gets checked for being
    // free.
    if (login.trimmed().isEmpty())
        RaiseErr(QStringLiteral("Укажите логин пользователя."));
    UsrAdmin::CheckLoginFree(login, RecItemByField(QStringLiteral("USR_ID"))->Value());
}

void TRecUsr::CheckUpdate()
{
    TRec::CheckUpdate();
    const TRecItem *login = RecItemByField(QStringLiteral("USR_LOGIN"));
    // The login is checked again only when its item was changed. An unchanged login is not tested
    // on update.
    if (login->Modified) {
        if (login->Value().toString().trimmed().isEmpty())
            RaiseErr(QStringLiteral("Укажите логин пользователя."));
        UsrAdmin::CheckLoginFree(login->Value().toString(), Variant(RecId()));
    }
    const TRecItem *acc = RecItemByField(QStringLiteral("USR_ACC"));
    // Only taking USR_ACC away is checked. Granting it, or leaving it as it was, needs no check.
    if (acc->Modified && !acc->Value().toBool())
        UsrAdmin::CheckAccKept(RecId());
}
