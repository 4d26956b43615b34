#pragma once

#include "client/catalog/SObj.h"

#include <functional>
#include <memory>
#include <vector>

class FbStatement;
class TFld;
class TObj;

// One group of a hierarchy object: a row of its table (every column as a pair). Owns its subgroups.
class TTreeGrpItem : public TSObj
{
public:
    TTreeGrpItem(TObj *AObj, TFld *APK, TFld *ALft, TFld *ARgt, TFld *AName);
    ~TTreeGrpItem() override;

    Variant Id() const;
    qint64 Lft() const;
    void SetLft(qint64 v);
    qint64 Rgt() const;
    void SetRgt(qint64 v);
    QString Capt() const;
    void SetCapt(const QString &ACapt);

    TObj *Obj() const { return m_obj; }
    TTreeGrpItem *Parent = nullptr;
    const std::vector<TTreeGrpItem *> &Children() const { return m_children; }
    std::vector<TTreeGrpItem *> &TreeItemList() { return m_children; }

private:
    friend class TTreeGrp;
    TObj *m_obj;
    TFld *m_pk, *m_lft, *m_rgt, *m_name;
    std::vector<TTreeGrpItem *> m_children;
};

// The group tree of a hierarchy object, kept in step with its stored nested set: every change renumbers the whole
// tree depth first from 1 and stores the numbers in the same transaction. Children are shown sorted by caption
// after loading; new groups are appended after their siblings. Two clients changing one hierarchy: the second
// change fails with a lock conflict and rolls back, leaving the stored tree valid. UI thread only.
class TTreeGrp
{
public:
    TTreeGrp();
    ~TTreeGrp();

    // (Re)loads the tree of the hierarchy object; the object must have fields with SId "Lft", "Rgt" and "Name".
    // A stored set that is not a tree raises "Обнаружено нарушение структуры иерархии для объекта \"%s\".".
    void Load(TObj *AObj);
    TObj *Obj() const { return m_obj; }
    TTreeGrpItem *RootTreeItem() const { return m_root.get(); }

    // A new item for the loaded object, not yet in the tree.
    std::unique_ptr<TTreeGrpItem> CreateTreeItem() const;
    // Appends the item under the parent and stores it (the item gets its key) with the new numbering.
    TTreeGrpItem *Add(TTreeGrpItem *AParentTreeItem, std::unique_ptr<TTreeGrpItem> ANewTreeItem);
    // Stores the item's caption.
    void Update(TTreeGrpItem *ATreeItem);
    // Moves the item with its subtree under another group (after that group's children) and stores the new
    // numbering. The root cannot be moved, nor a group into itself or its own subgroups.
    void Move(TTreeGrpItem *ATreeItem, TTreeGrpItem *ANewParent);
    // Deletes the item with its subtree; OnBeforeDelete runs first, inside the transaction. The root cannot be
    // deleted.
    void Delete(TTreeGrpItem *ATreeItem);
    std::function<void(TTreeGrpItem *)> OnBeforeDelete;

private:
    // Locks every stored row (a concurrent change conflicts here) and checks that AExpected rows are stored.
    void lockStored(qint64 AExpected);
    // Renumbers the tree and stores the numbers of every item but `skip`.
    void renumberAndStore(TTreeGrpItem *skip);
    [[noreturn]] void changedElsewhere() const;
    template<typename F>
    void inTransaction(F &&f);

    TObj *m_obj = nullptr;
    TFld *m_pk = nullptr, *m_lft = nullptr, *m_rgt = nullptr, *m_name = nullptr;
    std::unique_ptr<TTreeGrpItem> m_root;
};
