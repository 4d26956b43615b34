/*
 * Copies an open database's location and connection parameters into a plain value and later opens
 * a fresh attachment from them.
 */
#include "foundation/DbAttachSpec.h"

#include "foundation/firebird/FbDatabase.h"

DbAttachSpec DbAttachSpec::Of(const FbDatabase &ADb)
{
    return DbAttachSpec{ADb.databaseName(), ADb.params()};
}

std::unique_ptr<FbDatabase> DbAttachSpec::Attach() const
{
    auto db = std::make_unique<FbDatabase>();
    db->setDatabaseName(Location);
    db->setParams(Params);
    db->open();
    return db;
}
