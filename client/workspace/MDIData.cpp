/*
 * Builds a data window from a TPnGrpTbl whose table panel is made by PnTblCreate. The constructor
 * initialises the panel with the current user's view, then opens it with no record preselected,
 * then focuses the grid; opening needs the initialised view. The window's layout is remembered per
 * object table, and closing saves the grid's user columns.
 */
#include "client/workspace/MDIData.h"

#include "client/catalog/Obj.h"
#include "client/core/DB.h"
#include "client/workspace/Align.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTblFactory.h"

TMDIData::TMDIData(TObj *AObj, QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtData;
    Obj = AObj;
    setWindowTitle(AObj->Name2());
    // The factory creates the table panel with the beTop argument.
    m_pnGrpTbl = new TPnGrpTbl(this, [AObj](QWidget *AParent) { return PnTblCreate(AParent, AObj, beTop); });
    m_pnGrpTbl->InitByUser(AObj, nullptr, DB().CurrentUserId);
    m_pnGrpTbl->PnTbl()->ReloadTblOnReopen = true;
    ::SetAlign(m_pnGrpTbl, TAlign::alClient);
    m_pnGrpTbl->Open(Variant::null());
    m_pnGrpTbl->PnTbl()->SetFocus();
}

QString TMDIData::LayoutKey() const
{
    // An object whose table is ORDERS gives "Data_ORDERS", so each object's window keeps its own
    // layout.
    return QStringLiteral("Data_") + Obj->Table();
}

void TMDIData::FocusWork()
{
    m_pnGrpTbl->PnTbl()->SetFocus();
}

void TMDIData::FormClose()
{
    m_pnGrpTbl->PnTbl()->SaveUserColumns();
}

void RegisterMDIData()
{
    RegisterMDIFactory(TMDIType::mtData, [](TObj *AObj) -> TMDI * { return new TMDIData(AObj); });
}
