/*
 * Builds catalog objects, sets each foreign-key field's target object and rule from the object's
 * parent links, and reaches the primary-key sequence through the database. It also looks up fields
 * and the hierarchy link. Field and link lookups raise instead of returning null, so callers need
 * no null check. SetFldFKData depends on ParentList being filled first.
 */
#include "client/catalog/Obj.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"

TObj::TObj(const TObjList &ACatalog)
{
    // The new object's pairs come from the catalog entry for table OBJ, so this raises when the
    // catalog holds no such entry.
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("OBJ")));
    UOA = std::make_unique<TUOA>(ACatalog);
}

TObj::TObj(FbStatement &AIBSQL) : TSObj(AIBSQL) {}

TObj::TObj(const TSObjShape &AShape) : TSObj(AShape) {}

TObj::~TObj()
{
    // The links go before the fields they name, the template entries before the fields they show.
    TmplFldList.Clear();
    ParentList.Clear();
    ChildList.Clear();
    FldList.Clear();
}

void TObj::SetId(qint64 AId)
{
    Set(QStringLiteral("OBJ_ID"), AId);
}

void TObj::SetTable(const QString &ATable)
{
    Set(QStringLiteral("OBJ_TABLE"), ATable);
}

void TObj::SetFldFKData()
{
    // Virtual fields and non-link fields are skipped. A link field without a link raises at once,
    // leaving the fields before it already set.
    for (TFld *f : FldList) {
        if (f->FldType() != ftFK || f->Virt())
            continue;
        TDep *dep = ParentList.GetByFld(f);
        if (!dep)
            RaiseErrFmt(QStringLiteral("TObj.SetFldFKData: Для поля-ссылки \"%s\" объекта \"%s\" связь не найдена."),
                        {f->Field(), Table()});
        f->SetFKObj(dep->ParentObj());
        f->SetFKRule(dep->FKRule());
    }
}

QString TObj::PKField() const
{
    // The message names GetGenId even when the call comes from SetGenId.
    if (!PKFld)
        RaiseErrFmt(QStringLiteral("TObj.GetGenId: У объекта \"%s\" нет ключевого поля."), {Name()});
    return PKFld->Field();
}

qint64 TObj::GetGenId(int AInc)
{
    return DB().GetGenId(PKField(), AInc);
}

void TObj::SetGenId(qint64 AValue)
{
    DB().SetGenId(PKField(), AValue);
}

TFld *TObj::GetFldById(qint64 AFldId) const
{
    if (TFld *f = FldList.FindById(AFldId))
        return f;
    RaiseErrFmt(QStringLiteral("TObj.GetFldById: В объекте \"%s\" поле с кодом \"%d\" не найдено."), {Name(), AFldId});
}

TFld *TObj::GetFldByField(const QString &AField) const
{
    if (TFld *f = FldList.FindByField(AField))
        return f;
    RaiseErrFmt(QStringLiteral("TObj.GetFldByField: В объекте \"%s\" поле с именем \"%s\" не найдено."),
                {Name(), AField});
}

TFld *TObj::GetFldBySId(const QString &ASId) const
{
    if (TFld *f = FldList.FindBySId(ASId))
        return f;
    RaiseErrFmt(QStringLiteral("TObj.GetFldBySId: В объекте \"%s\" поле с идентификатором \"%s\" не найдено."),
                {Name(), ASId});
}

TDep *TObj::GetObjTreeLink() const
{
    // Links whose parent object is null are skipped; the first link whose parent has Tree set
    // wins.
    for (TDep *d : ParentList)
        if (d->ParentObj() && d->ParentObj()->Tree())
            return d;
    RaiseErrFmt(QStringLiteral("TObj.GetObjTreeLink: У объекта \"%s\" связь с иерархией не найдена."), {Name()});
}

bool TObj::IsKeyColumn(const QString &AField) const
{
    return AField == QLatin1String("OBJ_ID") || AField == QLatin1String("OBJ_TABLE");
}
