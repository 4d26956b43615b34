/*
 * Implements the import command. SignIn picks the user whose rights apply, the catalog's rights
 * are loaded for that user, and an administrator without a login is given every right on every
 * object. A TImport is then bound to the object, opened on the file and linked by column names.
 * The links and the file's encoding are reported, and the import is checked and run with an
 * optional in-place progress line. A failure during the run ends the progress line, writes the
 * cancellation text to the error stream and passes the exception on.
 */
#include "database/lib/ImportCommand.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Import.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

namespace {

// Signs in the user with this login, or the first administrator of rights when it is empty.
void SignIn(TDB &db, const QString &ALogin)
{
    auto q = db.CreateIBSQLS();
    if (ALogin.isEmpty()) {
        // With no login, the administrator with the lowest USR_ID among rows with USR_ACC = 1 is
        // chosen.
        q->setSQL(QStringLiteral("select first 1 USR_ID, USR_NAME from USR where USR_ACC = 1 order by USR_ID"));
    } else {
        q->setSQL(QStringLiteral("select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN"));
        q->setParam(QStringLiteral("USR_LOGIN"), ALogin);
    }
    q->execQuery();
    // An unknown login raises. With no login and no administrator row, the current user is left as
    // it was.
    if (q->eof()) {
        if (!ALogin.isEmpty())
            RaiseErrFmt(QStringLiteral("Пользователь с логином \"%s\" не найден."), {ALogin});
        return;
    }
    // If a login matches several rows, the first row fetched is used.
    db.CurrentUserId = q->field(0).toInt();
    db.CurrentUserName = q->field(1).toString();
}

} // namespace

int ImportCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &AFile,
                  const QString &ALogin, bool ATerminal, QTextStream &AOut, QTextStream &AErr)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    SignIn(db, ALogin);
    // Rights are loaded for the signed-in user before the object is found, so the import right
    // checked below is that user's.
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());
    TObj *obj = ObjList().GetObjByTable(ATable.toUpper());

    TImport imp;
    // Without a login, every object's rights are overwritten with full access plus add and import,
    // and NoAcc lifts row limits for lookups.
    if (ALogin.isEmpty()) {
        // The administrator's tool: every right on every object, lookups over all rows.
        for (TObj *o : ObjList()) {
            o->UOA->SetNoOwn(aFull);
            o->UOA->SetOwn(aFull);
            o->UOA->Set(QStringLiteral("UOA_ADD"), true);
            o->UOA->Set(QStringLiteral("UOA_IMPORT"), true);
        }
        imp.NoAcc = true;
    } else if (!obj->UOA->Import()) {
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права импорта в объект \"%s\"."), {ALogin, obj->Name()});
    }
    // The object is set before the file is opened, so LinkAll matches the file's columns against
    // this object's fields.
    imp.SetObj(obj);
    imp.OpenFile(AFile);
    imp.LinkAll();

    QStringList linked;
    // Only links that found a column in the file, with FileFldIndex >= 0, are listed.
    for (const auto &l : imp.LinkList)
        if (l->FileFldIndex >= 0)
            linked << l->Fld->Name();
    AOut << QStringLiteral("Объект: %1, файл: %2 (%3).")
                .arg(obj->Name(), AFile,
                     imp.StrFile.Utf8() ? QStringLiteral("UTF-8") : QStringLiteral("кодовая страница ANSI"))
         << Qt::endl;
    AOut << QStringLiteral("Связаны поля: %1.").arg(linked.isEmpty() ? QStringLiteral("нет") : linked.join(QStringLiteral(", ")))
         << Qt::endl;

    // Check runs before the progress callback is installed and before Run, so its failure reaches
    // the caller without a cancellation text.
    imp.Check();
    bool progressShown = false;
    // The callback starts each report with a carriage return to overwrite the same terminal line.
    // progressShown records that a line was drawn and must be ended.
    if (ATerminal)
        imp.OnProgress = [&](int, int) {
            AOut << '\r' << imp.ProgressText() << Qt::flush;
            progressShown = true;
        };
    try {
        imp.Run();
    } catch (...) {
        if (progressShown)
            AOut << Qt::endl;
        AErr << imp.CancelText() << Qt::endl;
        throw;
    }
    // The final carriage return lets the last progress text overwrite the in-place line before the
    // closing message.
    if (progressShown)
        AOut << '\r';
    AOut << imp.ProgressText() << Qt::endl << QStringLiteral("Импорт завершен.") << Qt::endl;
    return 0;
}
