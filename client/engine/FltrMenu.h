#pragma once

#include "client/engine/FltrList.h"
#include "client/engine/FltrSave.h"

#include <vector>

class TFltrSaveList;

// The three groups of a saved-filter menu, separated in the menu: temporary (afNoAcc, afTemp, afTempDef), permanent
// (afPerm, afPermDef) and hidden (afPermDefHide). Entries of other levels are not offered.
enum class TFltrMenuGroup { Temp, Perm, Hide };

// One entry of a saved-filter menu.
struct TFltrMenuItem
{
    TFltrSave Save;
    TFltrMenuGroup Group = TFltrMenuGroup::Temp;
    // A radio entry: in the temporary group of every menu, in the other groups of menus not filled for all owners.
    bool Radio = false;
    bool Checked = false;
    // Hidden entries of other owners are in the menu but not shown.
    bool Visible = true;
    // In a menu filled for all owners (one that applies filters): the entry applies whatever the menu says
    // (TFltrSaveList::Forced), stays checked and clicks leave it as it is.
    bool Forced = false;
};

// What a saved-filter menu holds and its check logic, without the widgets: the filter buttons of table panels and
// pivot reports and the filter editor's "Открыть" show one of these (FltrMenuFill and the other menu functions of
// the workspace keep the menu items in step with it). UI thread only.
//
//   TFltrSaveList list;
//   list.Load(fltrObjIdFld, obj->Id());
//   TFltrMenu menu;
//   menu.Fill(list, true, true);     // a grid at set-up: defaults checked
//   menu.Click(menu.IndexOf(id));    // the user picks an entry
//   menu.Load(fltrList);             // the chosen filters; TSQL::AddHideFltrs adds the forced ones
class TFltrMenu
{
public:
    // Rebuilds the entries from the list, in its order by group: the temporary group, then the permanent, then the
    // hidden one. Temporary and permanent entries are offered when the current user owns them or, with
    // AAllOwners, whoever owns them; hidden entries whatever their owner, shown only to the owner. With ADefaults
    // afTempDef and afPermDef entries start checked; hidden entries start checked when AAllOwners, and so do the
    // forced entries.
    void Fill(const TFltrSaveList &AList, bool ADefaults, bool AAllOwners);
    void Clear() { m_items.clear(); }

    const std::vector<TFltrMenuItem> &Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    const TFltrMenuItem &operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    // The position of the entry with that key, -1 when none.
    int IndexOf(qint64 AId) const;
    // Whether the menu shows anything.
    bool HasVisible() const;

    // The check logic of a click on the entry at AIndex, or with -1 (no entry) the reset of the temporary group:
    // -1 unchecks every temporary entry; a temporary entry becomes the only checked one of its group (a second
    // click leaves it checked); a permanent or hidden entry switches its check. Forced entries never change.
    void Click(int AIndex);
    // Appends the keys of the checked entries, in menu order.
    void GetChecks(TIntegerList &AIds) const;
    // Every entry is checked exactly when its key is in AIds (forced entries stay as they are).
    void SetChecks(const TIntegerList &AIds);

    // The keys of the entries the user has in force: checked and not forced, in menu order.
    TIntegerList ChosenIds() const;
    // Whether some entry the user chose is in force (the filter button shows it).
    bool AnyChosen() const { return !ChosenIds().isEmpty(); }
    // Loads the chosen filters into AFltrList (TFltrList::Load: owned there, filters without conditions skipped).
    // The forced filters are not among them: the statement builder adds those to every query of the object
    // (TSQL::AddHideFltrs with the grid's list), so they apply in the same way everywhere.
    void Load(TFltrList &AFltrList) const;

private:
    std::vector<TFltrMenuItem> m_items;
};
