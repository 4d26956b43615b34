/*
 * Copies the version-20 template into its own temporary folder and connects a TDB to the copy. It
 * installs that TDB as the process gateway, then gives it a catalog and loads it.
 */
#include "tests/support/database/ShippedDb.h"

#include "client/catalog/ObjList.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/support/database/TemplateDb.h"

ShippedDb::ShippedDb() : m_path(m_dir.filePath(QStringLiteral("shipped.fdb")))
{
    CreateV20Database(m_path);
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(m_path);
    db.Connect();
    SetDB(&db);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
}

ShippedDb::~ShippedDb()
{
    if (DBPtr() == &db)
        SetDB(nullptr);
}
