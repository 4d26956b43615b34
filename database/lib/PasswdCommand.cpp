/*
 * Implements the passwd command. It first lets the owner take the administrator role, then opens a
 * session and finds the user by login. The new password is read only after that lookup, so an
 * unknown login fails before any prompt. The password is saved through a TRecUsr record with
 * TDbAccounts::SaveUser, and the server account name is printed when accounts are enabled.
 */
#include "database/lib/PasswdCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/OwnerRole.h"
#include "database/lib/SecretInput.h"
#include "database/lib/UserLookup.h"

#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

QString ReadNewPassword(const QString &ALogin, const QString &ANotDone)
{
    QString first;
    // ReadLine returning false means no line could be read, such as an empty standard input, and
    // raises before anything else is checked.
    if (!SecretInput::ReadLine(QStringLiteral("Новый пароль пользователя \"%1\": ").arg(ALogin), first))
        RaiseErr(QStringLiteral("Новый пароль не получен: стандартный ввод пуст. Введите пароль на терминале или "
                                "передайте его первой строкой стандартного ввода."));
    // An empty password is refused whether it was typed or piped.
    if (first.isEmpty())
        RaiseErr(QStringLiteral("Пустой пароль не допускается. ") + ANotDone);
    // The second reading happens only on a terminal. From a pipe the first line is taken as is.
    if (SecretInput::IsTerminal()) {
        QString second;
        if (!SecretInput::ReadLine(QStringLiteral("Повторите пароль: "), second) || second != first)
            RaiseErr(QStringLiteral("Пароли не совпадают. ") + ANotDone);
    }
    return first;
}

int PasswdCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, QTextStream &AOut)
{
    // The role is ensured before the session opens, so its connection and grant come before
    // anything is written.
    EnsureOwnerRole(ALocation, AParams);
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;

    QString usrName;
    // The lookup also yields the user's name for the final message.
    const qint64 usrId = FindUserByLogin(db, ALogin, &usrName);

    const QString password = ReadNewPassword(ALogin, QStringLiteral("Пароль не изменён."));

    TRecUsr rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
    // NoSelect and NoAcc keep the record from reading the row or applying access limits. Only
    // USR_PAS is given a value.
    rec.NoSelect = true;
    rec.NoAcc = true;
    rec.SetRecId(usrId);
    rec.RecItemByField(QStringLiteral("USR_PAS"))->SetValue(password);
    // The stored hash and, on a server, the user's own account change together or not at all.
    TDbAccounts::SaveUser(rec, &password);
    AOut << QStringLiteral("Пароль пользователя \"%1\" (логин %2) изменён.").arg(usrName, ALogin) << Qt::endl;
    TDbAccounts accounts(db);
    // The server account line is printed only when TDbAccounts reports accounts as enabled.
    if (accounts.Enabled())
        AOut << QStringLiteral("Учетная запись сервера: %1.").arg(accounts.AccountName(usrId)) << Qt::endl;
    return 0;
}
