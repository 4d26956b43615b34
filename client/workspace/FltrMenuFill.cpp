/*
 * Shows a grid's saved filters as entry items of a tool-bar submenu and keeps their check marks
 * equal to a TFltrMenu that lives as a hidden child object of that submenu. FltrMenuFill rebuilds
 * the items from the menu and tags each entry with its menu index and its submenu through dynamic
 * properties. Clicks, loads and check changes then reach the menu by that index, and ShowChecks
 * copies the menu's checks back onto the items. The index-based calls only find entries after the
 * menu has been filled.
 */
#include "client/workspace/FltrMenuFill.h"

#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSaveList.h"

#include <QActionGroup>
#include <QMenu>

namespace {

// Tags of the submenu's items: its own commands have none (0).
const char *const TagProp = "fltrMenuTag";
// The entry's position in the submenu's TFltrMenu; clicks and FltrMenuSave find the entry in the
// menu by this key.
const char *const IndexProp = "fltrMenuIndex";
constexpr int TagEntry = 1;
// Separators get a tag of their own, so the next FltrMenuFill deletes them along with the entries
// and leaves untagged commands alone.
constexpr int TagSeparator = -1;

// Holds the menu of one submenu as a child object of it.
class TFltrMenuHolder : public QObject
{
public:
    // Parented to the submenu, so Qt deletes the menu together with it.
    explicit TFltrMenuHolder(QObject *AParent) : QObject(AParent) {}
    TFltrMenu Menu;
};

TMyToolBtnSubmenu *SubmenuOf(QObject *AItem)
{
    auto *item = qobject_cast<TMyToolBtn *>(AItem);
    return item ? qobject_cast<TMyToolBtn *>(item->property("fltrMenuSubmenu").value<QObject *>()) : nullptr;
}

// -1 for null, untagged or separator items, which TFltrMenu::Click and the range checks below
// treat as no entry.
int IndexOf(QObject *AItem)
{
    if (!AItem || AItem->property(TagProp).toInt() != TagEntry)
        return -1;
    return AItem->property(IndexProp).toInt();
}

// The items show the menu's checks.
void ShowChecks(TMyToolBtnSubmenu *ASubmenu)
{
    const TFltrMenu &menu = FltrMenuOf(ASubmenu);
    for (TMyToolBtn *item : FltrMenuItems(ASubmenu)) {
        const int i = IndexOf(item);
        // The range check skips items whose stored index lies past the menu's current count.
        if (i >= 0 && i < menu.Count())
            item->setChecked(menu[i].Checked);
    }
}

} // namespace

TFltrMenu &FltrMenuOf(TMyToolBtnSubmenu *ASubmenu)
{
    // Only a direct child counts, so the holder of a nested submenu is never taken for this one's;
    // the first call makes an empty menu.
    auto *holder = ASubmenu->findChild<TFltrMenuHolder *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TFltrMenuHolder(ASubmenu);
    return holder->Menu;
}

QList<TMyToolBtn *> FltrMenuItems(TMyToolBtnSubmenu *ASubmenu)
{
    QList<TMyToolBtn *> r;
    for (TMyToolBtn *item : ASubmenu->Items)
        if (item->property(TagProp).toInt() == TagEntry)
            r << item;
    return r;
}

const TFltrSave *FltrMenuSave(QObject *AItem)
{
    const int i = IndexOf(AItem);
    TMyToolBtnSubmenu *sub = SubmenuOf(AItem);
    if (i < 0 || !sub)
        return nullptr;
    const TFltrMenu &menu = FltrMenuOf(sub);
    return i < menu.Count() ? &menu[i].Save : nullptr;
}

void FltrMenuFill(TMyToolBar *AToolBar, TMyToolBtnSubmenu *ASubmenu, const TFltrSaveList &AList, bool ADefaults,
                  bool AAllOwners, TNotifyEvent AOnClick)
{
    // Walks backwards so that removeAt does not shift the items still to be visited; any item with
    // a nonzero tag, entry or separator, is removed.
    for (qsizetype i = ASubmenu->Items.size() - 1; i >= 0; --i) {
        TMyToolBtn *item = ASubmenu->Items[i];
        if (item->property(TagProp).toInt() != 0) {
            ASubmenu->Items.removeAt(i);
            delete item;
        }
    }
    TFltrMenu &menu = FltrMenuOf(ASubmenu);
    menu.Fill(AList, ADefaults, AAllOwners);
    // The groups in order, a separator after the temporary and after the permanent group; a radio group per
    // menu group for the look of its radio entries.
    QActionGroup *radios[3] = {nullptr, nullptr, nullptr};
    int i = 0;
    for (TFltrMenuGroup group : {TFltrMenuGroup::Temp, TFltrMenuGroup::Perm, TFltrMenuGroup::Hide}) {
        if (group != TFltrMenuGroup::Temp)
            AToolBar->AddBtnSeparator(ASubmenu)->setProperty(TagProp, TagSeparator);
        // The index is shared across the three groups and only moves forward, so the menu has to
        // list its entries grouped as Temp, Perm, Hide; the separator is still added when a group
        // is empty.
        for (; i < menu.Count() && menu[i].Group == group; ++i) {
            const TFltrMenuItem &it = menu[i];
            TMyToolBtn *item = AToolBar->AddBtn(TBtnType::btOther, it.Save.Name, AOnClick, ASubmenu);
            item->setIcon(QIcon());
            item->setProperty(TagProp, TagEntry);
            item->setProperty(IndexProp, i);
            item->setProperty("fltrMenuSubmenu", QVariant::fromValue<QObject *>(ASubmenu));
            item->setCheckable(true);
            if (it.Radio) {
                QActionGroup *&radio = radios[int(group)];
                if (!radio) {
                    radio = new QActionGroup(item);
                    // With no exclusion Qt leaves the checks alone and TFltrMenu::Click decides
                    // them; the group only gives the entries the radio look.
                    radio->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
                }
                radio->addAction(item);
            }
            item->setChecked(it.Checked);
            item->setVisible(it.Visible);
            // Forced entries apply whatever is clicked.
            item->setEnabled(!it.Forced);
        }
    }
}

void FltrMenuClick(TMyToolBtnSubmenu *ASubmenu, QObject *AItem)
{
    FltrMenuOf(ASubmenu).Click(IndexOf(AItem));
    ShowChecks(ASubmenu);
}

void FltrMenuGetChecks(TMyToolBtnSubmenu *ASubmenu, TIntegerList &AIds)
{
    FltrMenuOf(ASubmenu).GetChecks(AIds);
}

void FltrMenuSetChecks(TMyToolBtnSubmenu *ASubmenu, const TIntegerList &AIds)
{
    FltrMenuOf(ASubmenu).SetChecks(AIds);
    ShowChecks(ASubmenu);
}

void FltrMenuLoad(TMyToolBtnSubmenu *ASubmenu, TFltrList &AFltrList)
{
    FltrMenuOf(ASubmenu).Load(AFltrList);
}
