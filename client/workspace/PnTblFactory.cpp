/*
 * Keeps one shared map from table name to grid creator and builds grids through it; a null object
 * or a table without a creator gets a plain TPnTbl.
 */
#include "client/workspace/PnTblFactory.h"

#include "client/catalog/Obj.h"
#include "client/workspace/PnTbl.h"

#include <QHash>

namespace {

QHash<QString, TPnTblCreator> &creators()
{
    static QHash<QString, TPnTblCreator> c;
    return c;
}

} // namespace

TPnTblCreator RegisterPnTblFactory(const QString &ATable, TPnTblCreator ACreator)
{
    // The old creator is read before the change so the caller can put it back; an empty creator
    // removes the entry.
    TPnTblCreator old = creators().value(ATable);
    if (ACreator)
        creators().insert(ATable, std::move(ACreator));
    else
        creators().remove(ATable);
    return old;
}

TPnTbl *PnTblCreate(QWidget *AParent, TObj *AObj, TBevelEdges AVTBevelEdges)
{
    if (AObj)
        if (const TPnTblCreator c = creators().value(AObj->Table()))
            return c(AParent, AVTBevelEdges);
    return new TPnTbl(AParent, AVTBevelEdges);
}
