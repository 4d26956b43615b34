#include "client/engine/FldSave.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/core/HistTrigger.h"
#include "client/core/SqlIdent.h"
#include "client/engine/AutoViewCrd.h"
#include "client/engine/CatalogRows.h"
#include "client/engine/FldUsage.h"
#include "client/engine/FrmlSave.h"
#include "client/engine/History.h"
#include "client/engine/RecFld.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

namespace {

TRecItem *item(const TRec &ARec, const char *AField)
{
    return ARec.RecItemByField(QString::fromLatin1(AField));
}

bool boolOf(const TRecItem *AItem)
{
    return !AItem->Value().isEmpty() && AItem->AsBoolean();
}

// A formula computes a value that a record writes: not for a key, a field the summary triggers keep or a built-in
// field, whose values the database or the system itself decides (a formula there breaks every insert or is
// overwritten). A link keeps its formulas: the parent's value and the current user are what they are made for.
// Only a formula being set is refused; clearing one is always allowed.
void checkFrml(TRecFld &ARec, const TFld *AStored, TFldType AType)
{
    if (!ARec.FrmlModified || ARec.Frml.IsEmpty())
        return;
    TRecItem *frml = item(ARec, "FLD_FRML_V");
    if (AType == ftPK)
        throw ERecItemException(frml, QStringLiteral("У ключевого поля не может быть формулы."));
    if (AStored && AStored->TriDst() > 0)
        throw ERecItemException(frml, QStringLiteral("Значение поля ведут триггеры: у него не может быть формулы."));
    if (AStored && AStored->Sys())
        throw ERecItemException(frml, QStringLiteral("У системного поля не может быть формулы."));
}

// Firebird keeps a text column in at most 32,765 bytes, four to a character.
constexpr qint64 MaxStrLen = 8191;

void checkStrLen(TRecItem *ALen, qint64 ALength)
{
    if (ALength > MaxStrLen)
        throw ERecItemException(ALen, Format(QStringLiteral("Длина текстового поля не может быть больше %d символов."),
                                             {MaxStrLen}));
}

// Types whose column takes "default 0" (CreateField).
bool hasDef0(TFldType AType)
{
    return AType == ftInteg || AType == ftNum182 || AType == ftNum183 || AType == ftNum184;
}

// The number of rows of AObj's table (those matching AWhere when given).
qint64 rowsWhere(const TObj *AObj, const QString &AWhere)
{
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select count(*) from %1%2")
                  .arg(SqlIdent::Check(AObj->Table()), AWhere.isEmpty() ? QString() : QStringLiteral(" where ") + AWhere));
    q->execQuery();
    const qint64 n = q->field(0).toInt();
    q->close();
    return n;
}

// The checks a save makes before anything is written.
void checkFld(TRecFld &ARec, TFld *AStored)
{
    TDB &db = DB();
    TRecItem *typeItem = item(ARec, "FLDTYPE_ID");
    TRecItem *lenItem = item(ARec, "FLD_LEN");
    const bool virt = boolOf(item(ARec, "FLD_VIRT"));
    if (!AStored) {
        typeItem->CheckEmpty();
        const TFldType type = db.CodeToFldType(typeItem->Value());
        if (type == ftFK && !virt)
            item(ARec, "OBJ_ID_V")->CheckEmpty();
        if (!virt && (lenItem->Value().isEmpty() || lenItem->AsInteger() <= 0))
            throw ERecItemException(lenItem, Format(QStringLiteral("Длина поля \"%s\" должна быть больше нуля."),
                                                    {item(ARec, "FLD_NAME")->AsString()}));
        const QString field = item(ARec, "FLD_FIELD")->AsString().trimmed().toUpper();
        if (!field.isEmpty()) {
            CheckFieldName(field);
            TObj *obj = ObjList().GetObjById(item(ARec, "OBJ_ID")->AsInteger());
            if (obj->FldList.FindByField(field))
                RaiseErrFmt(QStringLiteral("В объекте \"%s\" уже есть поле \"%s\"."), {obj->Name(), field});
        }
        if (type == ftPK)
            RaiseErr(QStringLiteral("Ключевое поле создаётся вместе с объектом."));
        checkFrml(ARec, nullptr, type);
        if (!virt) {
            if (type == ftStr)
                checkStrLen(lenItem, lenItem->AsInteger());
            // A mandatory column without a default would leave the rows already there empty.
            if (boolOf(item(ARec, "FLD_NOTNULL")) && type != ftBool && !(boolOf(item(ARec, "FLD_DEF0")) && hasDef0(type))) {
                TObj *obj = ObjList().GetObjById(item(ARec, "OBJ_ID")->AsInteger());
                if (rowsWhere(obj, {}) > 0)
                    throw ERecItemException(item(ARec, "FLD_NOTNULL"),
                                            Format(QStringLiteral("Поле \"%s\" не может быть обязательным: в объекте "
                                                                  "\"%s\" уже есть записи, у которых оно будет пустым."),
                                                   {item(ARec, "FLD_NAME")->AsString(), obj->Name()}));
            }
        }
        return;
    }
    if (typeItem->Modified && db.CodeToFldType(typeItem->Value()) != AStored->FldType())
        throw ERecItemException(typeItem, QStringLiteral("Тип существующего поля изменить нельзя."));
    // The column is the table's: renaming it in the catalog alone would lose every value behind it.
    TRecItem *column = item(ARec, "FLD_FIELD");
    if (column->Modified && column->AsString() != AStored->Field())
        throw ERecItemException(column, QStringLiteral("Имя столбца существующего поля изменить нельзя."));
    checkFrml(ARec, AStored, AStored->FldType());
    if (boolOf(item(ARec, "FLD_VIRT")) != AStored->Virt())
        RaiseErr(QStringLiteral("Признак виртуального поля у существующего поля изменить нельзя."));
    TRecItem *target = item(ARec, "OBJ_ID_V");
    if (target->Modified && AStored->FldType() == ftFK && !AStored->Virt()
        && target->Value().toInt() != (AStored->FKObj() ? AStored->FKObj()->Id() : 0))
        throw ERecItemException(target, QStringLiteral("Объект, на который ссылается существующее поле, изменить нельзя."));
    if (lenItem->Modified && !AStored->Virt()) {
        const qint64 len = lenItem->Value().isEmpty() ? 0 : lenItem->AsInteger();
        if (len != AStored->Len()) {
            if (AStored->FldType() != ftStr)
                throw ERecItemException(lenItem, QStringLiteral("Длину поля можно менять только у текстового поля."));
            if (len < AStored->Len())
                throw ERecItemException(lenItem, QStringLiteral("Длину поля можно только увеличить. Уменьшить нельзя."));
            checkStrLen(lenItem, len);
        }
    }
    TRecItem *notNull = item(ARec, "FLD_NOTNULL");
    if (!AStored->Virt() && AStored->FldType() != ftPK && boolOf(notNull) && !AStored->NotNull()) {
        const qint64 empty =
            rowsWhere(AStored->Obj(), QStringLiteral("%1 is null").arg(SqlIdent::Check(AStored->Field())));
        if (empty > 0)
            throw ERecItemException(notNull, Format(QStringLiteral("Поле \"%s\" не может стать обязательным: у %d "
                                                                   "записей объекта \"%s\" оно не заполнено."),
                                                    {AStored->Name(), empty, AStored->Obj()->Name()}));
    }
}

} // namespace

std::function<void(bool ADropping)> &NoticeFldsChanged()
{
    static std::function<void(bool)> f;
    return f;
}

void CheckFieldName(const QString &AField)
{
    if (AField.size() > MaxFieldNameLen)
        RaiseErrFmt(QStringLiteral("Имя поля \"%s\" длиннее %d символов: запросы таблиц объекта не смогут его "
                                   "использовать."),
                    {AField, MaxFieldNameLen});
    if (!SqlIdent::IsPlain(AField))
        RaiseErrFmt(QStringLiteral("Имя поля \"%s\" недопустимо: нужны заглавные латинские буквы, цифры, \"_\" или "
                                   "\"$\", первой - буква."),
                    {AField});
}

void CheckLinkName(const QString &ATable, const QString &AField)
{
    const QString name = QStringLiteral("FK_") + ATable + QLatin1Char('_') + AField;
    if (name.size() > 31)
        RaiseErrFmt(QStringLiteral("Имя внешнего ключа \"%s\" длиннее 31 символа."), {name});
}

TFld *SaveFld(TRecFld &ARec, const std::function<void()> &APost)
{
    TDB &db = DB();
    TObjList &list = ObjList();
    const bool isNew = ARec.New;
    TFld *stored = isNew ? nullptr : list.GetFldById(ARec.RecId());
    checkFld(ARec, stored);
    TObj *obj = stored ? stored->Obj() : list.GetObjById(item(ARec, "OBJ_ID")->AsInteger());
    if (TRecItem *name = item(ARec, "FLD_NAME"); isNew || name->Modified) {
        CatalogRows::CheckName(name);
        CatalogRows::CheckFldName(obj, name, stored ? stored->Id() : 0);
    }
    const TFldType type = db.CodeToFldType(item(ARec, "FLDTYPE_ID")->Value());
    const bool virt = boolOf(item(ARec, "FLD_VIRT"));
    TObj *target = type == ftFK && !virt ? ARec.TargetObj() : nullptr;
    TRecItem *rule = item(ARec, "FKRULE_ID_V");
    if (isNew && target && rule->Value().isEmpty())
        rule->SetValue(db.FKRuleToCode(target->Ref() ? fkNoAction : fkSetNull));
    if (ARec.FrmlModified)
        item(ARec, "FLD_HASFRML")->SetValue(!ARec.Frml.IsEmpty());
    const qint64 oldLen = stored ? stored->Len() : 0;
    const bool noticeOld = stored && stored->Notice();

    TFld formula(list);
    qint64 depId = 0;
    db.StartTransaction();
    try {
        if (APost)
            APost();
        else
            ARec.Post();
        const qint64 id = ARec.RecId();
        const QString column = item(ARec, "FLD_FIELD")->AsString();
        const qint64 len = item(ARec, "FLD_LEN")->Value().isEmpty() ? 0 : item(ARec, "FLD_LEN")->AsInteger();
        if (isNew && !virt) {
            if (target)
                CheckLinkName(obj->Table(), column);
            // A new Boolean column is added not null first: Firebird gives the rows it already has the domain's
            // default (false) at once, in this transaction, so no row of a field that exists ever reads empty.
            db.CreateField(obj->Table(), column, boolOf(item(ARec, "FLD_NOTNULL")) || type == ftBool,
                           boolOf(item(ARec, "FLD_DEF0")), type, int(len));
            if (target) {
                depId = CatalogRows::InsertRow(QStringLiteral("DEP"),
                                               {{QStringLiteral("FKRULE_ID"), rule->Value()},
                                                {QStringLiteral("FLD_ID"), id},
                                                {QStringLiteral("OBJ_ID"), target->Id()},
                                                {QStringLiteral("DEP_SYS"), boolOf(item(ARec, "FLD_SYS"))},
                                                {QStringLiteral("OBJ_ID_V"), obj->Id()},
                                                {QStringLiteral("FLD_FIELD_V"), column}});
                db.CreateFK(obj->Table(), target->Table(), column, target->PKFld->Field(),
                            db.CodeToFKRule(rule->Value()));
                // Whoever reads the object now reads the target's values in its rows.
                TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, obj->Id()));
            }
        } else if (stored && !virt) {
            if (type == ftStr && len > oldLen)
                db.ChangeFldLen(obj->Table(), column, int(len));
            // The column follows the flags the catalog keeps for it, so that both stay in agreement.
            const bool notNull = boolOf(item(ARec, "FLD_NOTNULL")), def0 = boolOf(item(ARec, "FLD_DEF0"));
            if (type != ftPK && notNull != stored->NotNull())
                db.ExecSQL(notNull ? QStringLiteral("alter table %s alter %s set not null")
                                   : QStringLiteral("alter table %s alter %s drop not null"),
                           {SqlIdent::Check(obj->Table()), SqlIdent::Check(column)});
            if (def0 != stored->Def0())
                db.ExecSQL(def0 ? QStringLiteral("alter table %s alter %s set default 0")
                                : QStringLiteral("alter table %s alter %s drop default"),
                           {SqlIdent::Check(obj->Table()), SqlIdent::Check(column)});
        }
        if (ARec.FrmlModified) {
            formula.SetId(id);
            formula.Frml.Assign(ARec.Frml);
            SaveFrml(formula);
        }
        if (isNew)
            AutoViewCrd::AddFld(id, target);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        CatalogRows::RethrowInOwnWords();
    }

    TFld *fld = stored;
    if (isNew) {
        if (type == ftBool && !virt && !boolOf(item(ARec, "FLD_NOTNULL"))) {
            // The column takes the catalog's flag now that its rows read false (dropping the constraint keeps the
            // values). Should this fail, the column stays not null: stricter than the catalog, every row false.
            InChangeTransaction(db, [&] {
                db.ExecSQL(QStringLiteral("alter table %s alter %s drop not null"),
                           {SqlIdent::Check(obj->Table()), SqlIdent::Check(item(ARec, "FLD_FIELD")->AsString())});
            });
        }
        fld = CatalogRows::AddFld(obj, ARec.RecId());
        if (depId)
            CatalogRows::AddDep(depId);
    } else {
        ARec.CopyDataTo(*fld, false);
    }
    if (ARec.FrmlModified) {
        fld->Frml.Assign(formula.Frml);
        fld->SetHasFrml(!fld->Frml.IsEmpty());
        ARec.Frml.Assign(formula.Frml);
    }
    ARec.FrmlModified = false;
    if (fld->Notice() != noticeOld && NoticeFldsChanged())
        NoticeFldsChanged()(false);
    // A new column is recorded once it is committed.
    if (isNew && !virt && obj->Hist())
        THistory::SyncTrigger(obj->Id());
    return fld;
}

void CheckDeleteFld(TFld *AFld)
{
    if (AFld->Sys())
        RaiseErr(QStringLiteral("Системное поле удалить нельзя."));
    QStringList reasons;
    auto q = DB().CreateIBSQLS();
    FldUsage(*q, reasons, AFld);
    if (!reasons.isEmpty())
        RaiseErr(QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n") +
                 reasons.join(QStringLiteral("\r\n")));
}

void DeleteFld(TFld *AFld)
{
    TDB &db = DB();
    // A link's readers no longer need the target's rows (their accounts follow at the commit).
    if (AFld->Obj()->ParentList.GetByFld(AFld))
        TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, AFld->Obj()->Id()));
    if (AFld->Notice() && NoticeFldsChanged())
        NoticeFldsChanged()(true);
    // A link's cascade-delete trigger reads the column: it goes first, as when the link card deletes the link.
    if (const TDep *dep = AFld->Obj()->ParentList.GetByFld(AFld); dep && dep->DelTr())
        db.DropFKTrigger(dep->ParentObj()->Table(), AFld->Obj()->Table());
    if (!AFld->Virt()) {
        // The history trigger lets go of the column first; the history written for it stays.
        if (AFld->Obj()->Hist())
            THistTrigger::Create(db, AFld->Obj()->Id(), AFld->Id());
        db.DropField(AFld->Obj()->Table(), AFld->Field());
    }
    AutoViewCrd::RemoveFld(AFld->Id());
    db.DelRows(QStringLiteral("FLD"), {QStringLiteral("FLD_ID")}, {AFld->Id()});
}

void AfterDeleteFld(TFld *AFld)
{
    TObj *obj = AFld->Obj();
    if (TDep *dep = obj->ParentList.GetByFld(AFld))
        CatalogRows::RemoveDep(dep);
    if (obj->PKFld == AFld)
        obj->PKFld = nullptr;
    obj->FldList.Delete(AFld);
}

void DropFld(TFld *AFld)
{
    CheckDeleteFld(AFld);
    TDB &db = DB();
    try {
        InChangeTransaction(db, [&] { DeleteFld(AFld); });
    } catch (...) {
        CatalogRows::RethrowInOwnWords();
    }
    AfterDeleteFld(AFld);
}
