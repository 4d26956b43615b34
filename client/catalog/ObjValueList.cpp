/*
 * Owns value-template entries through raw pointers. Add takes ownership, Take hands it back to the
 * caller, and Clear and the destructor delete whatever remains. Removals report a catalog change
 * so that index lookups stop finding the removed entries.
 */
#include "client/catalog/ObjValueList.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/ObjValue.h"

TObjValueList::~TObjValueList()
{
    Clear();
}

TObjValue *TObjValueList::Add(std::unique_ptr<TObjValue> AItem)
{
    m_items.push_back(AItem.release());
    return m_items.back();
}

std::unique_ptr<TObjValue> TObjValueList::Take(TObjValue *AItem)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == AItem) {
            m_items.erase(it);
            CatalogChanged();
            return std::unique_ptr<TObjValue>(AItem);
        }
    }
    // An entry not in the list yields null, and Delete then does nothing.
    return nullptr;
}

void TObjValueList::Clear()
{
    if (m_items.empty())
        return;
    std::vector<TObjValue *> items;
    // Swapping first means the list is already empty, and the change reported, before any entry is
    // freed.
    items.swap(m_items);
    CatalogChanged();
    for (TObjValue *v : items)
        delete v;
}

void TObjValueList::Assign(const TObjValueList &AObjValueList)
{
    if (&AObjValueList == this)
        return;
    Clear();
    for (const TObjValue *v : AObjValueList)
        Add(v->Clone());
}

void TObjValueList::Delete(TObjValue *AItem)
{
    Take(AItem);
}
