/*
 * Helpers for editing the catalog: checks on entered names, plain messages for Firebird conflicts,
 * writing rows through TRec so that record defaults and posting apply, and loading freshly written
 * OBJ, FLD and DEP rows into ObjList with their cross-links. selectRow reads any catalog row by
 * its <TABLE>_ID key and raises when the row is gone.
 */
#include "client/engine/CatalogRows.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/RecFld.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"

namespace {

std::unique_ptr<FbStatement> selectRow(const QString &ATable, qint64 AId)
{
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select * from %1 where %1_ID = :ID").arg(ATable));
    q->setParam(QStringLiteral("ID"), AId);
    q->execQuery();
    // On success the statement stays open on the row; each caller copies from it and closes it.
    if (q->eof())
        RaiseErrFmt(QStringLiteral("Строка таблицы \"%s\" с кодом %d не найдена."), {ATable, AId});
    return q;
}

} // namespace

namespace CatalogRows {

void CheckName(TRecItem *AItem, bool AMandatory, const TFld *AColumn)
{
    const QString name = AItem->AsString().trimmed();
    // The value is rewritten only when trimming changes it or when a blank value is not yet null:
    // "  ab " becomes "ab", and "   " becomes null.
    if (name.isEmpty() ? !AItem->Value().isEmpty() : name != AItem->AsString())
        AItem->SetValue(name.isEmpty() ? Variant::null() : Variant(name));
    if (AMandatory)
        AItem->CheckEmpty();
    // The limit comes from AColumn when given, otherwise from the item's own field, and 0 or less
    // means no limit. With 10, an 11-character name raises.
    const qint64 len = (AColumn ? AColumn : AItem->Fld)->Len();
    if (len > 0 && name.size() > len)
        throw ERecItemException(AItem, Format(QStringLiteral("Значение поля \"%s\" длиннее %d символов."),
                                              {AItem->Fld->Name(), len}));
}

void RethrowInOwnWords()
{
    try {
        // Must be called inside a catch block. Lock conflicts and objects in use are replaced by
        // plain messages, and every other exception passes on unchanged.
        throw;
    } catch (const EFbError &e) {
        if (e.isLockConflict())
            RaiseErr(QStringLiteral("Эти же данные каталога сейчас изменяет другой пользователь. Повторите позже."));
        if (e.isObjectInUse())
            RaiseErr(QStringLiteral("Таблица объекта сейчас используется другим подключением. Повторите позже."));
        throw;
    }
}

void CheckFldName(const TObj *AObj, TRecItem *AName, qint64 AOwnId)
{
    const QString name = AName->AsString().trimmed();
    for (const TFld *f : AObj->FldList)
        if (f->Id() != AOwnId && f->Name().compare(name, Qt::CaseInsensitive) == 0)
            throw ERecItemException(AName, Format(QStringLiteral("В объекте \"%s\" уже есть поле с названием \"%s\"."),
                                                  {AObj->Name(), f->Name()}));
}

qint64 InsertRow(const QString &ATable, const TValues &AValues)
{
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(ATable));
    // Defaults come first, so the given values overwrite them.
    rec.SetDefaultValues();
    for (const auto &v : AValues)
        rec.RecItemByField(v.first)->SetValue(v.second);
    rec.Post();
    return rec.RecId();
}

TNewFld PostFld(qint64 AObjId, TFldType AType, const QString &AName, const TValues &AValues)
{
    TDB &db = DB();
    TRecFld rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
    rec.NoEvents = true;
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(AObjId);
    rec.RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(db.FldTypeToCode(AType));
    rec.RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(AName);
    // The type's standard length is set before AValues, so AValues can still override it or any
    // value set above.
    rec.RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(db.FldTypeToLen(AType));
    for (const auto &v : AValues)
        rec.RecItemByField(v.first)->SetValue(v.second);
    rec.Post();
    auto flag = [&rec](const char *AField) {
        const TRecItem *item = rec.RecItemByField(QString::fromLatin1(AField));
        return !item->Value().isEmpty() && item->AsBoolean();
    };
    // The field's column name and flags are read back after Post; a null flag counts as false.
    return {rec.RecId(), rec.RecItemByField(QStringLiteral("FLD_FIELD"))->AsString(), flag("FLD_NOTNULL"),
            flag("FLD_DEF0")};
}

TObj *AddObj(qint64 AObjId)
{
    TObjList &list = ObjList();
    auto q = selectRow(QStringLiteral("OBJ"), AObjId);
    auto o = std::make_unique<TObj>(*q);
    o->CopyDataFrom(*q);
    q->close();
    TObj *obj = list.Add(std::move(o));
    list.LoadFields(obj);
    // The object is in the list before its fields, the current user's entries and its values are
    // loaded into it.
    list.LoadUOA(DB().CurrentUserId, obj->Id());
    list.LoadObjVals(obj);
    return obj;
}

TFld *AddFld(TObj *AObj, qint64 AFldId)
{
    auto q = selectRow(QStringLiteral("FLD"), AFldId);
    auto f = std::make_unique<TFld>(*q);
    f->CopyDataFrom(*q);
    q->close();
    f->SetObj(AObj);
    const bool pk = f->FldType() == ftPK;
    TFld *fld = AObj->FldList.Add(std::move(f));
    // A primary-key field also becomes the object's PKFld.
    if (pk)
        AObj->PKFld = fld;
    return fld;
}

TDep *AddDep(qint64 ADepId)
{
    TObjList &list = ObjList();
    auto q = selectRow(QStringLiteral("DEP"), ADepId);
    auto d = std::make_unique<TDep>(*q);
    d->CopyDataFrom(*q);
    q->close();
    // The parent object comes from OBJ_ID and the child field from FLD_ID, both looked up in the
    // loaded catalog.
    TObj *parent = list.GetObjById(TObjFld::AsInteger(d->Get(QStringLiteral("OBJ_ID"))));
    TFld *child = list.GetFldById(TObjFld::AsInteger(d->Get(QStringLiteral("FLD_ID"))));
    d->SetParentObj(parent);
    d->SetChildFld(child);
    // The parent's ChildList takes ownership, while the child's object gets a reference in
    // ParentList, and the field learns its linked object and rule.
    TDep *dep = parent->ChildList.Add(std::move(d));
    child->Obj()->ParentList.Add(dep);
    child->SetFKObj(parent);
    child->SetFKRule(dep->FKRule());
    return dep;
}

void RemoveDep(TDep *ADep)
{
    // The ParentList reference goes first, while ADep is still valid.
    if (TFld *child = ADep->ChildFld())
        if (TObj *obj = child->Obj())
            obj->ParentList.Remove(ADep);
    // The owning ChildList entry, added from a unique_ptr in AddDep, is dropped last.
    if (TObj *parent = ADep->ParentObj())
        parent->ChildList.Delete(ADep);
}

} // namespace CatalogRows
