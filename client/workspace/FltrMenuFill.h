#pragma once

#include "client/engine/FltrList.h"
#include "client/workspace/MyToolBar.h"

class TFltrMenu;
class TFltrSaveList;
struct TFltrSave;

// The saved-filter menu functions: they list the saved filters of a grid in a submenu of a tool bar (the filter
// button of table panels and pivot reports, the filter editor's "Открыть") and keep the items' checks in step with
// the submenu's TFltrMenu (which holds the check logic and lives as long as the submenu). Entry items carry their
// position in that menu; separators made here and the entries are the items these functions delete again, the
// submenu's own commands stay. UI thread only.
//
//   FltrMenuFill(bar, sub, list, true, true, [&](QObject *item) { FltrMenuClick(sub, item); reopen(); });
//   FltrMenuLoad(sub, fltrList);

// Deletes the earlier entries and separators and lists AList (TFltrMenu::Fill) after the submenu's own commands:
// the temporary group, a separator, the permanent group, a separator, the hidden group. A click on an entry calls
// AOnClick with the entry's item.
void FltrMenuFill(TMyToolBar *AToolBar, TMyToolBtnSubmenu *ASubmenu, const TFltrSaveList &AList, bool ADefaults,
                  bool AAllOwners, TNotifyEvent AOnClick);
// The check logic of a click on an entry item, or with null the reset of the temporary group (TFltrMenu::Click).
void FltrMenuClick(TMyToolBtnSubmenu *ASubmenu, QObject *AItem);
// Appends the keys of the checked entries, in menu order.
void FltrMenuGetChecks(TMyToolBtnSubmenu *ASubmenu, TIntegerList &AIds);
// Every entry is checked exactly when its key is in AIds.
void FltrMenuSetChecks(TMyToolBtnSubmenu *ASubmenu, const TIntegerList &AIds);
// Loads the filters the user has in force (TFltrMenu::Load) into AFltrList.
void FltrMenuLoad(TMyToolBtnSubmenu *ASubmenu, TFltrList &AFltrList);

// The submenu's menu (created empty on first use).
TFltrMenu &FltrMenuOf(TMyToolBtnSubmenu *ASubmenu);
// The saved filter of an entry item; null for other items.
const TFltrSave *FltrMenuSave(QObject *AItem);
// The entry items of the submenu, in menu order.
QList<TMyToolBtn *> FltrMenuItems(TMyToolBtnSubmenu *ASubmenu);
