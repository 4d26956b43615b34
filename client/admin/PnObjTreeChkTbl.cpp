#include "client/admin/PnObjTreeChkTbl.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/DB.h"
#include "client/engine/Tbl.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeView>

#include <algorithm>

TPnObjTreeChkTbl::TPnObjTreeChkTbl(QWidget *AOwner) : TPnObjTreeChkTbl(AOwner, new TPnTbl(nullptr, beTop)) {}

// The preview is made first: the field tree edits the preview's own column tree.
TPnObjTreeChkTbl::TPnObjTreeChkTbl(QWidget *AOwner, TPnTbl *APreview)
    : TPnObjTreeChk(AOwner, &APreview->Tbl()->TblTree), PnTbl(APreview)
{
    MyToolBar()->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { SaveTbl(); });
    TWinTitle::CreateAll(this, ObjList().GetObjByTable(QStringLiteral("TBLIT"))->Name2());
    PnTbl->setParent(this);
    PnTbl->UseUserColumns = false;
    PnTbl->SetTitle(QStringLiteral("Порядок, ширина и сортировка"));
    PnTbl->MyToolBar()->setVisible(false);
    PnTbl->resize(PnTbl->width(), 100);
    ::SetAlign(PnTbl, TAlign::alBottom);
    PnTbl->show();
    // A sort set by a click on the preview's header shows in the tree.
    PnTbl->OnSortColumn = [this](TTblIt *) { vt()->viewport()->update(); };
    SplitterCreate(this, TAlign::alBottom, 0);
    UpdateButtons();
}

void TPnObjTreeChkTbl::SetTblId(const Variant &AValue)
{
    // The preview lets go of the columns before the tree empties, then loads the view into the shared tree, and
    // the field tree takes its check marks from it.
    PnTbl->Close();
    PnTbl->ClearColumns();
    TPnObjTreeChk::SetTblId(Variant::null());
    SetShowChecks(!AValue.isEmpty());
    if (!AValue.isEmpty()) {
        PnTbl->InitById(AValue.toInt());
        PnTbl->MyToolBar()->setVisible(false);
        PnTbl->SortColumns();
        {
            QScopedValueRollback<bool> binding(FBinding, true);
            SetChecks();
        }
        ReopenPreview();
    }
    UpdateButtons();
}

void TPnObjTreeChkTbl::ReopenPreview()
{
    if (TblId().isEmpty())
        return;
    // A view of a link's child rows shows its columns over no parent row.
    if (PnTbl->Tbl()->Dep())
        PnTbl->SetParentId(qint64(0));
    if (PnTbl->IsOpen())
        PnTbl->Reopen();
    else
        PnTbl->Open();
}

void TPnObjTreeChkTbl::SetStartWidth(TTblIt *AItem)
{
    const int typeWidth = AItem->Fld() ? DB().FldTypeToColWidth(AItem->Fld()->FldType()) : 0;
    const int textWidth = PnTbl->Grid()->header()->fontMetrics().horizontalAdvance(AItem->Capt()) + 15;
    AItem->SetWidth(std::max(typeWidth, textWidth));
}

void TPnObjTreeChkTbl::ItemChecked(TTblIt *AItem, bool AChecked)
{
    if (FBinding || Loading() || !AItem || TblId().isEmpty())
        return;
    if (!AChecked) {
        PnTbl->DelColumn(AItem);
        return;
    }
    SetStartWidth(AItem);
    // The new column comes last in the preview.
    PnTbl->AddColumn(AItem);
    ReopenPreview();
}

void TPnObjTreeChkTbl::ItemRenamed(TTblIt *AItem)
{
    if (!AItem)
        return;
    SetStartWidth(AItem);
    PnTbl->RenameColumn(AItem);
}

void TPnObjTreeChkTbl::SortChanged(const QModelIndex &ASortNode)
{
    PnTbl->SetSort(NodeItem(ASortNode));
    ReopenPreview();
}

void TPnObjTreeChkTbl::UpdateButtons()
{
    TPnObjTreeChk::UpdateButtons();
    if (TMyToolBtn *b = MyToolBar()->GetByBtnType(TBtnType::btSave))
        b->setEnabled(!TblId().isEmpty());
}

void TPnObjTreeChkTbl::SaveTbl()
{
    const Variant id = TblId();
    if (id.isEmpty())
        return;
    PnTbl->SetTblItInfo();
    TDB &db = DB();
    db.StartTransaction();
    try {
        Save();
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    SetTblId(id);
}
