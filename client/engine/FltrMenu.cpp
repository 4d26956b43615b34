/*
 * Builds a saved-filter menu's entries from a TFltrSaveList and keeps their flags. Fill sorts the
 * saves into groups by access level and sets each entry's radio, check, visibility and forced
 * flags. Click, SetChecks and GetChecks then work only on those flags, and ChosenIds feeds Load.
 * Fill runs first, because IndexOf and Click index into the entries it built.
 */
#include "client/engine/FltrMenu.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FltrSaveList.h"

#include <optional>

namespace {

std::optional<TFltrMenuGroup> GroupOf(TAccF AAccF)
{
    switch (AAccF) {
    case afNoAcc:
    case afTemp:
    case afTempDef: return TFltrMenuGroup::Temp;
    case afPerm:
    case afPermDef: return TFltrMenuGroup::Perm;
    case afPermDefHide: return TFltrMenuGroup::Hide;
    // Other levels give nullopt, which equals no group, so Fill skips those saves.
    default: return std::nullopt;
    }
}

bool OwnedByMe(const TFltrSave &AFltrSave)
{
    // An empty UsrId means no owner, which never matches the current user.
    return !AFltrSave.UsrId.isEmpty() && AFltrSave.UsrId.toInt() == DB().CurrentUserId;
}

} // namespace

void TFltrMenu::Fill(const TFltrSaveList &AList, bool ADefaults, bool AAllOwners)
{
    m_items.clear();
    // The outer loop over groups keeps the list's own order inside each group.
    for (TFltrMenuGroup group : {TFltrMenuGroup::Temp, TFltrMenuGroup::Perm, TFltrMenuGroup::Hide})
        for (const TFltrSave &s : AList) {
            if (GroupOf(s.AccF) != group)
                continue;
            TFltrMenuItem it;
            it.Save = s;
            it.Group = group;
            it.Forced = AAllOwners && TFltrSaveList::Forced(s);
            switch (group) {
            case TFltrMenuGroup::Temp:
            case TFltrMenuGroup::Perm:
                // continue drops the entry; it is never added to the menu.
                if (!AAllOwners && !OwnedByMe(s))
                    continue;
                // Permanent entries are radio only in menus not filled for all owners.
                it.Radio = group == TFltrMenuGroup::Temp || !AAllOwners;
                it.Checked = ADefaults && (s.AccF == afTempDef || s.AccF == afPermDef);
                break;
            case TFltrMenuGroup::Hide:
                it.Radio = !AAllOwners;
                it.Checked = AAllOwners;
                it.Visible = OwnedByMe(s);
                break;
            }
            // Forced entries end up checked, whatever the group rules set.
            if (it.Forced)
                it.Checked = true;
            m_items.push_back(it);
        }
}

int TFltrMenu::IndexOf(qint64 AId) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Save.Id == AId)
            return int(i);
    return -1;
}

bool TFltrMenu::HasVisible() const
{
    for (const TFltrMenuItem &it : m_items)
        if (it.Visible)
            return true;
    return false;
}

void TFltrMenu::Click(int AIndex)
{
    // AIndex must be -1 or below Count(); there is no upper bound check.
    if (AIndex >= 0 && m_items[size_t(AIndex)].Forced)
        return;
    if (AIndex < 0 || m_items[size_t(AIndex)].Group == TFltrMenuGroup::Temp) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].Group == TFltrMenuGroup::Temp && !m_items[i].Forced)
                m_items[i].Checked = int(i) == AIndex;
        return;
    }
    TFltrMenuItem &it = m_items[size_t(AIndex)];
    it.Checked = !it.Checked;
}

void TFltrMenu::GetChecks(TIntegerList &AIds) const
{
    for (const TFltrMenuItem &it : m_items)
        if (it.Checked)
            AIds << it.Save.Id;
}

void TFltrMenu::SetChecks(const TIntegerList &AIds)
{
    for (TFltrMenuItem &it : m_items)
        if (!it.Forced)
            it.Checked = AIds.contains(it.Save.Id);
}

TIntegerList TFltrMenu::ChosenIds() const
{
    TIntegerList ids;
    for (const TFltrMenuItem &it : m_items)
        if (it.Checked && !it.Forced)
            ids << it.Save.Id;
    return ids;
}

void TFltrMenu::Load(TFltrList &AFltrList) const
{
    // ChosenIds already leaves out the forced entries.
    AFltrList.Load(ChosenIds());
}
