/*
 * Builds the configurator window. A grid of catalog objects sits on the left, and tabs on the
 * right hold grids for fields, child links with their views, parent links, cards with a designer,
 * views with a column editor, and detail books with a tab checklist. The focused object drives
 * everything: ObjFocusChanged closes every dependent grid, clears the editors, then reopens each
 * grid under the object's id on its first row and feeds the editors the focused ids. The focused
 * child link drives the grid of that link's views in the same way. FormClose saves the grids'
 * layouts, and RegisterMDIConf installs the factory with the data-change callback.
 */
#include "client/admin/MDIConf.h"

#include "client/admin/PnCrdDesig.h"
#include "client/admin/PnObjTreeChkTbl.h"
#include "client/admin/PnTblDefRow.h"
#include "client/admin/PnTblDepChild.h"
#include "client/admin/PnTblDepParent.h"
#include "client/admin/PnTblFld.h"
#include "client/admin/PnTblObj.h"
#include "client/admin/WinDetCheckList.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/workspace/Align.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"
#include "foundation/MsgDlg.h"

#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// Looks up a catalog object by its table name in the object list.
TObj *catalogObj(const char *ATable) { return ObjList().GetObjByTable(QString::fromLatin1(ATable)); }

// The link of ATable through its column AField (the catalog's own links).
TDep *linkOf(const char *ATable, const char *AField)
{
    TObj *obj = catalogObj(ATable);
    TFld *fld = obj->GetFldByField(QString::fromLatin1(AField));
    // Finds the column's field, then the parent link built on it. For example, ("FLD", "OBJ_ID")
    // gives the link under which fields hang from objects, so SetParentId with an object id later
    // limits the grid to that object's fields.
    return obj->ParentList.GetByFld(fld);
}

// A grid or panel on top with a height the splitter below it changes.
void top(QWidget *AWidget, int AHeight)
{
    // Only the height is set here; the width is kept, and alTop then stretches the widget across
    // the sheet above the splitter.
    AWidget->resize(AWidget->width(), AHeight);
    ::SetAlign(AWidget, TAlign::alTop);
}

// Opens a grid with its first row focused, as the user finds it.
void openFirst(TPnTbl *AGrid)
{
    AGrid->Open();
    // Acts only when opening left no row focused and there is at least one row. Row 0 becomes
    // current with the whole row selected, so the grid's RecId gives that row's id to the editors
    // that follow. An empty grid stays without focus.
    if (!AGrid->FocusedRow() && AGrid->RowCount() > 0) {
        const QModelIndex first = AGrid->Model()->index(0, 0);
        AGrid->Grid()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
    }
}

} // namespace

TMDIConf::TMDIConf(QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtConfig;
    setWindowTitle(QStringLiteral("Конфигуратор"));
    const Variant user = DB().CurrentUserId;

    auto *left = new TSPanel(this);
    left->resize(200, left->height());
    ::SetAlign(left, TAlign::alLeft);
    TWinTitle::CreateAll(left, catalogObj("OBJ")->Name2());
    PnTblObj = new TPnTblObj(left, beTop);
    PnTblObj->InitByUser(catalogObj("OBJ"), nullptr, user);
    ::SetAlign(PnTblObj, TAlign::alClient);
    SplitterCreate(this, TAlign::alLeft, 201);

    pc = new TPageCon(this, TBevelEdges(0));
    ::SetAlign(pc, TAlign::alClient);

    // 1. Fields.
    TDep *objFld = linkOf("FLD", "OBJ_ID");
    TTabSh *sh = pc->AddTabSh(catalogObj("FLD")->Name2());
    PnTblFld = new TPnTblFld(sh, TBevelEdges(0));
    PnTblFld->NewRowsInQueryOrder = true;
    PnTblFld->InitByUser(catalogObj("FLD"), objFld, user);
    ::SetAlign(PnTblFld, TAlign::alClient);

    // 2. Child links with the views of the focused link and their columns.
    TDep *depObj = linkOf("DEP", "OBJ_ID");
    // This tab is titled with the link's name rather than an object's name.
    sh = pc->AddTabSh(depObj->Name());
    PnTblDepChildObj = new TPnTblDepChild(sh, TBevelEdges(0));
    PnTblDepChildObj->InitByUser(catalogObj("DEP"), depObj, user);
    top(PnTblDepChildObj, 100);
    SplitterCreate(sh, TAlign::alTop, 100);
    PnTblChildTbl = new TPnTblTbl(sh);
    PnTblChildTbl->InitByUser(catalogObj("TBL"), linkOf("TBL", "DEP_ID"), user);
    PnTblChildTbl->SetTitle(catalogObj("TBL")->Name2());
    top(PnTblChildTbl, 100);
    SplitterCreate(sh, TAlign::alTop, 203);
    PnChildTbl = new TPnObjTreeChkTbl(sh);
    ::SetAlign(PnChildTbl, TAlign::alClient);

    // 3. Links in which the object is the child.
    TDep *depFld = linkOf("DEP", "FLD_ID");
    sh = pc->AddTabSh(depFld->Name());
    PnTblDepParent = new TPnTblDepParent(sh, TBevelEdges(0));
    PnTblDepParent->InitByUser(catalogObj("DEP"), depFld, user);
    ::SetAlign(PnTblDepParent, TAlign::alClient);

    // 4. Cards and the designer.
    sh = pc->AddTabSh(catalogObj("CRD")->Name2());
    // The second argument is the text shown when the user tries to delete a system card.
    PnTblCrd = new TPnTblDefRow(sh, QStringLiteral("CRD"), QStringLiteral("Системную карточку удалить нельзя."));
    PnTblCrd->InitByUser(catalogObj("CRD"), linkOf("CRD", "OBJ_ID"), user);
    top(PnTblCrd, 100);
    SplitterCreate(sh, TAlign::alTop, 100);
    PnCrdDesig = new TPnCrdDesig(sh);
    PnCrdDesig->SetTitle(QStringLiteral("Дизайнер карточки"));
    ::SetAlign(PnCrdDesig, TAlign::alClient);

    // 5. Views and their columns.
    sh = pc->AddTabSh(catalogObj("TBL")->Name2());
    PnTblTbl = new TPnTblTbl(sh);
    PnTblTbl->InitByUser(catalogObj("TBL"), linkOf("TBL", "OBJ_ID"), user);
    top(PnTblTbl, 100);
    SplitterCreate(sh, TAlign::alTop, 100);
    PnObjTbl = new TPnObjTreeChkTbl(sh);
    ::SetAlign(PnObjTbl, TAlign::alClient);

    // 6. Detail books and their tabs.
    sh = pc->AddTabSh(catalogObj("DETBK")->Name2());
    PnTblDetBk = new TPnTblDefRow(sh, QStringLiteral("DETBK"), QStringLiteral("Системный набор вкладок удалить нельзя."));
    PnTblDetBk->InitByUser(catalogObj("DETBK"), linkOf("DETBK", "OBJ_ID"), user);
    top(PnTblDetBk, 100);
    SplitterCreate(sh, TAlign::alTop, 100);
    WinDetCheckList = new TWinDetCheckList(this, sh);
    WinDetCheckList->SetTitle(depObj->Name());
    ::SetAlign(WinDetCheckList, TAlign::alClient);
    pc->SetActiveTabShIndex(0);

    // Reactions.
    PnTblObj->OnChangeRowFocus = [this] { ObjFocusChanged(); };
    PnTblObj->OnChangeData = [this] { ObjChangeData(); };
    // Before an object row goes, the view editor is detached from any object.
    PnTblObj->OnBeforeDelete = [this] { PnObjTbl->SetObj(nullptr); };
    PnTblObj->OnDropTree = [this] { PnTblTbl->DeselectedRow(); };
    PnTblFld->OnChangeData = [this] { Refresh(); };
    // Clearing the view id and setting it back makes the editor load the same view again before a
    // field is deleted.
    PnTblFld->OnBeforeDelete = [this] { PnObjTbl->SetTblId(Variant::null()); PnObjTbl->SetTblId(PnTblTbl->RecId()); };
    PnTblDepChildObj->OnChangeRowFocus = [this] { DepFocusChanged(); };
    PnTblDepChildObj->OnBeforeDelete = [this] { PnChildTbl->SetObj(nullptr); };
    // When child links change, the detail checklist is given the object and the focused detail
    // book again.
    PnTblDepChildObj->OnChangeData = [this] {
        WinDetCheckList->SetObj(CurrentObj());
        WinDetCheckList->SetDetBkId(PnTblDetBk->RecId());
    };
    PnTblChildTbl->OnChangeRowFocus = [this] { SetTblId(PnChildTbl, PnTblChildTbl->RecId()); };
    PnTblTbl->OnChangeRowFocus = [this] { SetTblId(PnObjTbl, PnTblTbl->RecId()); };
    PnTblCrd->OnChangeRowFocus = [this] { PnCrdDesig->SetCrdId(PnTblCrd->RecId()); };
    // The card's row shows the sizes the designer stored.
    PnCrdDesig->OnSaved = [this] { PnTblCrd->RefreshRow(); };
    PnTblDetBk->OnChangeRowFocus = [this] { WinDetCheckList->SetDetBkId(PnTblDetBk->RecId()); };

    // ObjFocusChanged is called directly so the tabs are filled even when opening the grid raised
    // no focus change.
    openFirst(PnTblObj);
    ObjFocusChanged();
    PnTblObj->SetFocus();
}

TMDIConf::~TMDIConf() = default;

TObj *TMDIConf::CurrentObj() const { return PnTblObj->CurrentObj(); }

QList<TPnTbl *> TMDIConf::Grids() const
{
    // All eight grids, used for closing and for saving layouts; the editors are not grids and are
    // not listed.
    return {PnTblObj, PnTblFld, PnTblDepChildObj, PnTblChildTbl, PnTblDepParent, PnTblCrd, PnTblTbl, PnTblDetBk};
}

void TMDIConf::ObjFocusChanged()
{
    // Everything is cleared first, so with no focused object all tabs are left empty.
    for (TPnTbl *g : Grids())
        if (g != PnTblObj)
            g->Close();
    PnChildTbl->SetObj(nullptr);
    PnObjTbl->SetObj(nullptr);
    PnCrdDesig->SetCrdId(Variant::null());
    WinDetCheckList->SetObj(nullptr);
    TObj *obj = CurrentObj();
    if (!obj)
        return;
    const Variant id = obj->Id();
    // The editors know the object before the grids' focus gives them a view, a card or a detail book.
    PnObjTbl->SetObj(obj);
    WinDetCheckList->SetObj(obj);
    // Each dependent grid is limited to the object and opened on its first row. This must come
    // before the lines below, which read the grids' focused record ids.
    for (TPnTbl *g : {static_cast<TPnTbl *>(PnTblFld), static_cast<TPnTbl *>(PnTblDepChildObj),
                      static_cast<TPnTbl *>(PnTblDepParent), static_cast<TPnTbl *>(PnTblCrd),
                      static_cast<TPnTbl *>(PnTblTbl), static_cast<TPnTbl *>(PnTblDetBk)}) {
        g->SetParentId(id);
        openFirst(g);
    }
    SetTblId(PnObjTbl, PnTblTbl->RecId());
    WinDetCheckList->SetDetBkId(PnTblDetBk->RecId());
    PnCrdDesig->SetCrdId(PnTblCrd->RecId());
    // Runs last because it needs the child-link grid already open on its first row.
    DepFocusChanged();
}

void TMDIConf::ObjChangeData()
{
    // The callback receives the object's id, or 0 when the grid has no current record id.
    if (OnObjChangeData && !PnTblObj->RecId().isEmpty())
        OnObjChangeData(PnTblObj->RecId().toInt());
    else if (OnObjChangeData)
        OnObjChangeData(0);
    PnObjTbl->SetObj(CurrentObj());
    SetTblId(PnObjTbl, PnTblTbl->RecId());
    // The field grid is reopened under the object because its data changed.
    if (CurrentObj()) {
        PnTblFld->Close();
        PnTblFld->SetParentId(CurrentObj()->Id());
        PnTblFld->Open();
    }
}

void TMDIConf::Refresh()
{
    TObj *obj = CurrentObj();
    PnObjTbl->SetObj(obj);
    SetTblId(PnObjTbl, PnTblTbl->RecId());
    // The object row is refreshed only when one is focused.
    if (PnTblObj->FocusedRow())
        PnTblObj->RefreshRow();
    if (TDep *dep = PnTblDepChildObj->CurrentDep()) {
        // The child view editor is pointed at the child object of the focused link.
        PnChildTbl->SetObj(dep->ChildFld()->Obj());
        SetTblId(PnChildTbl, PnTblChildTbl->RecId());
    }
    PnCrdDesig->SetCrdId(PnTblCrd->RecId());
}

void TMDIConf::DepFocusChanged()
{
    PnTblChildTbl->Close();
    PnChildTbl->SetObj(nullptr);
    TDep *dep = PnTblDepChildObj->CurrentDep();
    // Stops when no link is focused or the link grid is closed, as it is while ObjFocusChanged
    // clears the tabs. In that case the views grid stays closed and its editor stays empty.
    if (!dep || !PnTblDepChildObj->IsOpen())
        return;
    PnChildTbl->SetObj(dep->ChildFld()->Obj());
    PnTblChildTbl->SetParentId(dep->Id());
    openFirst(PnTblChildTbl);
    SetTblId(PnChildTbl, PnTblChildTbl->RecId());
}

void TMDIConf::SetTblId(TPnObjTreeChkTbl *AEditor, const Variant &ATblId)
{
    // A stored view that names a field the tree does not offer is reported; the window goes on working.
    try {
        AEditor->SetTblId(ATblId);
    } catch (...) {
        // The error is shown over this window and not raised further.
        ShowException(std::current_exception(), this);
    }
}

void TMDIConf::FormClose()
{
    for (TPnTbl *g : Grids()) {
        // Each grid is tried on its own, so one failure neither stops the others nor keeps the
        // object grid from closing.
        try {
            g->SaveUserColumns();
        } catch (...) {
            // The layout is a convenience: a failure to store it is ignored.
        }
    }
    PnTblObj->Close();
}

void RegisterMDIConf(std::function<void(qint64 AObjId)> AOnObjChangeData)
{
    // The factory ignores the object argument, and each new window gets its own copy of the
    // callback.
    RegisterMDIFactory(TMDIType::mtConfig, [AOnObjChangeData](TObj *) -> TMDI * {
        auto *w = new TMDIConf;
        w->OnObjChangeData = AOnObjChangeData;
        return w;
    });
}
