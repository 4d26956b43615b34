/*
 * Builds and edits value-template entries. Setters keep the cached Obj and Fld pointers in step
 * with the OBJ_ID and FLD_ID columns, and only OBJVALUE_ID counts as a key column for catalog
 * change reports.
 */
#include "client/catalog/ObjValue.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

TObjValue::TObjValue(const TObjList &ACatalog)
{
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("OBJVALUE")));
}

TObjValue::TObjValue(const TSObjShape &AShape) : TSObj(AShape) {}

TObjValue::~TObjValue() = default;

std::unique_ptr<TObjValue> TObjValue::Clone() const
{
    // The copy starts with this entry's shared layout and empty values. The TSObj assignment then
    // fills the values. Obj, Fld and Path live outside the pairs, so they are copied one by one.
    auto copy = std::make_unique<TObjValue>(TSObjShape{Layout(), {}});
    static_cast<TSObj &>(*copy) = *this;
    copy->m_obj = m_obj;
    copy->m_fld = m_fld;
    copy->Path.Assign(Path);
    return copy;
}

void TObjValue::SetId(qint64 AId)
{
    Set(QStringLiteral("OBJVALUE_ID"), AId);
}

void TObjValue::SetObj(TObj *AObj)
{
    m_obj = AObj;
    Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::null());
}

void TObjValue::SetFld(TFld *AFld)
{
    m_fld = AFld;
    Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::null());
}

bool TObjValue::IsKeyColumn(const QString &AField) const
{
    return AField == QLatin1String("OBJVALUE_ID");
}
