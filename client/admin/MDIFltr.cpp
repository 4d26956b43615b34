/*
 * Builds the filters window from three parts: a user tree on the left, a tab control with two
 * filter grids in the middle, and a rights panel on the right. The first grid sits under an
 * object/link chooser and the second under a grid of pivot reports. Any change in the user tree,
 * the object panel or the report grid rebuilds the extra filters FltrDat and FltrST and reopens
 * the grids they narrow. Focus changes then pass the focused filter's key to PnAccFltr through
 * ShowFocusedFltr, and that call first saves the rights of the filter shown before. Each handler
 * is wrapped so that an exception is shown instead of leaving the callback.
 */
#include "client/admin/MDIFltr.h"

#include "client/admin/PnAccFltr.h"
#include "client/admin/PnTblFltr.h"
#include "client/admin/PnUsr.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/GrpUsrNode.h"
#include "client/workspace/App.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/VT.h"

#include <QMdiSubWindow>

namespace {

// Looks up a field of the catalog object over table FLTR by its column name.
TFld *fltrFld(const char *AField)
{
    return ObjList().GetObjByTable(QStringLiteral("FLTR"))->GetFldByField(QString::fromLatin1(AField));
}

// Adds a fitEqual test against a constant under the filter's Root(), with false as the fifth
// argument.
void addEqual(TFltr &AFltr, TFld *AFld, const Variant &AValue)
{
    AFltr.AddChild(AFltr.Root(), Variant::null(), AFld, nullptr, false, fitEqual, fitvConst, AValue, fifNone,
                   nullptr, Variant::null());
}

// Adds a fitEmpty test on AFld under AParent, passing true as the fifth argument where addEqual
// passes false.
void addNotEmpty(TFltr &AFltr, TFltrIt *AParent, TFld *AFld)
{
    AFltr.AddChild(AParent, Variant::null(), AFld, nullptr, true, fitEmpty, fitvNone, Variant::null(), fifNone,
                   nullptr, Variant::null());
}

} // namespace

TMDIFltr::TMDIFltr(QWidget *AParent) : TMDISaving(AParent)
{
    MDIType = TMDIType::mtFltr;
    setWindowTitle(QStringLiteral("Фильтры"));
    resize(1000, 560);
    // These two fields are cached because BuildFilters uses them on every rebuild.
    FldObj = fltrFld("OBJ_ID");
    FldDep = fltrFld("DEP_ID");
    FltrDat = std::make_unique<TFltr>();
    FltrST = std::make_unique<TFltr>();

    PnUsr = new TPnUsr(this);
    PnUsr->SetAlign(TAlign::alLeft);
    PnUsr->resize(200, PnUsr->height());
    PnUsr->Init();
    SplitterCreate(this, TAlign::alLeft, 10000);

    PC = new TPageCon(this, 0);
    PC->SetAlign(TAlign::alLeft);
    PC->resize(400, PC->height());
    SplitterCreate(this, TAlign::alLeft, 10000);

    TObj *fltr = ObjList().GetObjByTable(QStringLiteral("FLTR"));
    TTabSh *dat = PC->AddTabSh(QStringLiteral("Данные"));
    PnObj = new TPnObj(dat);
    PnObj->ShowChilds = true;
    PnObj->SetAlign(TAlign::alTop);
    PnObj->resize(PnObj->width(), 220);
    PnObj->Init();
    SplitterCreate(dat, TAlign::alTop, 10000);
    PnTblFltrDat = new TPnTblFltr(dat);
    PnTblFltrDat->SetAlign(TAlign::alClient);
    // Both filter grids show the same FLTR object; the "data" and "st" ids keep their settings
    // apart.
    PnTblFltrDat->InitBySId(fltr, nullptr, QStringLiteral("data"));
    PnTblFltrDat->SetTitle(QStringLiteral("Фильтры"));

    TTabSh *st = PC->AddTabSh(QStringLiteral("Сводные таблицы"));
    PnTblST = new TPnTbl(st);
    PnTblST->SetAlign(TAlign::alTop);
    PnTblST->resize(PnTblST->width(), 220);
    PnTblST->InitByUser(ObjList().GetObjByTable(QStringLiteral("ST")), nullptr, DB().CurrentUserId);
    PnTblST->SetTitle(QStringLiteral("Сводные таблицы"));
    SplitterCreate(st, TAlign::alTop, 10000);
    PnTblFltrST = new TPnTblFltr(st);
    PnTblFltrST->SetAlign(TAlign::alClient);
    PnTblFltrST->InitBySId(fltr, nullptr, QStringLiteral("st"));
    PnTblFltrST->SetTitle(QStringLiteral("Фильтры"));
    PC->SetActiveTabShIndex(0);

    PnAccFltr = new TPnAccFltr(this);
    PnAccFltr->SetAlign(TAlign::alClient);
    PnAccFltr->Init(PnUsr->RootGrpUsrItem());

    // Rows are read-only here; this window edits only rights.
    for (TPnTbl *pn : {PnTblST, static_cast<TPnTbl *>(PnTblFltrDat), static_cast<TPnTbl *>(PnTblFltrST)})
        pn->DisableAddEditDel();
    PnTblFltrDat->SetDisableFltr(true);
    PnTblFltrST->SetDisableFltr(true);
    // The filters are built before they are attached and the grids opened, so each grid opens
    // already narrowed. PnTblST is not open yet, so the report grid's first load is not limited to
    // a single report.
    BuildFilters();
    PnTblFltrDat->AddExtraFltr(FltrDat.get());
    PnTblFltrST->AddExtraFltr(FltrST.get());
    PnTblST->Open();
    PnTblFltrDat->Open();
    PnTblFltrST->Open();

    // Every callback goes through this wrapper, so a failed save or load is shown in a dialog
    // instead of propagating into the panel that fired it.
    auto guarded = [this](const std::function<void()> &AWork) {
        try {
            AWork();
        } catch (...) {
            ShowCurrentException(this);
        }
    };
    // Both filters carry the USR_ID test, so changing the user tree reopens both grids.
    PnUsr->OnChange = [this, guarded] {
        guarded([this] {
            BuildFilters();
            Reopen(PnTblFltrDat);
            Reopen(PnTblFltrST);
        });
    };
    // The object or link only narrows FltrDat.
    PnObj->OnChange = [this, guarded] {
        guarded([this] {
            BuildFilters();
            Reopen(PnTblFltrDat);
        });
    };
    // The focused report only narrows FltrST.
    PnTblST->OnChangeRowFocus = [this, guarded] {
        guarded([this] {
            BuildFilters();
            Reopen(PnTblFltrST);
        });
    };
    // Each handler shows the grid of the active tab, so a focus change in the hidden tab's grid
    // redisplays the same filter.
    PnTblFltrDat->OnChangeRowFocus = [this, guarded] { guarded([this] { ShowFocusedFltr(); }); };
    PnTblFltrST->OnChangeRowFocus = [this, guarded] { guarded([this] { ShowFocusedFltr(); }); };
    PC->OnChange = [this, guarded] { guarded([this] { ShowFocusedFltr(); }); };
    ShowFocusedFltr();
}

TMDIFltr::~TMDIFltr()
{
    // Detaches the deactivation save connected in TMDISaving::showEvent, so SaveChanges cannot run
    // while this object is being torn down.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->disconnect(this);
    // Clears the callbacks so the child panels cannot call back into this window during
    // destruction.
    PnUsr->OnChange = nullptr;
    PnObj->OnChange = nullptr;
    PnTblST->OnChangeRowFocus = nullptr;
    PnTblFltrDat->OnChangeRowFocus = nullptr;
    PnTblFltrST->OnChangeRowFocus = nullptr;
    PC->OnChange = nullptr;
    // The grids are child widgets and are destroyed by the base destructor, after the unique_ptr
    // members, so they must drop these pointers first.
    PnTblFltrDat->RemoveExtraFltr(FltrDat.get());
    PnTblFltrST->RemoveExtraFltr(FltrST.get());
}

void TMDIFltr::BuildFilters()
{
    TFld *dev = fltrFld("FLTR_DEV");
    const TGrpUsrNode *node = PnUsr->GrpUsrNode();
    // Only a user node narrows by owner. A group node or no selection leaves usrId null, and every
    // owner is listed.
    const Variant usrId = node && node->NodeType == TGrpUsrNodeType::guntUsr ? node->Id : Variant::null();

    // Each filter is cleared and built again from the current choices. For FltrDat the result is
    // AND(OR(OBJ_ID set, DEP_ID set), FLTR_DEV = 0, optionally USR_ID = user, optionally OBJ_ID =
    // object or else DEP_ID = link). An object takes precedence over a link.
    FltrDat->Clear();
    TFltrIt *root = FltrDat->AddChildAnd(nullptr);
    TFltrIt *either = FltrDat->AddChildOr(root);
    addNotEmpty(*FltrDat, either, FldObj);
    addNotEmpty(*FltrDat, either, FldDep);
    addEqual(*FltrDat, dev, 0);
    if (!usrId.isEmpty())
        addEqual(*FltrDat, fltrFld("USR_ID"), usrId);
    if (PnObj->Obj())
        addEqual(*FltrDat, FldObj, Variant(PnObj->Obj()->Id()));
    else if (PnObj->Dep())
        addEqual(*FltrDat, FldDep, Variant(PnObj->Dep()->Id()));

    FltrST->Clear();
    TFltrIt *stRoot = FltrST->AddChildAnd(nullptr);
    addNotEmpty(*FltrST, stRoot, fltrFld("ST_ID"));
    addEqual(*FltrST, dev, 0);
    if (!usrId.isEmpty())
        addEqual(*FltrST, fltrFld("USR_ID"), usrId);
    // The test for a single report is added only when the report grid is open and has a focused
    // row.
    if (PnTblST->IsOpen()) {
        const Variant st = PnTblST->RecId();
        if (!st.isEmpty())
            addEqual(*FltrST, fltrFld("ST_ID"), st);
    }
}

// Closing and opening reloads the grid with the rebuilt filter. The rights panel is refreshed only
// if this grid belongs to the visible tab.
void TMDIFltr::Reopen(TPnTbl *APnTbl)
{
    APnTbl->Close();
    APnTbl->Open();
    if (APnTbl == (PC->ActiveTabShIndex() == 0 ? static_cast<TPnTbl *>(PnTblFltrDat) : PnTblFltrST))
        ShowFocusedFltr();
}

void TMDIFltr::ShowFocusedFltr()
{
    // Tab 0 holds the data filters and any other tab the report filters. A closed grid gives a
    // null key, which clears the rights panel.
    TPnTbl *grid = PC->ActiveTabShIndex() == 0 ? static_cast<TPnTbl *>(PnTblFltrDat) : PnTblFltrST;
    PnAccFltr->SetFltrID(grid->IsOpen() ? grid->RecId() : Variant::null());
}

// Called by TMDISaving when the window is deactivated or closed.
void TMDIFltr::SaveChanges()
{
    PnAccFltr->Save();
}

void RegisterMDIFltr()
{
    // The factory ignores its TObj argument, so only one kind of filters window is created.
    RegisterMDIFactory(TMDIType::mtFltr, [](TObj *) -> TMDI * { return new TMDIFltr; });
}
