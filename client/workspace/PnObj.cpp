/*
 * Fills a QStandardItemModel with one node per catalog object that is not Meta, storing the
 * object's pointer under ObjRole, and, when ShowChilds is set, one child node per usable child
 * link storing the link under DepRole. When the view's current node changes, FocusChanged reads
 * those pointers back into FObj and FDep and calls OnChange. NodeOf walks the same two levels to
 * find the node of a given object or link.
 */
#include "client/workspace/PnObj.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"

#include <QStandardItemModel>

namespace {

// Objects and links sit under different roles, so which role holds a pointer tells a node's kind:
// an object node has nothing under DepRole, and a link node has nothing under ObjRole.
constexpr int ObjRole = Qt::UserRole + 1;
constexpr int DepRole = Qt::UserRole + 2;

template <class T>
T *nodeData(const QModelIndex &AIndex, int ARole)
{
    // An invalid index, or a node that has nothing under this role, yields a zero quintptr and so
    // a null pointer.
    return AIndex.isValid() ? reinterpret_cast<T *>(AIndex.data(ARole).value<quintptr>()) : nullptr;
}

} // namespace

TPnObj::TPnObj(QWidget *AParent) : TSPanel(AParent)
{
    FWinTitle = TWinTitle::CreateAll(this, QString());
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new QStandardItemModel(this);
    Fvt->setModel(FModel);
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) { FocusChanged(ACurrent); });
}

TPnObj::~TPnObj()
{
    // Cut off currentChanged so that selection changes during teardown do not call FocusChanged on
    // a panel that is being destroyed.
    Fvt->selectionModel()->disconnect(this);
}

void TPnObj::Init()
{
    {
        // Clearing the model moves the current index. The blocker keeps FocusChanged and OnChange
        // from firing during the reset, which is why FObj and FDep are reset by hand below.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FObj = nullptr;
    FDep = nullptr;
    Fvt->setUpdatesEnabled(false);
    for (TObj *obj : ObjList()) {
        if (obj->Meta())
            continue;
        auto *node = new QStandardItem(obj->Name());
        node->setData(QVariant::fromValue(quintptr(obj)), ObjRole);
        node->setEditable(false);
        FModel->appendRow(node);
        // Without ShowChilds the tree has one flat level of objects.
        if (!ShowChilds)
            continue;
        for (TDep *dep : obj->ChildList) {
            const TFld *childFld = dep->ChildFld();
            // A link is listed only if its child field exists and belongs to an object that is not
            // Meta. This is the same exclusion the top level applies.
            if (!childFld || !childFld->Obj() || childFld->Obj()->Meta())
                continue;
            auto *child = new QStandardItem(dep->SmartName());
            child->setData(QVariant::fromValue(quintptr(dep)), DepRole);
            child->setEditable(false);
            node->appendRow(child);
        }
    }
    Fvt->setUpdatesEnabled(true);
    FWinTitle->SetCaption(ObjList().GetObjByTable(QStringLiteral("OBJ"))->Name2());
}

TSObj *TPnObj::ObjOrDep() const
{
    if (FObj)
        return FObj;
    return FDep;
}

void TPnObj::FocusChanged(const QModelIndex &AIndex)
{
    FObj = nodeData<TObj>(AIndex, ObjRole);
    // An object node wins, and the link role is read only for non-object nodes. At most one of
    // FObj and FDep is set, and both are null for an invalid index.
    FDep = FObj ? nullptr : nodeData<TDep>(AIndex, DepRole);
    if (OnChange)
        OnChange();
}

QModelIndex TPnObj::NodeOf(const TSObj *AItem) const
{
    // The tree has exactly two levels, so this scan covers every node. A null AItem matches
    // nothing and yields an invalid index.
    for (int i = 0; i < FModel->rowCount(); ++i) {
        const QModelIndex obj = FModel->index(i, 0);
        // Both sides are compared as TSObj pointers, so one argument can look for either an object
        // or a link.
        if (AItem && static_cast<const TSObj *>(nodeData<TObj>(obj, ObjRole)) == AItem)
            return obj;
        for (int j = 0; j < FModel->rowCount(obj); ++j) {
            const QModelIndex dep = FModel->index(j, 0, obj);
            if (AItem && static_cast<const TSObj *>(nodeData<TDep>(dep, DepRole)) == AItem)
                return dep;
        }
    }
    return {};
}
