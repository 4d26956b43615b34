#pragma once

#include "client/engine/Link.h"

#include <memory>
#include <vector>

// The links of an import, one per field of the target object in field order; owns them.
class TLinkList
{
public:
    TLinkList() = default;
    TLinkList(const TLinkList &) = delete;
    TLinkList &operator=(const TLinkList &) = delete;

    int Count() const { return int(m_items.size()); }
    TLink *operator[](int AIndex) const { return m_items[size_t(AIndex)].get(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    TLink *Add(TFld *AFld);
    void Clear() { m_items.clear(); }
    // The link of the field, or null.
    TLink *GetByFld(const TFld *AFld) const;
    // Whether some field is linked to a file column.
    bool AnyLinked() const;
    // Every link loses its file column.
    void ClearLinks();
    void ResetImported();

private:
    std::vector<std::unique_ptr<TLink>> m_items;
};
