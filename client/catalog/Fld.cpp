/*
 * Holds one field row as named pairs plus pointers to its own object and to its link's object.
 * Code columns go through the DB() conversions, and fields read from a statement get three virtual
 * pairs appended.
 */
#include "client/catalog/Fld.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

TFld::TFld(const TObjList &ACatalog)
{
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("FLD")));
}

TFld::TFld(FbStatement &AIBSQL)
{
    AddAllFld(AIBSQL);
}

TFld::TFld(const TSObjShape &AShape) : TSObj(AShape) {}

TFld::~TFld() = default;

const QStringList &TFld::VirtualFields()
{
    static const QStringList names{QStringLiteral("FKRULE_ID_V"), QStringLiteral("OBJ_ID_V"),
                                   QStringLiteral("FLD_FRML_V")};
    return names;
}

void TFld::AddAllFld(FbStatement &AIBSQL)
{
    TSObj::AddAllFld(AIBSQL);
    // Appended after the real columns, so loaded fields have the link card's pairs just as new
    // ones do.
    for (const QString &f : VirtualFields())
        AddFld(f);
}

void TFld::SetId(qint64 AId)
{
    Set(QStringLiteral("FLD_ID"), AId);
}

void TFld::SetObj(TObj *AObj)
{
    m_obj = AObj;
    Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::null());
}

void TFld::SetField(const QString &AField)
{
    Set(QStringLiteral("FLD_FIELD"), AField);
}

TFldType TFld::FldType() const
{
    return DB().CodeToFldType(Get(QStringLiteral("FLDTYPE_ID")));
}

void TFld::SetFldType(TFldType AFldType)
{
    Set(QStringLiteral("FLDTYPE_ID"), DB().FldTypeToCode(AFldType));
}

void TFld::SetFKObj(TObj *AObj)
{
    m_fkObj = AObj;
    // The link's target object goes into the virtual OBJ_ID_V, not OBJ_ID, which holds the field's
    // own object.
    Set(QStringLiteral("OBJ_ID_V"), AObj ? Variant(AObj->Id()) : Variant::null());
}

TFKRule TFld::FKRule() const
{
    // The rule comes from the virtual FKRULE_ID_V pair, not from a column of FLD.
    return DB().CodeToFKRule(Get(QStringLiteral("FKRULE_ID_V")));
}

void TFld::SetFKRule(TFKRule ARule)
{
    Set(QStringLiteral("FKRULE_ID_V"), DB().FKRuleToCode(ARule));
}

void TFld::SetSId(const QString &ASId)
{
    Set(QStringLiteral("FLD_SID"), ASId);
}

bool TFld::IsKeyColumn(const QString &AField) const
{
    // Four columns are reported as key columns: FLD_ID, FLD_FIELD, FLD_SID and FLD_HASFRML.
    return AField == QLatin1String("FLD_ID") || AField == QLatin1String("FLD_FIELD") || AField == QLatin1String("FLD_SID") || AField == QLatin1String("FLD_HASFRML");
}
