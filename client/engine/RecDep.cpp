/*
 * Fills the virtual items of a link record. Loading a key copies values from the in-memory link:
 * the child field's object, column, name and mandatory flag, and the parent object's key. A new
 * link proposes the parent object's name as the field name and the cascade delete rule.
 */
#include "client/engine/RecDep.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

void TRecDep::SetRecId(qint64 AId)
{
    // The base load runs first. The virtual items are then set with InitValue, so they start
    // unmodified.
    TRec::SetRecId(AId);
    TDep *dep = ObjList().GetDepById(AId);
    const TFld *child = dep->ChildFld();
    RecItemByField(QStringLiteral("OBJ_ID_V"))->InitValue(child->Obj()->Id(), false);
    RecItemByField(QStringLiteral("FLD_FIELD_V"))->InitValue(child->Field(), false);
    RecItemByField(QStringLiteral("FLD_NAME_V"))->InitValue(child->Name(), false);
    RecItemByField(QStringLiteral("FLD_NOTNULL_V"))->InitValue(child->NotNull(), false);
    RecItemByField(QStringLiteral("OBJ_ID"))->InitValue(dep->ParentObj()->Id(), false);
}

void TRecDep::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TRec::SetDefaultValues(ADep, AParentId);
    const Variant parent = RecItemByField(QStringLiteral("OBJ_ID"))->Value();
    // If the base defaults leave OBJ_ID empty, the name is left as the base set it.
    if (!parent.isEmpty())
        RecItemByField(QStringLiteral("FLD_NAME_V"))->InitValue(ObjList().GetObjById(parent.toInt())->Name(), false);
    // Passing true marks the rule for insert, unlike the virtual items set above.
    RecItemByField(QStringLiteral("FKRULE_ID"))->InitValue(DB().FKRuleToCode(fkCascade), true);
}
