#include "client/engine/FldSave.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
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

qint64 countOf(FbStatement &AQuery, const QString &ASQL, qint64 AId)
{
    AQuery.close();
    AQuery.setSQL(ASQL);
    AQuery.setParam(QStringLiteral("ID"), AId);
    AQuery.execQuery();
    const qint64 n = AQuery.field(0).toInt();
    AQuery.close();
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
        return;
    }
    if (typeItem->Modified && db.CodeToFldType(typeItem->Value()) != AStored->FldType())
        throw ERecItemException(typeItem, QStringLiteral("Тип существующего поля изменить нельзя."));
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
        }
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
            db.CreateField(obj->Table(), column, boolOf(item(ARec, "FLD_NOTNULL")), boolOf(item(ARec, "FLD_DEF0")),
                           type, int(len));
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
        throw;
    }

    TFld *fld = stored;
    if (isNew) {
        if (type == ftBool && !virt) {
            // Existing rows of a new Boolean column read false; without this they stay empty.
            InChangeTransaction(db, [&] { db.UpdRows(obj->Table(), {item(ARec, "FLD_FIELD")->AsString()}, {0}, {}, {}); });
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
    const qint64 id = AFld->Id();
    // The card made for the object follows its fields by itself and keeps none of them.
    if (const qint64 n = countOf(*q,
                                 QStringLiteral("select count(*) from CTRL X join CRD C on C.CRD_ID = X.CRD_ID where "
                                                "X.FLD_ID = :ID and C.CRD_SID is distinct from '%1'")
                                     .arg(AutoViewCrd::AutoSId),
                                 id))
        reasons << Format(QStringLiteral("- используется в карточках %d раз(а)"), {n});
    UsageLines(*q, reasons, QStringLiteral("- используется в сводных таблицах:"),
               QStringLiteral("  - в сводной таблице \"%s\""),
               {QStringLiteral("select T0.ST_NAME, 1"), QStringLiteral("from ST T0"),
                QStringLiteral("where T0.DATFLD_ID = :ID or T0.ROWFLD_ID = :ID or T0.COLFLD_ID = :ID"),
                QStringLiteral("order by T0.ST_NAME")},
               id);
    const QList<QPair<QString, QString>> paths{
        {QStringLiteral("STDATPT"), QStringLiteral("- используется в пути к полю данных в сводных таблицах:")},
        {QStringLiteral("STCOLPT"), QStringLiteral("- используется в пути к полю столбца в сводных таблицах:")},
        {QStringLiteral("STROWPT"), QStringLiteral("- используется в пути к полю строки в сводных таблицах:")}};
    for (const auto &p : paths)
        UsageLines(*q, reasons, p.second, QStringLiteral("  - в сводной таблице \"%s\""),
                   {QStringLiteral("select S.ST_NAME, 1"), QStringLiteral("from %1 X").arg(p.first),
                    QStringLiteral("join ST S on S.ST_ID = X.ST_ID"), QStringLiteral("where X.FLD_ID = :ID"),
                    QStringLiteral("order by S.ST_NAME")},
                   id);
    FldUsageReport(*q, reasons, AFld);
    if (const qint64 n = countOf(*q,
                                 QStringLiteral("select count(*) from TRI T0 where T0.SFLD_ID = :ID or "
                                                "T0.DFLD_ID = :ID or T0.S2FLD_ID = :ID"),
                                 id))
        reasons << Format(QStringLiteral("- используется в триггерах %d раз(а)"), {n});
    if (const qint64 n = countOf(*q,
                                 QStringLiteral("select count(*)\r\nfrom DEP T0\r\njoin TRI T1 on T1.DEP_ID = "
                                                "T0.DEP_ID\r\nwhere FLD_ID = :ID"),
                                 id))
        reasons << Format(QStringLiteral("- используется в триггерах как поле связи %d раз(а)"), {n});
    if (!reasons.isEmpty())
        RaiseErr(QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n") +
                 reasons.join(QStringLiteral("\r\n")));
}

void DeleteFld(TFld *AFld)
{
    TDB &db = DB();
    if (AFld->Notice() && NoticeFldsChanged())
        NoticeFldsChanged()(true);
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
    InChangeTransaction(db, [&] { DeleteFld(AFld); });
    AfterDeleteFld(AFld);
}
