#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class TDep;
class TFldValue;
class TFltr;
class TFltrIt;
class TObj;
class TPnTbl;
class TPnTreeGrp;
class TTreeGrpItem;

// A table panel with the group tree of its object beside it (only for objects with a tree grouping): the grid shows
// the rows of the focused group, or every row while the root is focused (as it is at first; rows without a group
// are found there); rows dragged onto another group move there. UI thread only.
class TPnGrpTbl : public TSPanel
{
    Q_OBJECT
public:
    // The grid is made by APnTblFactory, or is a plain TPnTbl when that is empty.
    using TPnTblFactory = std::function<TPnTbl *(QWidget *AParent)>;
    explicit TPnGrpTbl(QWidget *AParent, const TPnTblFactory &APnTblFactory = TPnTblFactory());
    ~TPnGrpTbl() override;

    void InitById(qint64 AId);
    void InitBySId(TObj *AObj, TDep *ADep, const QString &ATblSId);
    void InitByUser(TObj *AObj, TDep *ADep, const Variant &AUserId);
    void Open(const Variant &ASelectedId);

    TPnTbl *PnTbl() const { return m_pnTbl; }
    TPnTreeGrp *PnTreeGrp() const { return m_pnTreeGrp; }
    Variant RecId() const;
    std::function<void()> OnTblDblClick;

private:
    void SetupTree();
    void TreeChange();
    // Sets the tree link to Null for the rows of the group being deleted and of its subgroups.
    void ReleaseRows(TTreeGrpItem *AItem);
    // The rows of the group and of its subgroups.
    qint64 CountRows(TTreeGrpItem *AItem);

    TPnTbl *m_pnTbl = nullptr;
    TPnTreeGrp *m_pnTreeGrp = nullptr;
    // The group filter: the focused group's own rows (none for the root).
    std::unique_ptr<TFltr> m_fltr;
    TFltrIt *m_fltrIt = nullptr;
    TFldValue *m_grpDefaultValue = nullptr;
    bool NoOpen = false;
};
