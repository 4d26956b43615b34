/*
 * Creates, changes and deletes catalog objects together with their tables. SaveObj posts the
 * object's OBJ row, then, in the same transaction, creates a new object's key table, its creator's
 * rights and its automatic view and card, or rewrites an existing object's value template, and
 * builds or drops the hierarchy. After the commit it updates the in-memory object list, inserts
 * the new hierarchy's root row in a second transaction and brings the history trigger in line.
 * Deletion runs CheckDeleteObj, then DeleteObj inside a change transaction, then AfterDeleteObj on
 * the in-memory list. Both paths end by calling the ObjListChanged callback when one is set.
 */
#include "client/engine/ObjSave.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/core/HistTrigger.h"
#include "client/core/SqlIdent.h"
#include "client/engine/AutoViewCrd.h"
#include "client/engine/CatalogRows.h"
#include "client/engine/FldSave.h"
#include "client/engine/FldUsage.h"
#include "client/engine/History.h"
#include "client/engine/RecFld.h"
#include "client/engine/RecObj.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace {

const QString objLine = QStringLiteral("  - в объекте \"%s\" %d раз(а)");
// Line format for UsageLines in CheckDeleteObj: the parent object's name, the child object's name
// and the count of uses.
const QString depLine = QStringLiteral("  - в род. объекте \"%s\" в доч. объекте \"%s\" %d раз(а)");

using CatalogRows::InsertRow;
using CatalogRows::PostFld;
using CatalogRows::TNewFld;
using TValues = CatalogRows::TValues;

// The key field of a new object and its table.
TNewFld createKey(qint64 AObjId, const QString &ATable)
{
    const TNewFld key = PostFld(AObjId, ftPK, QStringLiteral("Код"),
                               {{QStringLiteral("FLD_NOTNULL"), true}, {QStringLiteral("FLD_SYS"), true}});
    // The table starts with the key column alone; createHierarchy adds the hierarchy's other
    // columns with CreateField.
    DB().CreateTable(ATable, key.Field);
    return key;
}

// Posts an OBJ row through a record with defaults first and the given values over them, and
// returns the new row's key.
qint64 postObj(const TValues &AValues, QString &ATable)
{
    TRecObj rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    rec.NoEvents = true;
    rec.SetDefaultValues();
    for (const auto &v : AValues)
        rec.RecItemByField(v.first)->SetValue(v.second);
    rec.Post();
    // createHierarchy gives no OBJ_TABLE, so the table name is read back from the record after
    // Post, whatever the defaults or the posting put there.
    ATable = rec.RecItemByField(QStringLiteral("OBJ_TABLE"))->AsString();
    return rec.RecId();
}

// What createHierarchy made. An ObjId of 0 means that no hierarchy was made, and SaveObj tests
// exactly that before loading one and inserting its root.
struct Hierarchy
{
    qint64 ObjId = 0;
    QString Table;
    TNewFld Key, Lft, Rgt, Name, Link;
};

// The hierarchy of a data object: its object, key, bounds and name, the data object's group link with its foreign
// key, and the hierarchy's value template.
Hierarchy createHierarchy(qint64 ADataObjId, const QString &ADataTable)
{
    TDB &db = DB();
    Hierarchy h;
    h.ObjId = postObj({{QStringLiteral("OBJ_TREE"), true},
                       {QStringLiteral("OBJ_SYS"), true},
                       {QStringLiteral("OBJ_META"), true},
                       {QStringLiteral("OBJ_REF"), true},
                       {QStringLiteral("OBJ_NAME"), QStringLiteral("Иерархия")},
                       {QStringLiteral("OBJ_NAME2"), QStringLiteral("Иерархия")},
                       {QStringLiteral("OBJ_TMPL"), QStringLiteral("%s")}},
                      h.Table);
    h.Key = createKey(h.ObjId, h.Table);
    // Both bounds are not null, system fields, and hidden from grids and cards; each also gets its
    // own FLD_SID below.
    const TValues bound{{QStringLiteral("FLD_NOTNULL"), true},
                                               {QStringLiteral("FLD_SYS"), true},
                                               {QStringLiteral("FLD_NOTBL"), true},
                                               {QStringLiteral("FLD_NOCRD"), true}};
    h.Lft = PostFld(h.ObjId, ftInteg, QStringLiteral("Левый код"),
                    bound + TValues{{QStringLiteral("FLD_SID"), QStringLiteral("Lft")}});
    db.CreateField(h.Table, h.Lft.Field, true, false, ftInteg, 1);
    h.Rgt = PostFld(h.ObjId, ftInteg, QStringLiteral("Правый код"),
                    bound + TValues{{QStringLiteral("FLD_SID"), QStringLiteral("Rgt")}});
    db.CreateField(h.Table, h.Rgt.Field, true, false, ftInteg, 1);
    h.Name = PostFld(h.ObjId, ftStr, QStringLiteral("Название"),
                     {{QStringLiteral("FLD_LEN"), 50}, {QStringLiteral("FLD_SYS"), true}, {QStringLiteral("FLD_SID"), QStringLiteral("Name")}});
    db.CreateField(h.Table, h.Name.Field, false, false, ftStr, 50);
    // The group link is a field of the data object, not of the hierarchy; its column goes into the
    // data table.
    h.Link = PostFld(ADataObjId, ftFK, QStringLiteral("Группа"), {{QStringLiteral("FLD_SYS"), true}});
    db.CreateField(ADataTable, h.Link.Field, false, false, ftFK, 1);
    // The DEP row ties the group field to the hierarchy object in the catalog, and CreateFK then
    // makes the same link in the database with the same no-action rule.
    InsertRow(QStringLiteral("DEP"), {{QStringLiteral("OBJ_ID"), h.ObjId},
                                      {QStringLiteral("FLD_ID"), h.Link.Id},
                                      {QStringLiteral("FKRULE_ID"), db.FKRuleToCode(fkNoAction)},
                                      {QStringLiteral("DEP_SYS"), true}});
    db.CreateFK(ADataTable, h.Table, h.Link.Field, h.Key.Field, fkNoAction);
    // One template entry, the name, fills the object's template "%s" posted above.
    InsertRow(QStringLiteral("OBJVALUE"), {{QStringLiteral("OBJ_ID"), h.ObjId}, {QStringLiteral("FLD_ID"), h.Name.Id}});
    return h;
}

// Why the hierarchy of AObj cannot go: every use of the group link and of the hierarchy's fields outside the
// hierarchy itself (views, cards, reports, filters, formulas, value templates, document templates, triggers) - the
// catalog would take reports, template entries and columns with them - and the edited value template about to be
// saved with the switch (ATmpl) when it reaches the hierarchy.
QStringList hierarchyUsage(TDep *ATreeLink, const TObjValueList *ATmpl)
{
    QStringList reasons;
    auto q = DB().CreateIBSQLS();
    TObj *tree = ATreeLink->ParentObj();
    TFld *link = ATreeLink->ChildFld();
    // One heading for the places of all the fields, each place once.
    QList<QPair<QString, QStringList>> groups;
    // Folds the lines that FldUsage gives for each field into shared groups. A line without a
    // leading space is a heading, found or appended once; an indented line goes under the current
    // heading unless it is already there. Indented lines before any heading are dropped. Example:
    // field A gives "- views", "  - X" and field B gives "- views", "  - X", "  - Y"; the result
    // is one "- views" with X and Y.
    auto merge = [&](const QStringList &ALines) {
        QStringList *current = nullptr;
        for (const QString &line : ALines) {
            if (line.startsWith(QLatin1Char(' '))) {
                if (current && !current->contains(line))
                    *current << line;
                continue;
            }
            auto g = std::find_if(groups.begin(), groups.end(), [&](const auto &AGroup) { return AGroup.first == line; });
            if (g == groups.end()) {
                groups.append({line, {}});
                g = groups.end() - 1;
            }
            current = &g->second;
        }
    };
    QStringList lines;
    FldUsage(*q, lines, link);
    merge(lines);
    for (const TFld *f : tree->FldList) {
        lines.clear();
        FldUsage(*q, lines, f, false, tree->Id());
        merge(lines);
    }
    for (const auto &g : groups)
        reasons << g.first << g.second;
    // An entry reaches the hierarchy when its field belongs to the hierarchy object or its path
    // passes through the group link. One reason line covers all such entries, so the loop stops at
    // the first one.
    if (ATmpl)
        for (const TObjValue *v : *ATmpl)
            if ((v->Fld() && v->Fld()->Obj() == tree) || std::find(v->Path.begin(), v->Path.end(), link) != v->Path.end()) {
                reasons << QStringLiteral("- используется в шаблоне значения объекта");
                break;
            }
    return reasons;
}

void dropHierarchy(TObj *AObj, TDep *ATreeLink, const std::function<void()> &AOnDropTree)
{
    TDB &db = DB();
    if (AOnDropTree)
        AOnDropTree();
    TObj *tree = ATreeLink->ParentObj();
    TFld *link = ATreeLink->ChildFld();
    db.DropField(AObj->Table(), link->Field());
    db.DropTable(tree->Table(), tree->PKFld->Field());
    db.DelRows(QStringLiteral("FLD"), {QStringLiteral("FLD_ID")}, {link->Id()});
    db.DelRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_ID")}, {tree->Id()});
}

// Rewrites the whole template instead of comparing it: every entry is inserted anew, gets its new
// key written back through SetId, and has its path fields inserted in path order.
void writeTemplate(qint64 AObjId, TObjValueList &AList)
{
    DB().DelRows(QStringLiteral("OBJVALUE"), {QStringLiteral("OBJ_ID")}, {AObjId});
    for (TObjValue *v : AList) {
        const qint64 id = InsertRow(QStringLiteral("OBJVALUE"), {{QStringLiteral("OBJ_ID"), AObjId},
                                                                 {QStringLiteral("FLD_ID"), v->FldId()},
                                                                 {QStringLiteral("OBJVALUE_HASPATH"), v->HasPath()}});
        v->SetId(id);
        for (TFld *f : v->Path)
            InsertRow(QStringLiteral("OBJVALPT"), {{QStringLiteral("OBJVALUE_ID"), id}, {QStringLiteral("FLD_ID"), f->Id()}});
    }
}

// Full rights on a new object for whoever creates it (the signed-in user; from the administrator's tool, the users
// who administer rights), so that it opens with its rows at once. Others get theirs in the rights window.
void grantCreator(qint64 AObjId)
{
    // The rights row gives full access both with and without ownership, and turns on every switch
    // of UOA that is listed here.
    TDB &db = DB();
    QList<qint64> users;
    // A zero CurrentUserId means nobody is signed in. The rights then go to every USR row with
    // USR_ACC = 1, in key order.
    if (db.CurrentUserId) {
        users << db.CurrentUserId;
    } else {
        auto q = db.CreateIBSQLC();
        q->setSQL(QStringLiteral("select USR_ID from USR where USR_ACC = 1 order by USR_ID"));
        for (q->execQuery(); !q->eof(); q->next())
            users << q->field(0).toInt();
        q->close();
    }
    const Variant full = db.AccToCode(aFull);
    for (qint64 user : users)
        InsertRow(QStringLiteral("UOA"), {{QStringLiteral("USR_ID"), user},
                                          {QStringLiteral("OBJ_ID"), AObjId},
                                          {QStringLiteral("NOOWNACC_ID"), full},
                                          {QStringLiteral("OWNACC_ID"), full},
                                          {QStringLiteral("UOA_ADD"), true},
                                          {QStringLiteral("UOA_TREE"), true},
                                          {QStringLiteral("UOA_MENU"), true},
                                          {QStringLiteral("UOA_IMPORT"), true},
                                          {QStringLiteral("UOA_EXPORT"), true},
                                          {QStringLiteral("UOA_TMDC"), true},
                                          {QStringLiteral("UOA_DOUBLE"), true},
                                          {QStringLiteral("UOA_ADVFLTR"), true}});
}

void checkTableName(const QString &ATable)
{
    // An empty name passes here. Any other name must satisfy SqlIdent::IsPlain, and the message
    // spells out what that requires.
    if (ATable.isEmpty())
        return;
    if (!SqlIdent::IsPlain(ATable))
        RaiseErrFmt(QStringLiteral("Имя таблицы \"%s\" недопустимо: нужны латинские буквы, цифры, \"_\" или \"$\", "
                                   "первой - буква, не больше 31 символа."),
                    {ATable});
}

} // namespace

// One function-local static callback for the whole program. Whoever wants to hear of catalog
// changes assigns it; SaveObj and AfterDeleteObj call it only when it is set.
std::function<void()> &ObjListChanged()
{
    static std::function<void()> f;
    return f;
}

TObj *SaveObj(TRecObj &ARec, const std::function<void()> &APost, const std::function<void()> &AOnDropTree)
{
    TDB &db = DB();
    TObjList &list = ObjList();
    const bool isNew = ARec.New;
    TRecItem *tableItem = ARec.RecItemByField(QStringLiteral("OBJ_TABLE"));
    // Only a new object's table name is checked, trimmed and upper-cased (" orders " is checked as
    // "ORDERS"). The record's value itself stays as the user typed it.
    if (isNew)
        checkTableName(tableItem->AsString().trimmed().toUpper());
    TRecItem *hasTree = ARec.RecItemByField(QStringLiteral("OBJ_HASTREE"));
    // An empty switch, now or before, counts as off. treeChanged needs both an edit and a real
    // difference, so turning the switch on and back off changes nothing.
    const bool treeOn = hasTree->AsString().isEmpty() ? false : hasTree->AsBoolean();
    const bool treeOld = hasTree->OldValue().isEmpty() ? false : TObjFld::AsBoolean(hasTree->OldValue());
    const bool treeChanged = hasTree->Modified && treeOn != treeOld;
    TObj *existing = isNew ? nullptr : list.GetObjById(ARec.RecId());
    // Names are checked for a new object, and for an existing one only when edited; the second
    // argument is true for OBJ_NAME only.
    for (const char *name : {"OBJ_NAME", "OBJ_NAME2"})
        if (TRecItem *i = ARec.RecItemByField(QString::fromLatin1(name)); isNew || i->Modified)
            CatalogRows::CheckName(i, name == std::string_view("OBJ_NAME"));
    // The table is the database's: renaming it in the catalog alone would part the object from its rows.
    if (existing && tableItem->Modified && tableItem->AsString() != existing->Table())
        throw ERecItemException(tableItem, QStringLiteral("Имя таблицы существующего объекта изменить нельзя."));
    TDep *treeLink = nullptr;
    // treeLink is set only when an existing object turns its hierarchy off. Every reason is
    // gathered before anything is written. The template goes along only when edited, because only
    // then does the saved template replace the catalog's.
    if (treeChanged && !treeOn && existing) {
        treeLink = existing->GetObjTreeLink();
        const QStringList reasons =
            hierarchyUsage(treeLink, ARec.TmplFldList.Modified ? &ARec.TmplFldList : nullptr);
        if (!reasons.isEmpty())
            RaiseErr(QStringLiteral("Иерархия не может быть удалена по следующим причинам:\r\n") +
                     reasons.join(QStringLiteral("\r\n")));
    }

    // Read before the save: the copy of the object is updated after the commit, and the trigger's
    // sync below compares against this value.
    const bool histOld = existing && existing->Hist();
    // The history trigger lets go of the hierarchy's link column before the column is dropped.
    if (treeLink && histOld)
        InChangeTransaction(db, [&] { THistTrigger::Create(db, existing->Id(), treeLink->ChildFld()->Id()); });

    Hierarchy hierarchy;
    // The OBJ row, the key table, rights, view, template and hierarchy commit or roll back
    // together.
    db.StartTransaction();
    try {
        // APost lets the caller post the record its own way; without it the record posts itself.
        if (APost)
            APost();
        else
            ARec.Post();
        const qint64 objId = ARec.RecId();
        const QString table = tableItem->AsString();
        // A new object's value template is not written here: only an existing object with an
        // edited template gets writeTemplate.
        if (isNew) {
            createKey(objId, table);
            grantCreator(objId);
            AutoViewCrd::Create(objId, ARec.RecItemByField(QStringLiteral("OBJ_NAME"))->AsString());
        }
        else if (ARec.TmplFldList.Modified)
            writeTemplate(objId, ARec.TmplFldList);
        if (treeChanged && treeOn)
            hierarchy = createHierarchy(objId, table);
        else if (treeLink)
            dropHierarchy(existing, treeLink, AOnDropTree);
        // The readers of the object read its hierarchy too, or no longer; the creator's new rights row queued
        // the creator (TDbAccounts::RowChanged).
        if (treeChanged)
            TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, objId));
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        CatalogRows::RethrowInOwnWords();
    }

    // From here on the committed rows are mirrored into the in-memory catalog.
    TObj *obj = existing;
    if (isNew) {
        obj = CatalogRows::AddObj(ARec.RecId());
    } else {
        ARec.CopyDataTo(*obj, false);
        if (ARec.TmplFldList.Modified)
            obj->TmplFldList.Assign(ARec.TmplFldList);
        // Mirrors dropHierarchy: the link leaves the object's parents, the hierarchy object leaves
        // the list and the link field leaves the object.
        if (treeLink) {
            TObj *tree = treeLink->ParentObj();
            TFld *link = treeLink->ChildFld();
            obj->ParentList.Remove(treeLink);
            list.Delete(tree);
            obj->FldList.Delete(link);
        } else if (hierarchy.ObjId) {
            CatalogRows::AddFld(obj, hierarchy.Link.Id);
        }
    }
    // Cleared for new and existing objects alike, so that a later save does not rewrite an
    // unchanged template.
    ARec.TmplFldList.Modified = false;
    // The root needs the loaded hierarchy object for its record, so it is posted after the catalog
    // update and in its own transaction. If it fails, only the root is rolled back; the committed
    // hierarchy stays, without rows.
    if (hierarchy.ObjId) {
        TObj *tree = CatalogRows::AddObj(hierarchy.ObjId);
        list.LoadDep(tree);
        obj->SetFldFKData();
        // The root of the new hierarchy; without it the hierarchy exists empty.
        db.StartTransaction();
        try {
            TRec root;
            root.SetObj(tree);
            // The root row is posted without rights checks.
            root.NoAcc = true;
            root.SetDefaultValues();
            // As the only node, the root has the bounds 1 and 2.
            root.RecItemByField(hierarchy.Lft.Field)->SetValue(1);
            root.RecItemByField(hierarchy.Rgt.Field)->SetValue(2);
            root.RecItemByField(hierarchy.Name.Field)->SetValue(QStringLiteral("Корень"));
            root.Post();
            db.CommitTransaction();
        } catch (...) {
            db.RollbackTransaction();
            throw;
        }
    }
    // The trigger names the committed columns: the new table's, the hierarchy's link.
    if (obj->Hist() != histOld || (obj->Hist() && treeChanged))
        THistory::SyncTrigger(obj->Id());
    if (ObjListChanged())
        ObjListChanged()();
    return obj;
}

void CheckDeleteObj(TObj *AObj)
{
    // System objects are refused before any query runs. After that, every reason is collected so
    // that one message lists them all.
    if (AObj->Sys())
        RaiseErr(QStringLiteral("Системный объект удалить нельзя."));
    QStringList reasons;
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select count(*) from DEP where OBJ_ID = :ID"));
    q->setParam(QStringLiteral("ID"), AObj->Id());
    q->execQuery();
    // DEP rows whose OBJ_ID is this object: the links in which it is the parent.
    const qint64 children = q->field(0).toInt();
    q->close();
    if (children > 0)
        reasons << QStringLiteral("- есть дочерние связи");
    // Only tables of child links count here (TMDC_ID is null); tables of document templates are
    // counted by the next query.
    UsageLines(*q, reasons, QStringLiteral("- поля используются в таблицах дочерних связей:"), depLine,
               {QStringLiteral("select P.OBJ_NAME, C.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join DEP D on D.DEP_ID = T.DEP_ID"),
                QStringLiteral("join OBJ P on P.OBJ_ID = D.OBJ_ID"), QStringLiteral("join FLD CF on CF.FLD_ID = D.FLD_ID"),
                QStringLiteral("join OBJ C on C.OBJ_ID = CF.OBJ_ID"), QStringLiteral("join FLD F on F.FLD_ID = I.FLD_ID"),
                QStringLiteral("where F.OBJ_ID = :ID and T.TMDC_ID is null"),
                QStringLiteral("group by P.OBJ_NAME, C.OBJ_NAME")},
               AObj->Id());
    UsageLines(*q, reasons, QStringLiteral("- поля используются в шаблонах документов:"),
               QStringLiteral("  - в шаблоне документа \"%s\" в доч. объекте \"%s\" %d раз(а)"),
               {QStringLiteral("select M.TMDC_NAME, C.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join TMDC M on M.TMDC_ID = T.TMDC_ID"),
                QStringLiteral("join FLD F on F.FLD_ID = I.FLD_ID"), QStringLiteral("join OBJ C on C.OBJ_ID = F.OBJ_ID"),
                QStringLiteral("where F.OBJ_ID = :ID"), QStringLiteral("group by M.TMDC_NAME, C.OBJ_NAME")},
               AObj->Id());
    // A count reads no field of the rows it counts, only the link they hang on.
    q->setSQL(QStringLiteral("select count(*) from TRI T where exists (select 1 from FLD F where F.OBJ_ID = :ID and "
                             "(F.FLD_ID in (T.SFLD_ID, T.S2FLD_ID, T.DFLD_ID) or "
                             "F.FLD_ID = (select D.FLD_ID from DEP D where D.DEP_ID = T.DEP_ID)))"));
    q->setParam(QStringLiteral("ID"), AObj->Id());
    q->execQuery();
    const qint64 tri = q->field(0).toInt();
    q->close();
    if (tri > 0)
        reasons << Format(QStringLiteral("- поля используются в триггерах %d раз(а)"), {tri});
    ObjFltrUsage(*q, reasons, AObj->Id());
    if (!reasons.isEmpty())
        RaiseErr(QStringLiteral("Объект не может быть удален по следующим причинам:\r\n") +
                 reasons.join(QStringLiteral("\r\n")));
}

void DeleteObj(TObj *AObj)
{
    TDB &db = DB();
    // Its readers lose the table and what only its rows linked to; the rights rows go with the OBJ row.
    TDbAccounts::SyncAtCommit(db, TDbAccounts::Readers(db, AObj->Id()));
    // The hierarchy is the parent of a link that is a tree object other than this object itself;
    // when several match, the last one is taken.
    TObj *tree = nullptr;
    for (TDep *d : AObj->ParentList)
        if (d->ParentObj() && d->ParentObj()->Tree() && d->ParentObj() != AObj)
            tree = d->ParentObj();
    auto q = db.CreateIBSQLC();
    // Formula items that name the object's fields are removed before the fields go with the OBJ
    // row.
    q->setSQL(QStringLiteral("delete from FRMLIT where FLD_ID in (select FLD_ID from FLD where OBJ_ID = :OBJ_ID)"));
    q->setParam(QStringLiteral("OBJ_ID"), AObj->Id());
    q->execQuery();
    q->close();
    // Its own filters (of the object, of the links it is the child of, of its reports) go before the fields their
    // conditions name, which the catalog does not let go while a condition names them.
    q->setSQL(QStringLiteral("delete from FLTR where OBJ_ID = :OBJ_ID or DEP_ID in (select D.DEP_ID from DEP D join FLD "
                             "F on F.FLD_ID = D.FLD_ID where F.OBJ_ID = :OBJ_ID) or ST_ID in (select ST_ID from ST where "
                             "OBJ_ID = :OBJ_ID)"));
    q->setParam(QStringLiteral("OBJ_ID"), AObj->Id());
    q->execQuery();
    q->close();
    // The links of its fields go before the object's row takes the fields with it.
    q->setSQL(QStringLiteral("delete from DEP where FLD_ID in (select FLD_ID from FLD where OBJ_ID = :OBJ_ID and "
                             "FLDTYPE_ID = :FLDTYPE_ID)"));
    q->setParam(QStringLiteral("OBJ_ID"), AObj->Id());
    q->setParam(QStringLiteral("FLDTYPE_ID"), db.FldTypeToCode(ftFK));
    q->execQuery();
    q->close();
    db.DelRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_ID")}, {AObj->Id()});
    // When any dropped field was a notice field, the notice listeners are told.
    bool notice = false;
    for (TFld *f : AObj->FldList)
        notice = notice || f->Notice();
    if (notice && NoticeFldsChanged())
        NoticeFldsChanged()(true);
    // The object's table goes first: it holds the group column whose foreign key points into the
    // hierarchy's table.
    db.DropTable(AObj->Table(), AObj->PKFld->Field());
    if (tree) {
        db.DropTable(tree->Table(), tree->PKFld->Field());
        db.DelRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_ID")}, {tree->Id()});
    }
}

void AfterDeleteObj(TObj *AObj)
{
    TObjList &list = ObjList();
    TObj *tree = nullptr;
    // The parents are copied before ParentList is cleared, and each link is then removed from its
    // parent's child list.
    const std::vector<TDep *> parents(AObj->ParentList.begin(), AObj->ParentList.end());
    AObj->ParentList.Clear();
    for (TDep *d : parents) {
        TObj *parent = d->ParentObj();
        if (parent && parent->Tree() && parent != AObj)
            tree = parent;
        if (parent)
            parent->ChildList.Delete(d);
    }
    // The hierarchy leaves the list before the object that referred to it.
    if (tree)
        list.Delete(tree);
    list.Delete(AObj);
    if (ObjListChanged())
        ObjListChanged()();
}

void DropObj(TObj *AObj)
{
    // The checks run outside the transaction. The in-memory list changes only after DeleteObj has
    // committed, so a failure leaves the catalog in memory whole.
    CheckDeleteObj(AObj);
    TDB &db = DB();
    try {
        InChangeTransaction(db, [&] { DeleteObj(AObj); });
    } catch (...) {
        CatalogRows::RethrowInOwnWords();
    }
    AfterDeleteObj(AObj);
}
