/*
 * Keeps the import's links as owned pointers in field order and searches them linearly: GetByFld
 * returns the first link of the field, and the clearing steps touch every link.
 */
#include "client/engine/LinkList.h"

TLink *TLinkList::Add(TFld *AFld)
{
    m_items.push_back(std::make_unique<TLink>(AFld));
    return m_items.back().get();
}

TLink *TLinkList::GetByFld(const TFld *AFld) const
{
    for (const auto &l : m_items)
        if (l->Fld == AFld)
            return l.get();
    return nullptr;
}

bool TLinkList::AnyLinked() const
{
    for (const auto &l : m_items)
        if (l->FileFldIndex >= 0)
            return true;
    return false;
}

void TLinkList::ClearLinks()
{
    for (const auto &l : m_items)
        l->FileFldIndex = -1;
}

void TLinkList::ResetImported()
{
    for (const auto &l : m_items)
        l->Imported = false;
}
