/*
 * Saves a link between a parent object and a child object together with the link field in the
 * child, and removes one in three steps. SaveDep validates the record, then in one transaction
 * posts the FLD row, creates the column, posts the DEP record, creates the foreign key, schedules
 * the readers' account sync and creates or drops the cascade-delete trigger. The in-memory catalog
 * changes only after the commit. Deleting runs CheckDeleteDep first, then DeleteDep inside the
 * caller's transaction, then AfterDeleteDep after the commit.
 */
#include "client/engine/DepSave.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/AutoViewCrd.h"
#include "client/engine/CatalogRows.h"
#include "client/engine/FldSave.h"
#include "client/engine/FldUsage.h"
#include "client/engine/RecDep.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

namespace {

TRecItem *item(const TRec &ARec, const char *AField)
{
    // Looks up a record item by a fixed field name.
    return ARec.RecItemByField(QString::fromLatin1(AField));
}

bool boolOf(const TRecItem *AItem)
{
    // An empty value counts as false.
    return !AItem->Value().isEmpty() && AItem->AsBoolean();
}

} // namespace

TDep *SaveDep(TRecDep &ARec, const std::function<void()> &APost)
{
    TDB &db = DB();
    TObjList &list = ObjList();
    const bool isNew = ARec.New;
    // For an existing link, the catalog's TDep gives the child object, its column and the stored
    // rule.
    TDep *stored = isNew ? nullptr : list.GetDepById(ARec.RecId());
    // The parent object is required for new and existing links alike.
    item(ARec, "OBJ_ID")->CheckEmpty();
    TObj *parent = list.GetObjById(item(ARec, "OBJ_ID")->AsInteger());
    TObj *child = nullptr;
    if (isNew) {
        item(ARec, "OBJ_ID_V")->CheckEmpty();
        item(ARec, "FKRULE_ID")->CheckEmpty();
        child = list.GetObjById(item(ARec, "OBJ_ID_V")->AsInteger());
        TRecItem *name = item(ARec, "FLD_NAME_V");
        // The name is checked against the FLD table's FLD_NAME field and then against the child
        // object.
        CatalogRows::CheckName(name, true, list.GetObjByTable(QStringLiteral("FLD"))->GetFldByField(QStringLiteral("FLD_NAME")));
        CatalogRows::CheckFldName(child, name, 0);
        // The column is trimmed and upper-cased. When it is empty, the column is left to PostFld.
        const QString field = item(ARec, "FLD_FIELD_V")->AsString().trimmed().toUpper();
        if (!field.isEmpty()) {
            CheckFieldName(field);
            // A column the child object already has is refused.
            if (child->FldList.FindByField(field))
                RaiseErrFmt(QStringLiteral("В объекте \"%s\" уже есть поле \"%s\"."), {child->Name(), field});
        }
    } else {
        child = stored->ChildFld()->Obj();
        TRecItem *rule = item(ARec, "FKRULE_ID");
        // Raises only when the rule was touched and differs from the stored one, so setting it
        // back to the same value passes.
        if (rule->Modified && rule->Value().toInt() != stored->FKRuleId())
            throw ERecItemException(rule, QStringLiteral("Правило удаления существующей связи изменить нельзя."));
    }
    TRecItem *delTr = item(ARec, "DEP_DELTR");
    const bool delTrOn = boolOf(delTr);
    // An empty old value counts as off.
    const bool delTrOld = !delTr->OldValue().isEmpty() && TObjFld::AsBoolean(delTr->OldValue());
    // Trigger work happens only when the effective value flips: off to on creates the trigger, on
    // to off drops it, and a touched but unchanged value does nothing.
    const bool delTrChanged = delTr->Modified && delTrOn != delTrOld;

    qint64 fldId = stored ? stored->ChildFld()->Id() : 0;
    db.StartTransaction();
    try {
        QString column = stored ? stored->ChildFld()->Field() : QString();
        // The FLD row is posted before the column exists. PostFld returns the id, the final column
        // name and its NotNull and Def0 settings, which then shape the column.
        if (isNew) {
            const CatalogRows::TNewFld fld = CatalogRows::PostFld(
                child->Id(), ftFK, item(ARec, "FLD_NAME_V")->AsString(),
                {{QStringLiteral("OBJ_ID_V"), parent->Id()},
                 {QStringLiteral("FLD_FIELD"), item(ARec, "FLD_FIELD_V")->Value()},
                 {QStringLiteral("FLD_NAME"), item(ARec, "FLD_NAME_V")->Value()},
                 {QStringLiteral("FLD_NOTNULL"), boolOf(item(ARec, "FLD_NOTNULL_V"))},
                 {QStringLiteral("FKRULE_ID_V"), item(ARec, "FKRULE_ID")->Value()},
                 {QStringLiteral("FLD_SYS"), boolOf(item(ARec, "DEP_SYS"))}});
            fldId = fld.Id;
            column = fld.Field;
            // Checked on the final column, which PostFld may have generated.
            CheckLinkName(child->Table(), column);
            db.CreateField(child->Table(), column, fld.NotNull, fld.Def0, ftFK, 1);
            // The record gets the new field's id and column before its own post, so the DEP row
            // refers to them.
            item(ARec, "FLD_ID")->SetValue(fldId);
            item(ARec, "FLD_FIELD_V")->SetValue(column);
        }
        // A given APost replaces ARec.Post; either way the post runs inside this transaction.
        if (APost)
            APost();
        else
            ARec.Post();
        if (isNew) {
            // The foreign key is made only after the DEP row is posted, using the link's rule
            // converted from its code.
            db.CreateFK(child->Table(), parent->Table(), column, parent->PKFld->Field(),
                        db.CodeToFKRule(item(ARec, "FKRULE_ID")->Value()));
            // Whoever reads the child object now reads the parent's values in its rows.
            TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, child->Id()));
            AutoViewCrd::AddFld(fldId, parent);
        }
        if (delTrChanged) {
            if (delTrOn) {
                db.CreateFKTrigger(parent->Table(), child->Table(), parent->PKFld->Field(), column);
                // The trigger deletes the child rows for whoever deletes the parent row, whatever that person may
                // do with the child object.
                db.ExecSQL(QStringLiteral("grant select, delete on %s to trigger FK_%s_%s"),
                           {child->Table(), parent->Table(), child->Table()});
            }
            else
                db.DropFKTrigger(parent->Table(), child->Table());
        }
        // Only after the commit is the in-memory catalog updated below, so a rollback leaves it
        // untouched.
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        // Every step above, the new column included, is rolled back before the error is passed on.
        CatalogRows::RethrowInOwnWords();
    }

    if (!isNew) {
        // Copies the record's data into the catalog's TDep without adding anything new.
        ARec.CopyDataTo(*stored, false);
        return stored;
    }
    // The field joins the child object first; then the new TDep is built from its record id and
    // returned.
    CatalogRows::AddFld(child, fldId);
    return CatalogRows::AddDep(ARec.RecId());
}

void CheckDeleteDep(TDep *ADep)
{
    // Built-in links are refused before any usage check.
    if (ADep->Sys())
        RaiseErr(QStringLiteral("Системную связь удалить нельзя."));
    QStringList reasons;
    auto q = DB().CreateIBSQLS();
    // Collects every place that still uses the link field; any reason blocks the deletion.
    FldUsage(*q, reasons, ADep->ChildFld(), true);
    if (!reasons.isEmpty())
        RaiseErr(QStringLiteral("Связь не может быть удалена по следующим причинам:\r\n") +
                 reasons.join(QStringLiteral("\r\n")));
}

void DeleteDep(TDep *ADep)
{
    TDB &db = DB();
    TFld *fld = ADep->ChildFld();
    // The readers of the child object are taken now, while the link still exists, and their
    // accounts are synced when the transaction commits.
    TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, fld->Obj()->Id()));
    // The cascade trigger, if there is one, is dropped before the column it refers to.
    if (ADep->DelTr())
        db.DropFKTrigger(ADep->ParentObj()->Table(), fld->Obj()->Table());
    db.DropField(fld->Obj()->Table(), fld->Field());
    AutoViewCrd::RemoveFld(fld->Id());
    db.DelRows(QStringLiteral("FLD"), {QStringLiteral("FLD_ID")}, {fld->Id()});
    // The link's row went with its field (the catalog cascades it); deleting it again is harmless.
    db.DelRows(QStringLiteral("DEP"), {QStringLiteral("DEP_ID")}, {ADep->Id()});
}

void AfterDeleteDep(TDep *ADep)
{
    TFld *fld = ADep->ChildFld();
    TObj *child = fld->Obj();
    // The field and child are read before RemoveDep frees ADep; then the field leaves the child's
    // field list.
    CatalogRows::RemoveDep(ADep);
    child->FldList.Delete(fld);
}
