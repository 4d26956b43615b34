#pragma once

#include <QString>

#include <memory>
#include <vector>

class TDep;
class TFld;

// An ordered list of links. The lookups return null when nothing matches (they never raise) and take the first
// match in list order; an object has few links, so they scan.
class TDepListBase
{
public:
    TDepListBase() = default;
    TDepListBase(const TDepListBase &) = delete;
    TDepListBase &operator=(const TDepListBase &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TDep *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TDep *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TDep *>::const_iterator end() const { return m_items.end(); }
    int IndexOf(const TDep *ADep) const;

    // The link whose child field is this instance.
    TDep *GetByFld(const TFld *AFld) const;
    TDep *GetByFldId(qint64 AFldId) const;
    TDep *GetById(qint64 AId) const;
    TDep *GetBySId(const QString &ASId) const;
    // The link whose child field belongs to the object with exactly this table.
    TDep *GetByChiObjTable(const QString &AObjTable) const;

protected:
    ~TDepListBase() = default;
    std::vector<TDep *> m_items;
};

// Link references the list does not own (an object's ParentList).
class TDepList : public TDepListBase
{
public:
    ~TDepList() = default;
    void Add(TDep *ADep) { m_items.push_back(ADep); }
    bool Remove(TDep *ADep);
    // Removes the first link with this key and returns its former index, or -1.
    int RemoveById(qint64 AId);
    void Clear() { m_items.clear(); }
};

// The links an object is the parent of (its ChildList), owned.
class TOwnedDepList : public TDepListBase
{
public:
    TOwnedDepList() = default;
    ~TOwnedDepList();
    TDep *Add(std::unique_ptr<TDep> ADep);
    std::unique_ptr<TDep> Take(TDep *ADep);
    void Delete(TDep *ADep);
    // Frees the first link with this key and returns its former index, or -1.
    int RemoveById(qint64 AId);
    void Clear();
};
