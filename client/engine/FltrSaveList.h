#pragma once

#include "client/engine/FltrSave.h"

#include <QList>

#include <vector>

class TFld;

// The saved filters that the current user may use for one grid, by name. A grid's filters are the rows of FLTR
// that name it in one column (OBJ_ID for an object's table view, DEP_ID for a link's detail view, ST_ID for a pivot
// report); the user may use his own filters, those granted to everybody and the detailed ones granted to him or
// to his group (FUA, FGA). UI thread only.
class TFltrSaveList
{
public:
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const TFltrSave &operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TFltrSave>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TFltrSave>::const_iterator end() const { return m_items.end(); }

    // Empties the list; when AFldValue is not Null reads the filters whose column AFld (a field of the catalog
    // object FLTR) holds that value.
    void Load(const TFld *AFld, const Variant &AFldValue);
    // Whether a filter menu would show an entry: one of the temporary or permanent levels, or a hidden filter that
    // the current user owns.
    bool HasVisible() const;

    // The one rule for the filters that apply to every query of a grid's object whatever the user chooses: the
    // hidden ones (afPermDefHide) of another owner, and those without owner (the system filters). The user's own
    // hidden filters are offered checked in the menu and apply while checked.
    static bool Forced(const TFltrSave &AFltrSave);
    // The keys of the forced entries, appended in list order unless already present.
    void ForcedIds(QList<qint64> &AIds) const;
    // The entry with that key, or null.
    const TFltrSave *ById(qint64 AId) const;

    // The statement text for a column of FLTR (exposed for callers that show it).
    static QString LoadText(const QString &AField);

private:
    std::vector<TFltrSave> m_items;
};
