/*
 * Lists the summary-trigger rows in which one field plays the given role, in a modal dialog. The
 * constructor builds the close button and the trigger grid. Init picks TRI's link through the
 * role's column and narrows the grid to the field. Execute then shows the dialog and, once it
 * closes, keeps the row count. Callers must run Init before Execute.
 */
#include "client/admin/FmTriList.h"

#include "client/admin/PnTblTri.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/PnBotBtns.h"

namespace {

// Maps each role to the TRI column that holds the field in that role.
QString roleColumn(TTriRole ARole)
{
    switch (ARole) {
    case TTriRole::Dst: return QStringLiteral("DFLD_ID");
    case TTriRole::Src: return QStringLiteral("SFLD_ID");
    case TTriRole::Src2: return QStringLiteral("S2FLD_ID");
    }
    return QString();
}

} // namespace

TFmTriList::TFmTriList(TTriRole AFldTri, TFld *AFld) : TForm(nullptr), Fld(AFld), FldTri(AFldTri)
{
    FormInit(this, true);
    oTri = ObjList().GetObjByTable(QStringLiteral("TRI"));
    setWindowTitle(oTri->Name2());
    PnBotBtns = new TPnBotBtns(this);
    PnBotBtns->AddClose([](QObject *) {});
    PnTblTri = new TPnTblTri(this, beTop);
    PnTblTri->FldTri = FldTri;
    PnTblTri->Fld = Fld;
    ::SetAlign(PnTblTri, TAlign::alClient);
    resize(678, 300);
}

TFmTriList::~TFmTriList() = default;

void TFmTriList::Init()
{
    TFld *link = oTri->GetFldByField(roleColumn(FldTri));
    Dep = oTri->ParentList.GetByFld(link);
    PnTblTri->InitByUser(oTri, Dep, DB().CurrentUserId);
    PnTblTri->SetDisableFltr(true);
    // The grid goes through the link found above, so only triggers whose role column holds this
    // field are shown.
    PnTblTri->SetParentId(Fld->Id());
}

void TFmTriList::Execute(QWidget *AParentPosition)
{
    CenterForm(AParentPosition, this);
    PnTblTri->Open();
    PnTblTri->GotoEnd();
    PnTblTri->SetFocus();
    ShowModal();
    // The count is read after the dialog returns and before the grid closes, so it includes rows
    // added or deleted while the dialog was open.
    Count = PnTblTri->RowCount();
    PnTblTri->SaveUserColumns();
    PnTblTri->Close();
}
