#include "database/lib/PasswdCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/SecretInput.h"

#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

QString ReadNewPassword(const QString &ALogin, const QString &ANotDone)
{
    QString first;
    if (!SecretInput::ReadLine(QStringLiteral("Новый пароль пользователя \"%1\": ").arg(ALogin), first))
        RaiseErr(QStringLiteral("Новый пароль не получен: стандартный ввод пуст. Введите пароль на терминале или "
                                "передайте его первой строкой стандартного ввода."));
    if (first.isEmpty())
        RaiseErr(QStringLiteral("Пустой пароль не допускается. ") + ANotDone);
    if (SecretInput::IsTerminal()) {
        QString second;
        if (!SecretInput::ReadLine(QStringLiteral("Повторите пароль: "), second) || second != first)
            RaiseErr(QStringLiteral("Пароли не совпадают. ") + ANotDone);
    }
    return first;
}

int PasswdCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;

    qint64 usrId = 0;
    QString usrName;
    {
        auto q = db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN"));
        q->setParam(QStringLiteral("USR_LOGIN"), ALogin);
        int found = 0;
        for (q->execQuery(); !q->eof(); q->next(), ++found) {
            usrId = q->field(0).toInt();
            usrName = q->field(1).toString();
        }
        if (found == 0)
            RaiseErrFmt(QStringLiteral("Пользователь с логином \"%s\" не найден."), {ALogin});
        // The login takes the first user whose login and password match; two users with one login would make the
        // new password open an account nobody meant.
        if (found > 1)
            RaiseErrFmt(QStringLiteral("Логин \"%s\" есть у нескольких пользователей (%d). Сделайте логины разными "
                                       "в карточках пользователей, затем повторите команду."),
                        {ALogin, found});
    }

    const QString password = ReadNewPassword(ALogin, QStringLiteral("Пароль не изменён."));

    TRecUsr rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
    rec.NoSelect = true;
    rec.NoAcc = true;
    rec.SetRecId(usrId);
    rec.RecItemByField(QStringLiteral("USR_PAS"))->SetValue(password);
    db.StartTransaction();
    try {
        rec.Post();
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    AOut << QStringLiteral("Пароль пользователя \"%1\" (логин %2) изменён.").arg(usrName, ALogin) << Qt::endl;
    return 0;
}
