/*
 * A table panel, optionally paired with a tree of groups on its left. After the table is
 * initialised, SetupTree adds the tree when the table's object has a tree link: choosing a group
 * swaps a one-item filter on the link field into the table and presets that field for new rows,
 * dropping rows onto a group changes their group, and deleting a group first releases its rows. A
 * group's subtree is found through the group table's Lft and Rgt bounds, a child's range lying
 * inside its parent's. NoOpen keeps a tree change from opening the table while the panel opens it
 * itself.
 */
#include "client/workspace/PnGrpTbl.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldValue.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/TreeGrp.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTreeGrp.h"
#include "client/workspace/VT.h"
#include "foundation/firebird/FbStatement.h"

#include <QTreeView>

TPnGrpTbl::TPnGrpTbl(QWidget *AParent, const TPnTblFactory &APnTblFactory) : TSPanel(AParent)
{
    // Without a factory the table is a TPnTbl with a top bevel.
    m_pnTbl = APnTblFactory ? APnTblFactory(this) : new TPnTbl(this, beTop);
    ::SetAlign(m_pnTbl, TAlign::alClient);
    // A double click edits the row unless the owner handles it.
    m_pnTbl->OnDblClick = [this] {
        if (OnTblDblClick)
            OnTblDblClick();
        else
            m_pnTbl->Edit();
    };
}

TPnGrpTbl::~TPnGrpTbl()
{
    // The tree is a child widget freed after this body; clearing OnChange keeps it from calling
    // TreeChange on this panel meanwhile.
    if (m_pnTreeGrp)
        m_pnTreeGrp->OnChange = nullptr;
}

void TPnGrpTbl::InitById(qint64 AId)
{
    m_pnTbl->InitById(AId);
    // The tree is set up after the table is initialised, because it depends on the table's object.
    SetupTree();
}

void TPnGrpTbl::InitBySId(TObj *AObj, TDep *ADep, const QString &ATblSId)
{
    m_pnTbl->InitBySId(AObj, ADep, ATblSId);
    SetupTree();
}

void TPnGrpTbl::InitByUser(TObj *AObj, TDep *ADep, const Variant &AUserId)
{
    m_pnTbl->InitByUser(AObj, ADep, AUserId);
    SetupTree();
}

Variant TPnGrpTbl::RecId() const
{
    return m_pnTbl->RecId();
}

void TPnGrpTbl::SetupTree()
{
    TObj *obj = m_pnTbl->Obj();
    // Without a tree or a tree link the panel stays a plain table.
    if (!obj->HasTree())
        return;
    TDep *treeLink = obj->GetObjTreeLink();
    if (!treeLink)
        return;
    m_pnTreeGrp = new TPnTreeGrp(this);
    // The fixed width sets the starting 200 pixels; minimum and maximum are then freed so the
    // splitter can resize it.
    m_pnTreeGrp->setFixedWidth(200);
    m_pnTreeGrp->setMinimumWidth(0);
    m_pnTreeGrp->setMaximumWidth(QWIDGETSIZE_MAX);
    m_pnTreeGrp->resize(200, m_pnTreeGrp->height());
    ::SetAlign(m_pnTreeGrp, TAlign::alLeft);
    SplitterCreate(this, TAlign::alLeft, 201);

    m_fltr = std::make_unique<TFltr>();
    // One item: the link field equals a constant, whose value TreeChange sets to the chosen group.
    m_fltrIt = m_fltr->AddChild(nullptr, Variant::null(), treeLink->ChildFld(), nullptr, false, fitEqual, fitvConst,
                                Variant::null(), fifNone, nullptr, Variant::null());
    m_pnTbl->SetDragFrom(true);
    // New rows get the chosen group in the link field.
    m_grpDefaultValue = m_pnTbl->DefaultValues().Add(treeLink->ChildFld(), Variant::null());
    m_pnTreeGrp->SetReadOnly(!(obj->Meta() || (obj->UOA && obj->UOA->Tree())));
    m_pnTreeGrp->Init(treeLink->ParentObj());

    m_pnTreeGrp->OnChange = [this] {
        try {
            TreeChange();
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    };
    // Accepts drags from this table's grid or data its model marks as its own.
    m_pnTreeGrp->OnDragOver = [this](QObject *ASource, const QMimeData *AData) {
        return ASource == m_pnTbl->Grid() || m_pnTbl->Model()->IsFrom(AData);
    };
    m_pnTreeGrp->OnDragDrop = [this](const Variant &AFocused, const Variant &ADrop) {
        // Dropping onto the group the rows are already in does nothing.
        if (!(AFocused == ADrop))
            m_pnTbl->ChangeGrpId(ADrop);
    };
    m_pnTreeGrp->OnBeforeDelete = [this](TTreeGrpItem *AItem) { ReleaseRows(AItem); };
    m_pnTreeGrp->OnCountRows = [this](TTreeGrpItem *AItem) { return CountRows(AItem); };
    // The tree starts on the root: the grid shows its rows from the first open.
    NoOpen = true;
    TreeChange();
    NoOpen = false;
}

void TPnGrpTbl::TreeChange()
{
    // The table is closed before its filters change and reopened at the end.
    m_pnTbl->Close();
    const Variant grp = m_pnTreeGrp->RecId();
    m_pnTbl->RemoveExtraFltr(m_fltr.get());
    // A group shows its own rows; the root, which stands for the whole hierarchy, shows every row, so that rows
    // without a group (released by a deleted group) are found there.
    const TTreeGrpItem *root = m_pnTreeGrp->Tree()->RootTreeItem();
    // No group chosen, or the root chosen, leaves the table unfiltered.
    if (!grp.isNull() && !(root && root->Id() == grp)) {
        m_pnTbl->AddExtraFltr(m_fltr.get());
        m_fltrIt->SetValue(grp);
    }
    // The default follows the choice, the root included.
    m_grpDefaultValue->Value = grp;
    if (!NoOpen)
        m_pnTbl->Open();
}

qint64 TPnGrpTbl::CountRows(TTreeGrpItem *AItem)
{
    TObj *obj = m_pnTbl->Obj();
    TDep *treeLink = obj->GetObjTreeLink();
    TObj *grpObj = treeLink->ParentObj();
    auto q = DB().CreateIBSQLS();
    // Counts the rows whose group lies inside the item's bounds: for Lft 2 and Rgt 7, groups with
    // Lft ≥ 2 and Rgt ≤ 7, that is the group and all groups below it.
    q->setSQL(QStringList{
        QStringLiteral("select count(*)"),
        QStringLiteral("from %1 T0").arg(obj->Table()),
        QStringLiteral("where T0.%1 in (").arg(treeLink->ChildFld()->Field()),
        QStringLiteral("  select T1.%1").arg(grpObj->PKFld->Field()),
        QStringLiteral("  from %1 T1").arg(grpObj->Table()),
        QStringLiteral("  where T1.%1 >= :LFT and T1.%2 <= :RGT)")
            .arg(grpObj->GetFldBySId(QStringLiteral("Lft"))->Field(),
                 grpObj->GetFldBySId(QStringLiteral("Rgt"))->Field())}
                  .join(QStringLiteral("\r\n")));
    q->setParam(QStringLiteral("LFT"), AItem->Lft());
    q->setParam(QStringLiteral("RGT"), AItem->Rgt());
    q->execQuery();
    // No result row counts as 0.
    const qint64 count = q->eof() ? 0 : q->field(0).toInt();
    q->close();
    return count;
}

void TPnGrpTbl::ReleaseRows(TTreeGrpItem *AItem)
{
    TObj *obj = m_pnTbl->Obj();
    TDep *treeLink = obj->GetObjTreeLink();
    TObj *grpObj = treeLink->ParentObj();
    // Sets the group of every row in the item's subtree to Null (ROOT is bound to Null below), so
    // those rows show under the root.
    const QString sql = QStringList{
        QStringLiteral("update %1 T0").arg(obj->Table()),
        QStringLiteral("set T0.%1 = :ROOT").arg(treeLink->ChildFld()->Field()),
        QStringLiteral("where T0.%1 in (").arg(treeLink->ChildFld()->Field()),
        QStringLiteral("  select T1.%1").arg(grpObj->PKFld->Field()),
        QStringLiteral("  from %1 T1").arg(grpObj->Table()),
        QStringLiteral("  where T1.%1 >= :LFT and T1.%2 <= :RGT)")
            .arg(grpObj->GetFldBySId(QStringLiteral("Lft"))->Field(),
                 grpObj->GetFldBySId(QStringLiteral("Rgt"))->Field())}
                            .join(QStringLiteral("\r\n"));
    auto q = DB().CreateIBSQLC();
    q->setSQL(sql);
    q->setParam(QStringLiteral("ROOT"), Variant::null());
    q->setParam(QStringLiteral("LFT"), AItem->Lft());
    q->setParam(QStringLiteral("RGT"), AItem->Rgt());
    q->execQuery();
}

void TPnGrpTbl::Open(const Variant &ASelectedId)
{
    TObj *obj = m_pnTbl->Obj();
    // Without a selected row or a tree, only the table is reopened.
    if (!ASelectedId.isEmpty() && m_pnTreeGrp) {
        TDep *treeLink = obj->GetObjTreeLink();
        auto q = DB().CreateIBSQLS();
        const QString pk = obj->PKFld->Field();
        q->setSQL(QStringList{QStringLiteral("select %1").arg(treeLink->ChildFld()->Field()),
                              QStringLiteral("from %1").arg(obj->Table()),
                              QStringLiteral("where %1 = :%1").arg(pk)}
                      .join(QStringLiteral("\r\n")));
        // The parameter is named after the key field.
        q->setParam(pk, ASelectedId);
        q->execQuery();
        // A key that matches no row gives Null, which falls back to the root.
        const Variant grp = q->eof() ? Variant::null() : q->field(0);
        q->close();
        // A row without a group is shown under the root.
        const TTreeGrpItem *root = m_pnTreeGrp->Tree()->RootTreeItem();
        const Variant focus = !grp.isEmpty() ? grp : root ? root->Id() : Variant::null();
        if (!focus.isEmpty()) {
            // NoOpen keeps the tree's change from opening the table before the selected row is
            // passed; it is reset on failure too.
            NoOpen = true;
            try {
                m_pnTreeGrp->SetFocusRecId(focus);
            } catch (...) {
                NoOpen = false;
                throw;
            }
            NoOpen = false;
        }
    }
    m_pnTbl->Close();
    // Opens once, positioned on the selected row.
    m_pnTbl->Open(ASelectedId);
}
