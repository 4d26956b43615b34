#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class QMimeData;
class QStandardItem;
class QStandardItemModel;
class TMyToolBar;
class TObj;
class TTreeGrp;
class TTreeGrpItem;
class TVT;

// The tree of groups of a hierarchy object beside a grid, with its own tool bar to add, rename and delete groups.
// Rows dragged from the grid can be dropped onto a group (OnDragOver decides, OnDragDrop moves them). UI thread only.
class TPnTreeGrp : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnTreeGrp(QWidget *AParent);
    ~TPnTreeGrp() override;

    // Loads the group tree of that hierarchy object, expands the root and focuses it (without OnChange).
    void Init(TObj *AObj);
    // Focuses and selects the group with that id; false when not found or Null.
    bool SetFocusRecId(const Variant &AGrpId);
    // The id of the focused group; Null when none.
    Variant RecId() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool AOn);

    void AddGrp();
    void EditGrp();
    void DeleteGrp();
    void Reload();

    TVT *vt() const { return m_vt; }
    TMyToolBar *MyToolBar() const { return m_toolBar; }
    TTreeGrp *Tree() const { return m_tree.get(); }
    TObj *Obj() const { return FObj; }

    std::function<void()> OnChange;
    // Whether a drop of that data from that source widget (null when the drag began in no widget) is accepted.
    std::function<bool(QObject *ASource, const QMimeData *AData)> OnDragOver;
    std::function<void(const Variant &AFocusedGrpId, const Variant &ADropGrpId)> OnDragDrop;
    std::function<void(TTreeGrpItem *)> OnBeforeDelete;
    // How many rows lose their group when that group (with its subgroups) is deleted; the delete question says so.
    std::function<qint64(TTreeGrpItem *)> OnCountRows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Rebuilds the view from the tree and focuses the group with AFocusId, else the root (without OnChange).
    void Fill(const Variant &AFocusId = Variant::null());
    void AddItems(QStandardItem *AParent, TTreeGrpItem *AItem);
    TTreeGrpItem *FocusedItem() const;
    QStandardItem *FindItem(QStandardItem *AFrom, const Variant &AId) const;
    void FocusItem(QStandardItem *AItem);

    TVT *m_vt = nullptr;
    QStandardItemModel *m_model = nullptr;
    TMyToolBar *m_toolBar = nullptr;
    std::unique_ptr<TTreeGrp> m_tree;
    TObj *FObj = nullptr;
    bool m_readOnly = false;
};
