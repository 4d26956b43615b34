#pragma once

#include "foundation/Variant.h"

#include <memory>
#include <vector>

class TFld;

// A field and a value: what a new record starts with besides its defaults (TRec::DefaultValues), such as the
// values of a table panel's parent link or of its quick filter. The field is a catalog entry, not owned.
class TFldValue
{
public:
    TFldValue(TFld *AFld, const Variant &AValue) : Fld(AFld), Value(AValue) {}

    TFld *Fld;
    Variant Value;
};

// An owning list of field/value pairs, in the order added.
class TFldValueList
{
public:
    TFldValueList() = default;
    TFldValueList(const TFldValueList &) = delete;
    TFldValueList &operator=(const TFldValueList &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TFldValue *operator[](int AIndex) const { return m_items[size_t(AIndex)].get(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    TFldValue *Add(TFld *AFld, const Variant &AValue)
    {
        m_items.push_back(std::make_unique<TFldValue>(AFld, AValue));
        return m_items.back().get();
    }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TFldValue>> m_items;
};
