/*
 * Picks the saved filters that apply to one grid, following the grid's own filter menu. The
 * constructor loads the FLTR rows matching a column and value into Saved and fills Menu from them.
 * Choose may click one named filter in Menu, then reloads Chosen from the menu's state and checks
 * it, so callers add Chosen to their SQL and pass Saved as the hidden filters. Names lists the
 * checked entries. UseServerClock sets a database's ToolClock to a query of the server's current
 * time.
 */
#include "database/lib/SavedFltrChoice.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

namespace {

// The entry of AList named by AFilter: its key, or else its name.
const TFltrSave &namedFilter(const TFltrSaveList &AList, const QString &AFilter, const QString &ALogin,
                             const QString &AOwner)
{
    // A numeric text is tried as a key first. If no entry has that key it falls through to the
    // name search, e.g. "15" with no filter 15 is looked up as a name.
    bool isKey = false;
    const qint64 key = AFilter.toLongLong(&isKey);
    if (isKey)
        if (const TFltrSave *s = AList.ById(key))
            return *s;
    const TFltrSave *found = nullptr;
    QStringList keys;
    for (const TFltrSave &s : AList)
        if (s.Name == AFilter) {
            found = &s;
            keys << QString::number(s.Id);
        }
    // A name shared by several filters is refused, and the error lists their keys so the caller
    // can pass one instead.
    if (keys.size() > 1)
        RaiseErrFmt(QStringLiteral("Фильтров с названием \"%s\" несколько (коды %s). Укажите код фильтра."),
                    {AFilter, keys.join(QStringLiteral(", "))});
    if (!found)
        RaiseErrFmt(QStringLiteral("Фильтр \"%s\" не найден среди фильтров объекта \"%s\", доступных пользователю "
                                   "\"%s\"."),
                    {AFilter, AOwner, ALogin});
    return *found;
}

} // namespace

TSavedFltrChoice::TSavedFltrChoice(const QString &AField, const Variant &AValue)
{
    Saved.Load(ObjList().GetObjByTable(QStringLiteral("FLTR"))->GetFldByField(AField), AValue);
    Menu.Fill(Saved, true, true);
}

void TSavedFltrChoice::Choose(const QString &AFilter, const QString &ALogin, const QString &AOwner)
{
    if (!AFilter.isEmpty()) {
        // The filter must appear in the user's menu as well as in Saved, otherwise the choice is
        // refused.
        const int index = Menu.IndexOf(namedFilter(Saved, AFilter, ALogin, AOwner).Id);
        if (index < 0)
            RaiseErrFmt(QStringLiteral("Фильтр \"%s\" не предлагается пользователю \"%s\" в меню таблицы."),
                        {AFilter, ALogin});
        // A click is made only when it turns the filter on: an unchecked entry, or a temporary
        // one. An already checked permanent entry is not toggled off.
        if (!Menu[index].Checked || Menu[index].Group == TFltrMenuGroup::Temp)
            Menu.Click(index);
    }
    // Chosen is emptied, template and list, before Menu loads the checked filters into it, so
    // repeated calls don't accumulate filters.
    Chosen.ClearTmpl();
    Chosen.Clear();
    Menu.Load(Chosen);
    Chosen.Check(nullptr);
}

QString TSavedFltrChoice::Names() const
{
    QStringList names;
    // Forced entries get the extra mark in their label; with nothing checked the result is the
    // fixed "none" text.
    for (const TFltrMenuItem &it : Menu.Items())
        if (it.Checked)
            names << Format(it.Forced ? QStringLiteral("%s (%d, всегда)") : QStringLiteral("%s (%d)"),
                            {it.Save.Name, it.Save.Id});
    return names.isEmpty() ? QStringLiteral("нет") : names.join(QStringLiteral("; "));
}

void UseServerClock(TDB &ADb)
{
    // The lambda captures ADb by reference, so the database object must outlive its ToolClock.
    // Each call runs its own query for the current timestamp.
    ADb.ToolClock = [&ADb] {
        auto q = ADb.CreateIBSQLS();
        q->setSQL(QStringLiteral("select current_timestamp from RDB$DATABASE"));
        q->execQuery();
        const double now = q->field(0).toDateTime();
        q->close();
        return now;
    };
}
