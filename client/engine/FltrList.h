#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QObject;
class TFltr;

// Filter keys to load (TFltrList::Load).
using TIntegerList = QList<qint64>;

// An ordered list of filters. It refers to filters that others own, except the ones it loaded itself (Load sets
// their Tmpl), which it owns until ClearTmpl or its destruction. Removing an entry never frees it, so a filter may
// stand in several lists while one of them (or the caller) owns it. UI thread only.
class TFltrList
{
public:
    TFltrList() = default;
    ~TFltrList();
    TFltrList(const TFltrList &) = delete;
    TFltrList &operator=(const TFltrList &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TFltr *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TFltr *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TFltr *>::const_iterator end() const { return m_items.end(); }
    int IndexOf(const TFltr *AFltr) const;

    void Add(TFltr *AFltr) { m_items.push_back(AFltr); }
    // Removes the first occurrence without freeing it; false when absent.
    bool Remove(TFltr *AFltr);
    // Removes every entry without freeing any (the loaded ones stay owned until ClearTmpl).
    void Clear() { m_items.clear(); }

    // The first filter with that SId, or null.
    TFltr *GetBySId(const QString &ASId) const;
    // Loads the filters with these keys, in order, and appends those that have conditions (Tmpl set, owned here);
    // filters without conditions are dropped. A load error frees the filter being loaded and passes on.
    void Load(const TIntegerList &AFltrCheckList);
    // Removes and frees every filter this list loaded, from the last to the first.
    void ClearTmpl();

    // Checks every filter in order (TFltr::Check). A failing condition raises "Ошибка в фильтре %sв условии для
    // поля \"%s\":" (the quoted name and a blank, or nothing for a filter without name; the condition's PathFld),
    // positioned at AGrid and chained to the condition's own error.
    void Check(QObject *AGrid) const;

private:
    std::vector<TFltr *> m_items;
    std::vector<std::unique_ptr<TFltr>> m_loaded;
};
