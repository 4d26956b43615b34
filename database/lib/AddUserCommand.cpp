#include "database/lib/AddUserCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/OwnerRole.h"
#include "database/lib/PasswdCommand.h"

#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/UsrAdmin.h"
#include "foundation/ExceptionPos.h"

#include <QTextStream>

int AddUserCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, const QString &AName,
                   const QString &AGroup, QTextStream &AOut)
{
    // On a server the new person's own account is made with the row, which needs the owner's administrator role.
    EnsureOwnerRole(ALocation, AParams);
    TCatalogSession session(ALocation, AParams);
    UsrAdmin::TNewUsr usr;
    usr.Name = AName;
    usr.Login = ALogin.trimmed();
    if (usr.Name.trimmed().isEmpty())
        RaiseErr(QStringLiteral("Укажите имя пользователя (--name). Пользователь не добавлен."));
    if (usr.Login.isEmpty())
        RaiseErr(QStringLiteral("Укажите логин пользователя. Пользователь не добавлен."));
    if (!AGroup.isEmpty())
        usr.GrpId = UsrAdmin::GrpByName(AGroup);
    // The login is checked before the password is asked for, so that nobody types a password in vain.
    session.db.StartTransaction();
    try {
        UsrAdmin::CheckLoginFree(usr.Login, Variant::null());
        session.db.RollbackTransaction();
    } catch (...) {
        session.db.RollbackTransaction();
        throw;
    }
    usr.Password = ReadNewPassword(usr.Login, QStringLiteral("Пользователь не добавлен."));
    const qint64 usrId = UsrAdmin::AddUsr(usr);
    AOut << QStringLiteral("Пользователь \"%1\" (логин %2) добавлен. Права ему дайте в окне \"Права доступа\".")
                .arg(usr.Name.trimmed(), usr.Login)
         << Qt::endl;
    TDbAccounts accounts(session.db);
    if (accounts.Enabled())
        AOut << QStringLiteral("Учетная запись сервера: %1.").arg(accounts.AccountName(usrId)) << Qt::endl;
    return 0;
}
