/*
 * Carries out the report panel's filter commands and keeps the filter button's menu and mark in
 * step with them. The quick filter and the advanced filter share one user filter, m_userFltr.
 * Choosing a saved filter clears it, and a new quick or advanced filter or a reset runs the menu's
 * click logic with no item. Every command ends in UpdateFltrBtn. AddFltrs is the hand-off to the
 * query: first the checked saved filters, then the user filter.
 */
#include "client/output/PnST.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrList.h"
#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/SQL.h"
#include "client/workspace/FltrCrd.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MyToolBar.h"
#include "foundation/ExceptionPos.h"

#include <QComboBox>

// The filters of the report panel: the quick filter, the advanced filter, the reset and the report's saved filters
// under the filter button. They narrow the rows the next "Построить" reads.

TPnST::TAdvFltrEditor &TPnST::AdvFltrEditor()
{
    // Empty until the application plugs an editor in; until then AdvFltr returns without doing
    // anything.
    static TAdvFltrEditor f;
    return f;
}

void TPnST::CheckFltrObj()
{
    // The error is positioned at the object combo box, so the message points at the control that
    // still needs a value.
    if (!m_pivot.Obj)
        RaiseErr(QStringLiteral("Для использования фильтра необходимо выбрать объект."), m_cbObj);
}

void TPnST::FillFltrMenu(bool ADefaults)
{
    FltrMenuFill(m_paramToolBar, m_tbFltr, *m_fltrSaveList, ADefaults, true,
                 [this](QObject *AItem) { SavedFltrClick(AItem); });
    UpdateFltrBtn();
}

void TPnST::RefillFltrMenu()
{
    // The checks are read before Load replaces the list, because filling rebuilds the menu items.
    // ADefaults is false, so the defaults do not override what the user had chosen.
    TIntegerList checked;
    FltrMenuGetChecks(m_tbFltr, checked);
    m_fltrSaveList->Load(m_advFltrFld, FId);
    FltrMenuFill(m_paramToolBar, m_tbFltr, *m_fltrSaveList, false, true,
                 [this](QObject *AItem) { SavedFltrClick(AItem); });
    FltrMenuSetChecks(m_tbFltr, checked);
    UpdateFltrBtn();
}

void TPnST::ClearUserFltr()
{
    m_userFltr->Clear();
    m_fltrFmCrd.reset();
}

void TPnST::SavedFltrClick(QObject *AItem)
{
    CheckFltrObj();
    // A saved filter and the quick or advanced filter are not combined. Choosing a saved filter
    // drops the user filter, and the quick and advanced commands run the menu logic with no item.
    m_userFltr->Clear();
    FltrMenuClick(m_tbFltr, AItem);
    UpdateFltrBtn();
}

void TPnST::QuickFltr()
{
    CheckFltrObj();
    // The card is made once and kept, so a second quick filter opens with the previous entries.
    // ClearUserFltr drops it, and the next call builds a fresh one for the current object.
    if (!m_fltrFmCrd)
        m_fltrFmCrd = FltrCrdCreate(m_pivot.Obj);
    // Cancelled: the user filter and the menu stay as they were.
    if (!m_fltrFmCrd->Execute(this))
        return;
    FltrCrdToFltr(*m_fltrFmCrd, *m_userFltr, m_tbFltr);
    FltrMenuClick(m_tbFltr, nullptr);
    UpdateFltrBtn();
}

void TPnST::AdvFltr()
{
    CheckFltrObj();
    if (m_advFltrReadOnly || !AdvFltrEditor())
        return;
    // The editor works on a copy, so a cancelled run leaves m_userFltr untouched.
    TFltr result;
    result.Assign(*m_userFltr);
    if (!AdvFltrEditor()(this, result))
        return;
    m_userFltr->Assign(result);
    FltrMenuClick(m_tbFltr, nullptr);
    UpdateFltrBtn();
}

void TPnST::ResetFltr()
{
    CheckFltrObj();
    ClearUserFltr();
    FltrMenuClick(m_tbFltr, nullptr);
    UpdateFltrBtn();
}

bool TPnST::FltrActive() const
{
    // A user filter that has a root which restricts nothing does not count as active.
    return (m_userFltr->Root() && m_userFltr->Root()->Restricts()) || FltrMenuOf(m_tbFltr).AnyChosen();
}

void TPnST::UpdateFltrBtn()
{
    m_tbFltr->SetMarked(FltrActive(), QStringLiteral("Фильтр включён. Сбросить его можно в меню кнопки."));
}

void TPnST::SetAdvFltrReadOnly(bool AOn)
{
    m_advFltrReadOnly = AOn;
    // The button may not exist yet. The flag alone still makes AdvFltr refuse.
    if (m_btAdvFltr)
        m_btAdvFltr->setEnabled(!AOn);
}

void TPnST::AddFltrs(TSQL &ASQL)
{
    // The saved filters the user has checked (the forced ones come with the report's list, TPivot::FltrSaveList),
    // then the quick or advanced filter.
    m_fltrList->ClearTmpl();
    // The list is rebuilt from the menu's checks on every call, so checks changed since the last
    // build are picked up.
    m_fltrList->Clear();
    FltrMenuLoad(m_tbFltr, *m_fltrList);
    m_fltrList->Check(m_tbFltr);
    for (TFltr *f : *m_fltrList)
        ASQL.AddFltr(f);
    // The user filter is added whenever it has a root, even one that FltrActive does not count as
    // restricting.
    if (m_userFltr->Root())
        ASQL.AddFltr(m_userFltr.get());
}
