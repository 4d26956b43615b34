/*
 * Sets up the gateway the tools read through. ConnectWithoutUpgrade turns the catalog upgrade
 * callback into an error. The session installs its own TDB as the process gateway and loads the
 * catalog, and SignInAs then switches the current user and rights. The destructor closes the
 * database and puts the previous gateway back.
 */
#include "database/lib/CatalogSession.h"

#include "client/catalog/ObjList.h"
#include "client/core/HistTrigger.h"
#include "client/core/UsrTable.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"

void ConnectWithoutUpgrade(TDB &ADb, const QString &ALocation, const QStringList &AParams)
{
    ADb.Database().setParams(AParams);
    ADb.SetDatabaseName(ALocation);
    // Raising in the upgrade callback makes Connect fail with the command to run instead of
    // upgrading.
    ADb.SetCatalogUpgrade([](TDB &, int AFromVersion, const TNotifyPosition &) {
        RaiseErrFmt(QStringLiteral("База имеет версию %d, а нужна %d. Обновите её: dbadmin upgrade МЕСТО"),
                    {AFromVersion, TDB::DbVersion});
    });
    ADb.Connect();
}

TCatalogSession::TCatalogSession(const QString &ALocation, const QStringList &AParams) : m_previous(DBPtr())
{
    ConnectWithoutUpgrade(db, ALocation, AParams);
    // Catalog entries convert their codes through the process-wide gateway.
    SetDB(&db);
    try {
        db.SetCatalog(std::make_unique<TObjList>(db));
        db.Load();
    } catch (...) {
        SetDB(m_previous);
        throw;
    }
}

void TCatalogSession::SignInAs(const QString &ALogin)
{
    {
        auto q = db.CreateIBSQLS();
        // The view without the password digest: a person signed in as their own account may read no more.
        q->setSQL(QStringLiteral("select USR_ID, USR_NAME, USR_ACC from USRPUB where USR_LOGIN = :USR_LOGIN"));
        q->setParam(QStringLiteral("USR_LOGIN"), ALogin);
        q->execQuery();
        if (q->eof())
            RaiseErrFmt(QStringLiteral("Пользователь с логином \"%s\" не найден."), {ALogin});
        db.CurrentUserId = q->field(0).toInt();
        db.CurrentUserName = q->field(1).toString();
        // A null USR_ACC counts as false here.
        SetUsrThroughView(db, q->field(2).isEmpty() || !q->field(2).toBool());
    }
    // The history trigger user and the user's object rights are set only once the current user is
    // known.
    THistTrigger::SetUser(db, ALogin);
    ObjList().LoadUOA(db.CurrentUserId, Variant::null());
}

TCatalogSession::~TCatalogSession()
{
    try {
        db.Clear();
        db.Disconnect();
    } catch (...) {
        // Closing a database that was only read cannot lose anything.
    }
    SetDB(m_previous);
}
