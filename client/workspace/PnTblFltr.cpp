/*
 * Implements the panel's filter commands: the quick filter card, the pluggable advanced filter
 * editor, the reset, and the saved filters listed under the filter button. Each command that
 * changes what is shown closes the grid, changes the ad-hoc filter (m_userFltr) or the menu's
 * checks, then opens it again so the new query takes effect. LoadSavedFltrs rebuilds FltrList from
 * the checked menu entries and records whether any were checked. FltrActive and UpdateFltrBtn turn
 * that state into the button's look.
 */
#include "client/workspace/PnTbl.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrList.h"
#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/Tbl.h"
#include "client/workspace/FltrCrd.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"

// The filters of the table panel: the quick filter, the advanced filter, the reset and the saved filters under the
// filter button.

TObj *TPnTbl::AdvFltrObj() const
{
    return ObjList().GetObjByTable(QStringLiteral("FLTR"));
}

void TPnTbl::InitSavedFltrs()
{
    TDep *dep = m_tbl->Dep();
    // For a link's view (the table has a Dep), saved filters are keyed by DEP_ID with the link's
    // id; otherwise by OBJ_ID with the object's id.
    m_advFltrFld = AdvFltrObj()->GetFldByField(dep ? QStringLiteral("DEP_ID") : QStringLiteral("OBJ_ID"));
    m_advFltrFldValue = dep ? Variant(dep->Id()) : Variant(Obj()->Id());
    m_fltrSaveList->Load(m_advFltrFld, m_advFltrFldValue);
}

void TPnTbl::FillFltrMenu(bool ADefaults)
{
    if (!m_tbFltr)
        return;
    FltrMenuFill(m_toolBar, m_tbFltr, *m_fltrSaveList, ADefaults, true,
                 [this](QObject *AItem) { SavedFltrClick(AItem); });
}

void TPnTbl::LoadSavedFltrs()
{
    // The list is emptied fully, templates included, so filters from the previous Open do not pile
    // up.
    m_fltrList->ClearTmpl();
    m_fltrList->Clear();
    if (m_tbFltr)
        FltrMenuLoad(m_tbFltr, *m_fltrList);
    // Measured right after loading from the menu, so it counts only the checked saved filters.
    m_savedFltrsOn = m_fltrList->Count() > 0;
}

void TPnTbl::SavedFltrClick(QObject *AItem)
{
    // The checks are switched between Close and Open, so the reopened query applies the new set of
    // saved filters.
    KeepFocus keep{this};
    m_userFltr->Clear();
    Close();
    FltrMenuClick(m_tbFltr, AItem);
    Open();
}

void TPnTbl::RefillFltrMenu()
{
    // The checks are read before the list is reloaded and put back afterwards, because
    // FillFltrMenu(false) rebuilds the entries without the default checks.
    TIntegerList checked;
    if (m_tbFltr)
        FltrMenuGetChecks(m_tbFltr, checked);
    m_fltrSaveList->Load(m_advFltrFld, m_advFltrFldValue);
    FillFltrMenu(false);
    if (m_tbFltr)
        FltrMenuSetChecks(m_tbFltr, checked);
}

void TPnTbl::AddExtraFltr(TFltr *AFltr)
{
    // A filter already in the list is not added again, so it goes into FltrList at most once per
    // Open.
    if (std::find(m_extraFltrs.begin(), m_extraFltrs.end(), AFltr) == m_extraFltrs.end())
        m_extraFltrs.push_back(AFltr);
}

void TPnTbl::RemoveExtraFltr(TFltr *AFltr)
{
    m_extraFltrs.erase(std::remove(m_extraFltrs.begin(), m_extraFltrs.end(), AFltr), m_extraFltrs.end());
}

void TPnTbl::QuickFltr()
{
    KeepFocus keep{this};
    // The card is made once and kept, so it opens again with the values last entered until
    // ResetFltr drops it.
    if (!m_fltrFmCrd)
        m_fltrFmCrd = FltrCrdCreate(Obj());
    // On cancel the grid is left open and untouched.
    if (!m_fltrFmCrd->Execute(m_vt))
        return;
    Close();
    FltrCrdToFltr(*m_fltrFmCrd, *m_userFltr, this);
    FltrMenuClick(m_tbFltr, nullptr);
    Open();
}

void TPnTbl::AdvFltr()
{
    KeepFocus keep{this};
    if (!AdvFltrEditor())
        return;
    // The editor works on a copy, so a cancelled edit leaves the current ad-hoc filter and the
    // open grid as they were.
    auto result = std::make_unique<TFltr>();
    result->Assign(*m_userFltr);
    if (!AdvFltrEditor()(this, *result))
        return;
    Close();
    m_userFltr->Assign(*result);
    FltrMenuClick(m_tbFltr, nullptr);
    Open();
}

void TPnTbl::ResetFltr()
{
    Close();
    m_userFltr->Clear();
    // The quick filter card starts empty again, so that its next OK does not bring the old filter back.
    m_fltrFmCrd.reset();
    FltrMenuClick(m_tbFltr, nullptr);
    Open();
}

bool TPnTbl::FltrActive() const
{
    // An ad-hoc filter counts only when it has a root condition that restricts rows; a null root
    // or an empty condition does not.
    return (m_userFltr->Root() && m_userFltr->Root()->Restricts()) || m_savedFltrsOn;
}

void TPnTbl::UpdateFltrBtn()
{
    if (m_tbFltr)
        m_tbFltr->SetMarked(FltrActive(), QStringLiteral("Фильтр включён. Сбросить его можно в меню кнопки."));
}

