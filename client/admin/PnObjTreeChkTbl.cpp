#include "client/admin/PnObjTreeChkTbl.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Tbl.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"

TPnObjTreeChkTbl::TPnObjTreeChkTbl(QWidget *AOwner) : TPnObjTreeChk(AOwner)
{
    MyToolBar()->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { SaveTbl(); });
    TWinTitle::CreateAll(this, ObjList().GetObjByTable(QStringLiteral("TBLIT"))->Name2());
    PnTbl = new TPnTbl(this, beTop);
    PnTbl->UseUserColumns = false;
    PnTbl->SetTitle(QStringLiteral("Порядок, ширина и сортировка"));
    PnTbl->MyToolBar()->setVisible(false);
    PnTbl->resize(PnTbl->width(), 100);
    ::SetAlign(PnTbl, TAlign::alBottom);
    SplitterCreate(this, TAlign::alBottom, 0);
    UpdateButtons();
}

void TPnObjTreeChkTbl::SetTblId(const Variant &AValue)
{
    TPnObjTreeChk::SetTblId(AValue);
    SetShowChecks(!AValue.isEmpty());
    OpenPreview();
    UpdateButtons();
}

void TPnObjTreeChkTbl::OpenPreview()
{
    if (!PnTbl)
        return;
    PnTbl->Close();
    const Variant id = TblId();
    if (id.isEmpty())
        return;
    PnTbl->InitById(id.toInt());
    PnTbl->MyToolBar()->setVisible(false);
    PnTbl->SortColumns();
    // A view of a link's child rows shows its columns over no parent row.
    if (PnTbl->Tbl()->Dep())
        PnTbl->SetParentId(qint64(0));
    PnTbl->Open();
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
    TDB &db = DB();
    db.StartTransaction();
    try {
        Save();
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    TPnObjTreeChk::SetTblId(id);
    OpenPreview();
}
