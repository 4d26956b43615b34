/*
 * Lookups scan a vector of link pointers in order. TDepList only forgets the pointers it drops,
 * while TOwnedDepList deletes the links it drops and signals CatalogChanged when its contents
 * shrink.
 */
#include "client/catalog/DepList.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"

#include <algorithm>

int TDepListBase::IndexOf(const TDep *ADep) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), ADep);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TDep *TDepListBase::GetByFld(const TFld *AFld) const
{
    // A null AFld matches the first link with no child field.
    for (TDep *d : m_items)
        if (d->ChildFld() == AFld)
            return d;
    return nullptr;
}

TDep *TDepListBase::GetByFldId(qint64 AFldId) const
{
    for (TDep *d : m_items)
        if (d->ChildFld() && d->ChildFld()->Id() == AFldId)
            return d;
    return nullptr;
}

TDep *TDepListBase::GetById(qint64 AId) const
{
    for (TDep *d : m_items)
        if (d->Id() == AId)
            return d;
    return nullptr;
}

TDep *TDepListBase::GetBySId(const QString &ASId) const
{
    for (TDep *d : m_items)
        if (d->SId() == ASId)
            return d;
    return nullptr;
}

TDep *TDepListBase::GetByChiObjTable(const QString &AObjTable) const
{
    // The table name must match exactly.
    for (TDep *d : m_items)
        if (d->ChildFld() && d->ChildFld()->Obj() && d->ChildFld()->Obj()->Table() == AObjTable)
            return d;
    return nullptr;
}

bool TDepList::Remove(TDep *ADep)
{
    const int i = IndexOf(ADep);
    if (i < 0)
        return false;
    // The link itself is not freed; this list does not own it.
    m_items.erase(m_items.begin() + i);
    return true;
}

int TDepList::RemoveById(qint64 AId)
{
    TDep *d = GetById(AId);
    // With ids [7, 9, 7], RemoveById(7) removes index 0 and returns 0; the second 7 stays.
    const int i = d ? IndexOf(d) : -1;
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
    return i;
}

TOwnedDepList::~TOwnedDepList()
{
    Clear();
}

TDep *TOwnedDepList::Add(std::unique_ptr<TDep> ADep)
{
    // Adding does not call CatalogChanged.
    m_items.push_back(ADep.release());
    return m_items.back();
}

std::unique_ptr<TDep> TOwnedDepList::Take(TDep *ADep)
{
    const int i = IndexOf(ADep);
    if (i < 0)
        return nullptr;
    m_items.erase(m_items.begin() + i);
    // Ownership passes to the caller; the returned pointer frees the link if it is discarded.
    CatalogChanged();
    return std::unique_ptr<TDep>(ADep);
}

int TOwnedDepList::RemoveById(qint64 AId)
{
    TDep *d = GetById(AId);
    const int i = d ? IndexOf(d) : -1;
    // The unique_ptr from Take is discarded, which frees the link.
    if (i >= 0)
        Take(d);
    return i;
}

void TOwnedDepList::Clear()
{
    if (m_items.empty())
        return;
    std::vector<TDep *> items;
    // The list is emptied before CatalogChanged runs and before any delete, so neither listeners
    // nor destructors find the freed links in it.
    items.swap(m_items);
    CatalogChanged();
    for (TDep *d : items)
        delete d;
}

void TOwnedDepList::Delete(TDep *ADep)
{
    // Discarding Take's result frees the link; a link not in the list is left alone.
    Take(ADep);
}
