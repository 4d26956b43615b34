/*
 * Loads the catalog through a catalog session and prints it with PrintCatalog. It then prints one
 * line of totals summed over every object: fields, child links, formula nodes and template fields.
 */
#include "database/lib/CatalogCommand.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/CatalogPrinter.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"

#include <QTextStream>

int CatalogCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    const TObjList &list = ObjList(session.db);
    PrintCatalog(list, AOut);

    int fields = 0, links = 0, nodes = 0, entries = 0;
    for (const TObj *o : list) {
        fields += o->FldList.Count();
        links += o->ChildList.Count();
        entries += o->TmplFldList.Count();
        // A field without a formula has no root and adds nothing; otherwise every node that
        // ForEach visits adds one.
        for (const TFld *f : o->FldList)
            if (TFrmlIt *root = f->Frml.RootFrmlIt())
                root->ForEach([&](TFrmlIt *) { ++nodes; });
    }
    AOut << QStringLiteral("Объектов: %1, полей: %2, связей: %3, узлов формул: %4, полей шаблонов: %5.")
                .arg(list.Count())
                .arg(fields)
                .arg(links)
                .arg(nodes)
                .arg(entries)
         << Qt::endl;
    return 0;
}
