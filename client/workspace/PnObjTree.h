#pragma once

#include "client/catalog/FldList.h"
#include "client/workspace/SPanel.h"

#include <QModelIndex>

#include <functional>

class QMimeData;
class QStandardItem;
class QStandardItemModel;
class TFld;
class TObj;
class TVTTreeModel;
class TVT;

// The tree of an object's fields in which every link field opens into the fields of the object it refers to: the
// one place where the column editor, the formula editor, filters, pivot reports and document templates let the
// user pick a field, also one reached through links ("Клиент>Город"). Virtual fields and fields hidden from
// tables are not offered; a link already on the way to a node is not offered again below it, so a link to the
// object itself shows once per level. Levels load lazily: a link node gets its children when its parent is shown
// or expanded, so the tree never reads more than one level beyond what is open.
//
//   TPnObjTree tree(parent);
//   tree.SetObj(orders);
//   tree.OnDblClick = [&] { use(tree.Fld(), tree.Path()); };
//
// Fld and Path follow the focused node; Path holds the link fields from the first level down and does not own
// them. The tree holds references to catalog fields only: the catalog must outlive the panel's object. UI thread
// only.
class TPnObjTree : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnObjTree(QWidget *AParent);
    ~TPnObjTree() override;

    TObj *Obj() const { return FObj; }
    // Shows the fields of AObj (null empties the tree).
    virtual void SetObj(TObj *AObj);
    // Whether AObject is this panel's tree (drop targets accept drags that come from a field tree).
    bool SelfVT(const QObject *AObject) const;
    // Whether dragged data came out of this tree (for drops whose source object is not known).
    bool DragFromHere(const QMimeData *AData) const;

    // The field of the focused node (null when none) and the link fields leading to it.
    TFld *Fld() const { return FFld; }
    const TFldList &Path() const { return FPath; }
    // "Клиент>Город>Название": the names of Path, each followed by ">", then the field's name; empty without field.
    QString PathText() const;

    std::function<void()> OnDblClick;

    // Whether nodes can be dragged out of the tree.
    bool DragMode() const;
    void SetDragMode(bool AOn);

    TVT *vt() const { return Fvt; }
    // The node reached from the top level through the given chain of fields (links first, the field last);
    // invalid when there is none (levels not prepared yet are not loaded by this lookup).
    QModelIndex FindNode(const QList<TFld *> &AChain) const;
    // Focuses and selects the node.
    void FocusNode(const QModelIndex &AIndex);

protected:
    // The node's text; the base shows the field's name.
    virtual QString vtGetText(const QModelIndex &AIndex) const;
    // The focused node changed: Fld and Path follow it.
    virtual void vtFocusChanged(const QModelIndex &AIndex);

    QStandardItemModel *Model() const;
    QStandardItem *ItemOf(const QModelIndex &AIndex) const;
    static TFld *NodeFld(const QStandardItem *AItem);
    static TFld *NodeFld(const QModelIndex &AIndex);
    // Whether the node stands for a link field (no check box, opens into the target's fields).
    static bool IsLink(const QModelIndex &AIndex);
    // Adds the fields of AObj under ANode (the invisible root for the first level).
    void AddFields(QStandardItem *ANode, TObj *AObj);
    // Every link child of ANode that has no children yet gets the fields of its target.
    void PrepareLevel(QStandardItem *ANode);
    // The node's text is shown anew.
    void Repaint(const QModelIndex &AIndex);

    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    TObj *FObj = nullptr;
    TFld *FFld = nullptr;
    TFldList FPath;
};
