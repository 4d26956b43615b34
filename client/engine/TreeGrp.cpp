/*
 * Keeps an object's group hierarchy, stored as a nested set in its Lft and Rgt columns, as a tree
 * of TTreeGrpItem and writes each change back. Load reads every row in Lft order, hangs each under
 * the parent NestedSetParent finds, and sorts siblings by caption. Add, Move and Delete change the
 * tree inside one change transaction: lockStored writes every row to claim them and compares their
 * count with the tree, then renumberAndStore renumbers the whole tree and updates each row's
 * bounds, raising when a row no longer matches. Update writes only the caption.
 */
#include "client/engine/TreeGrp.h"

#include "client/catalog/Fld.h"
#include "client/catalog/NestedSet.h"
#include "client/catalog/Obj.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/core/SqlIdent.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <QCollator>

#include <algorithm>

// ---- TTreeGrpItem ----

TTreeGrpItem::TTreeGrpItem(TObj *AObj, TFld *APK, TFld *ALft, TFld *ARgt, TFld *AName)
    : m_obj(AObj), m_pk(APK), m_lft(ALft), m_rgt(ARgt), m_name(AName)
{
    // The item holds every field of the object so whole rows can be copied in and out.
    AddAllFld(*AObj);
}

TTreeGrpItem::~TTreeGrpItem()
{
    // Children are owned through raw pointers; one removed from a list must be deleted or
    // re-attached by hand, as Delete and Move do.
    for (TTreeGrpItem *c : m_children)
        delete c;
}

Variant TTreeGrpItem::Id() const { return Get(m_pk->Field()); }
qint64 TTreeGrpItem::Lft() const { return IntOf(m_lft->Field()); }
void TTreeGrpItem::SetLft(qint64 v) { Set(m_lft->Field(), v); }
qint64 TTreeGrpItem::Rgt() const { return IntOf(m_rgt->Field()); }
void TTreeGrpItem::SetRgt(qint64 v) { Set(m_rgt->Field(), v); }
QString TTreeGrpItem::Capt() const { return StrOf(m_name->Field()); }
void TTreeGrpItem::SetCapt(const QString &ACapt) { Set(m_name->Field(), ACapt); }

// ---- TTreeGrp ----

namespace {

void sortByCaption(TTreeGrpItem *item, const QCollator &collator)
{
    std::vector<TTreeGrpItem *> &list = item->TreeItemList();
    // Stable, so that equal captions keep their stored order.
    std::stable_sort(list.begin(), list.end(), [&](TTreeGrpItem *a, TTreeGrpItem *b) {
        return collator.compare(a->Capt(), b->Capt()) < 0;
    });
    for (TTreeGrpItem *c : list)
        sortByCaption(c, collator);
}

int countItems(const TTreeGrpItem *item)
{
    // The item plus all its descendants; for the root, the number of rows the tree knows.
    int n = 1;
    for (const TTreeGrpItem *c : item->Children())
        n += countItems(c);
    return n;
}

void preOrder(TTreeGrpItem *item, std::vector<TTreeGrpItem *> &out)
{
    // Parents come before their children.
    out.push_back(item);
    for (TTreeGrpItem *c : item->Children())
        preOrder(c, out);
}

} // namespace

TTreeGrp::TTreeGrp() = default;
TTreeGrp::~TTreeGrp() = default;

void TTreeGrp::Load(TObj *AObj)
{
    m_root.reset();
    m_obj = AObj;
    m_pk = AObj->PKFld;
    if (!m_pk)
        RaiseErrFmt(QStringLiteral("TObj.GetGenId: У объекта \"%s\" нет ключевого поля."), {AObj->Name()});
    m_lft = AObj->GetFldBySId(QStringLiteral("Lft"));
    m_rgt = AObj->GetFldBySId(QStringLiteral("Rgt"));
    m_name = AObj->GetFldBySId(QStringLiteral("Name"));

    auto q = DB().CreateIBSQLS();
    // Table and field names cannot be bound as parameters, so they pass through SqlIdent::Check.
    q->setSQL(QStringList{QStringLiteral("select *"), QStringLiteral("from ") + SqlIdent::Check(AObj->Table()),
                          QStringLiteral("order by ") + SqlIdent::Check(m_lft->Field())}
                  .join(QStringLiteral("\r\n")));
    for (q->execQuery(); !q->eof(); q->next()) {
        auto item = std::make_unique<TTreeGrpItem>(AObj, m_pk, m_lft, m_rgt, m_name);
        item->CopyDataFrom(*q);
        // The first row by Lft becomes the root.
        if (!m_root) {
            m_root = std::move(item);
            continue;
        }
        TTreeGrpItem *parent = NestedSetParent(m_root.get(), item->Lft());
        if (!parent)
            RaiseErrFmt(QStringLiteral("Обнаружено нарушение структуры иерархии для объекта \"%s\"."), {AObj->Name()});
        item->Parent = parent;
        // From here the parent's list owns the item.
        parent->TreeItemList().push_back(item.release());
    }
    if (m_root) {
        QCollator collator;
        // Siblings are ordered by caption, ignoring case.
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        sortByCaption(m_root.get(), collator);
    }
}

std::unique_ptr<TTreeGrpItem> TTreeGrp::CreateTreeItem() const
{
    // The fields an item needs are known only after Load.
    if (!m_obj)
        RaiseErr(QStringLiteral("TTreeGrp: Дерево не загружено."));
    return std::make_unique<TTreeGrpItem>(m_obj, m_pk, m_lft, m_rgt, m_name);
}

template<typename F>
void TTreeGrp::inTransaction(F &&f)
{
    InChangeTransaction(DB(), std::forward<F>(f));
}

[[noreturn]] void TTreeGrp::changedElsewhere() const
{
    RaiseErrFmt(QStringLiteral("Дерево групп объекта \"%s\" изменено другим пользователем. Обновите его и повторите "
                               "действие."),
                {m_obj->Name()});
}

void TTreeGrp::lockStored(qint64 AExpected)
{
    // Lock every stored group first: a second client changing the same hierarchy gets a conflict here, before
    // anything is written; then make sure the stored groups are the ones this tree knows.
    const QString lft = SqlIdent::Check(m_lft->Field());
    auto lock = DB().CreateIBSQLC();
    // Setting Lft to itself changes nothing but writes each row, so a second client writing the
    // same rows conflicts; any failure here is reported as the tree being busy.
    lock->setSQL(Format(QStringLiteral("update %s set %s = %s"), {SqlIdent::Check(m_obj->Table()), lft, lft}));
    try {
        lock->execQuery();
    } catch (...) {
        RaiseErrFmt(QStringLiteral("Дерево групп объекта \"%s\" сейчас изменяет другой пользователь. Повторите "
                                   "действие позже."),
                    {m_obj->Name()});
    }
    // Example: a tree of 5 stored items; Add has already attached the new one, so countItems gives
    // 6 and it passes 5. A count of 6 rows means another client added one.
    if (lock->rowsAffected() != AExpected)
        changedElsewhere();
}

void TTreeGrp::renumberAndStore(TTreeGrpItem *skip)
{
    const QString table = SqlIdent::Check(m_obj->Table());
    const QString lft = SqlIdent::Check(m_lft->Field()), rgt = SqlIdent::Check(m_rgt->Field()),
                  key = SqlIdent::Check(m_pk->Field());
    qint64 counter = 0;
    NestedSetRenumber(m_root.get(), counter);

    auto upd = DB().CreateIBSQLC();
    upd->setSQL(QStringList{Format(QStringLiteral("update %s set"), {table}),
                            Format(QStringLiteral("%s = :%s,"), {lft, lft}), Format(QStringLiteral("%s = :%s"), {rgt, rgt}),
                            QStringLiteral("where"), Format(QStringLiteral("%s = :%s"), {key, key})}
                    .join(QStringLiteral("\r\n")));
    std::vector<TTreeGrpItem *> all;
    preOrder(m_root.get(), all);
    for (TTreeGrpItem *item : all) {
        // The new item has no row yet; Add inserts it afterwards with its new bounds.
        if (item == skip)
            continue;
        upd->setParam(lft, item->Lft());
        upd->setParam(rgt, item->Rgt());
        upd->setParam(key, item->Id());
        upd->execQuery();
        // A row that is gone was deleted by another client.
        if (upd->rowsAffected() != 1)
            changedElsewhere();
    }
}

TTreeGrpItem *TTreeGrp::Add(TTreeGrpItem *AParentTreeItem, std::unique_ptr<TTreeGrpItem> ANewTreeItem)
{
    TTreeGrpItem *item = ANewTreeItem.release();
    item->Parent = AParentTreeItem;
    // Attached before the transaction so renumbering gives the new item its bounds.
    AParentTreeItem->TreeItemList().push_back(item);
    inTransaction([&] {
        lockStored(countItems(m_root.get()) - 1);
        renumberAndStore(item);
        // The new row through a record of the hierarchy object: its defaults, then the item's values (a new key).
        TRec rec;
        rec.SetObj(m_obj);
        rec.SetDefaultValues();
        rec.CopyDataFrom(*item);
        // A Null key makes Post give a new one; CopyDataTo then brings the stored values, key
        // included, back into the item.
        rec.RecItemByFld(m_pk)->SetValue(Variant::null());
        rec.Post();
        rec.CopyDataTo(*item, true);
    });
    return item;
}

void TTreeGrp::Update(TTreeGrpItem *ATreeItem)
{
    inTransaction([&] {
        const QString name = SqlIdent::Check(m_name->Field()), key = SqlIdent::Check(m_pk->Field());
        auto q = DB().CreateIBSQLC();
        q->setSQL(QStringList{Format(QStringLiteral("update %s"), {SqlIdent::Check(m_obj->Table())}),
                              Format(QStringLiteral("set %s = :%s"), {name, name}),
                              Format(QStringLiteral("where %s = :%s"), {key, key})}
                      .join(QStringLiteral("\r\n")));
        // The caption is converted to the name field's type.
        q->setParam(name, DB().StrToVarByFldType(ATreeItem->Capt(), m_name->FldType()));
        q->setParam(key, ATreeItem->Id());
        q->execQuery();
    });
}

void TTreeGrp::Move(TTreeGrpItem *ATreeItem, TTreeGrpItem *ANewParent)
{
    if (!ATreeItem->Parent)
        RaiseErr(QStringLiteral("Корневую группу переместить нельзя."));
    // Walking up from the new parent catches a move into the group itself or any subgroup, which
    // would cut that subtree off from the root.
    for (const TTreeGrpItem *p = ANewParent; p; p = p->Parent)
        if (p == ATreeItem)
            RaiseErrFmt(QStringLiteral("Группу \"%s\" нельзя переместить в саму себя или в ее подгруппу."),
                        {ATreeItem->Capt()});
    // Same parent: nothing to store, so no transaction.
    if (ATreeItem->Parent == ANewParent)
        return;
    inTransaction([&] {
        // The full count: no item is new here.
        lockStored(countItems(m_root.get()));
        std::vector<TTreeGrpItem *> &siblings = ATreeItem->Parent->TreeItemList();
        // The item is unlinked, not deleted; the new parent's list takes it over as its last
        // child.
        siblings.erase(std::find(siblings.begin(), siblings.end(), ATreeItem));
        ATreeItem->Parent = ANewParent;
        ANewParent->TreeItemList().push_back(ATreeItem);
        renumberAndStore(nullptr);
    });
}

void TTreeGrp::Delete(TTreeGrpItem *ATreeItem)
{
    if (!ATreeItem->Parent)
        RaiseErr(QStringLiteral("Корневую группу удалить нельзя."));
    inTransaction([&] {
        lockStored(countItems(m_root.get()));
        // Runs inside the transaction, after the lock and before the rows go, so its writes commit
        // or roll back with the delete.
        if (OnBeforeDelete)
            OnBeforeDelete(ATreeItem);
        const QString lft = SqlIdent::Check(m_lft->Field()), rgt = SqlIdent::Check(m_rgt->Field());
        auto q = DB().CreateIBSQLC();
        // One range takes the group with all its subgroups. Example: Lft 4, Rgt 9 covers (4,9),
        // (5,6) and (7,8), three rows, which must equal countItems of the item.
        q->setSQL(QStringList{Format(QStringLiteral("delete from %s"), {SqlIdent::Check(m_obj->Table())}),
                              Format(QStringLiteral("where %s >= :%s"), {lft, lft}),
                              Format(QStringLiteral("and %s <= :%s"), {rgt, rgt})}
                      .join(QStringLiteral("\r\n")));
        q->setParam(lft, ATreeItem->Lft());
        q->setParam(rgt, ATreeItem->Rgt());
        q->execQuery();
        const qint64 deleted = q->rowsAffected();
        if (deleted != countItems(ATreeItem))
            changedElsewhere();
        std::vector<TTreeGrpItem *> &siblings = ATreeItem->Parent->TreeItemList();
        siblings.erase(std::find(siblings.begin(), siblings.end(), ATreeItem));
        // The destructor frees the whole subtree; renumbering then closes the gap left in the
        // bounds.
        delete ATreeItem;
        renumberAndStore(nullptr);
    });
}
