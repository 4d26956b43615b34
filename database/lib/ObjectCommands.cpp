/*
 * Implements the add-object and drop-object commands. Add-object opens a session and fills a
 * TRecObj bound to the OBJ catalog object with the names and switches. It then saves it with
 * SaveObj and reports the new table and key column, plus the hierarchy and link field when a tree
 * was asked for. Drop-object finds the object by table name, composes the report and then calls
 * DropObj.
 */
#include "database/lib/ObjectCommands.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecObj.h"
#include "foundation/ExceptionPos.h"

#include <QTextStream>

int AddObjectCommand(const QString &ALocation, const QStringList &AParams, const QString &AName,
                     const QString &AName2, bool ATree, QTextStream &AOut, bool AHistory)
{
    TCatalogSession session(ALocation, AParams);
    TRecObj rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("OBJ_NAME"))->SetValue(AName.trimmed());
    // A blank plural name falls back to the trimmed singular, so --name "Товар" alone gives both
    // names "Товар".
    rec.RecItemByField(QStringLiteral("OBJ_NAME2"))->SetValue(AName2.trimmed().isEmpty() ? AName.trimmed()
                                                                                          : AName2.trimmed());
    // A tree request also marks the object as a reference book, so both switches are set together.
    if (ATree) {
        // Only a reference book has a hierarchy (the card unlocks the switch for it alone).
        rec.RecItemByField(QStringLiteral("OBJ_REF"))->SetValue(true);
        rec.RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(true);
    }
    if (AHistory)
        rec.RecItemByField(QStringLiteral("OBJ_HIST"))->SetValue(true);
    // The name is checked after every item is set and before SaveObj, so a blank name raises with
    // nothing saved.
    rec.RecItemByField(QStringLiteral("OBJ_NAME"))->CheckEmpty();
    // SaveObj returns the new catalog object, whose table and key field the report reads.
    TObj *obj = SaveObj(rec);
    AOut << QStringLiteral("Создан объект %1 \"%2\": таблица %3, ключевое поле %4 (столбец %5).")
                .arg(obj->Id())
                .arg(obj->Name(), obj->Table())
                .arg(obj->PKFld->Id())
                .arg(obj->PKFld->Field())
         << Qt::endl;
    if (AHistory)
        AOut << QStringLiteral("История изменений записей ведется.") << Qt::endl;
    if (ATree) {
        // The hierarchy is reached through the object's tree link: ParentObj is the hierarchy's
        // own object and ChildFld is the linking field in the new object.
        TDep *link = obj->GetObjTreeLink();
        TObj *tree = link->ParentObj();
        AOut << QStringLiteral("Создана иерархия %1: таблица %2, ключевое поле %3 (столбец %4); поле связи %5 (столбец %6).")
                    .arg(tree->Id())
                    .arg(tree->Table())
                    .arg(tree->PKFld->Id())
                    .arg(tree->PKFld->Field())
                    .arg(link->ChildFld()->Id())
                    .arg(link->ChildFld()->Field())
             << Qt::endl;
    }
    return 0;
}

int DropObjectCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TObj *obj = ObjList().GetObjByTable(ATable.trimmed().toUpper());
    // The message is composed before DropObj, and obj is not read after the drop.
    const QString text = QStringLiteral("Удалён объект %1 \"%2\" (таблица %3).").arg(obj->Id()).arg(obj->Name(), obj->Table());
    DropObj(obj);
    AOut << text << Qt::endl;
    return 0;
}
