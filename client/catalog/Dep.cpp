/*
 * Holds one link row as named pairs plus pointers to its parent object and child field, and each
 * setter keeps a pointer and its id pair in step. Links read through a statement get the four
 * virtual pairs appended after the real columns.
 */
#include "client/catalog/Dep.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

TDep::TDep(const TObjList &ACatalog)
{
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("DEP")));
}

TDep::TDep(FbStatement &AIBSQL)
{
    AddAllFld(AIBSQL);
}

TDep::TDep(const TSObjShape &AShape) : TSObj(AShape) {}

TDep::~TDep() = default;

const QStringList &TDep::VirtualFields()
{
    // Built once on first use and shared by every call.
    static const QStringList names{QStringLiteral("OBJ_ID_V"), QStringLiteral("FLD_FIELD_V"),
                                   QStringLiteral("FLD_NAME_V"), QStringLiteral("FLD_NOTNULL_V")};
    return names;
}

void TDep::AddAllFld(FbStatement &AIBSQL)
{
    TSObj::AddAllFld(AIBSQL);
    // Appended after the statement's columns, so loaded links carry the same pairs as new ones.
    for (const QString &f : VirtualFields())
        AddFld(f);
}

void TDep::SetId(qint64 AId)
{
    Set(QStringLiteral("DEP_ID"), AId);
}

TFKRule TDep::FKRule() const
{
    return DB().CodeToFKRule(Get(QStringLiteral("FKRULE_ID")));
}

void TDep::SetFKRule(TFKRule ARule)
{
    Set(QStringLiteral("FKRULE_ID"), DB().FKRuleToCode(ARule));
}

void TDep::SetParentObj(TObj *AObj)
{
    m_parentObj = AObj;
    Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::null());
}

void TDep::SetChildFld(TFld *AFld)
{
    m_childFld = AFld;
    Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::null());
}

QString TDep::SmartName() const
{
    const QString name = Name();
    if (!name.isEmpty())
        return name;
    // Falls back to the plural name of the child field's object, or to an empty string when there
    // is no child field or it has no object.
    return m_childFld && m_childFld->Obj() ? m_childFld->Obj()->Name2() : QString();
}

bool TDep::IsKeyColumn(const QString &AField) const
{
    // Only DEP_ID is reported as a key column.
    return AField == QLatin1String("DEP_ID");
}
