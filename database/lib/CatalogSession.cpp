#include "database/lib/CatalogSession.h"

#include "client/catalog/ObjList.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"

TCatalogSession::TCatalogSession(const QString &ALocation, const QStringList &AParams) : m_previous(DBPtr())
{
    db.Database().setParams(AParams);
    db.SetDatabaseName(ALocation);
    db.SetCatalogUpgrade([](TDB &, int AFromVersion, const TNotifyPosition &) {
        RaiseErrFmt(QStringLiteral("База имеет версию %d, а нужна %d. Обновите её: dbadmin upgrade МЕСТО"),
                    {AFromVersion, TDB::DbVersion});
    });
    db.Connect();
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
