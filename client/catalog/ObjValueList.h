#pragma once

#include <memory>
#include <vector>

class TObjValue;

// The value-template fields of one object, owned, in OBJVALUE_ID order. Modified is set by the configurator's
// template editor when it changed the list, so that saving rewrites the object's OBJVALUE and OBJVALPT rows.
class TObjValueList
{
public:
    TObjValueList() = default;
    TObjValueList(const TObjValueList &) = delete;
    TObjValueList &operator=(const TObjValueList &) = delete;
    ~TObjValueList();

    bool Modified = false;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TObjValue *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TObjValue *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TObjValue *>::const_iterator end() const { return m_items.end(); }

    TObjValue *Add(std::unique_ptr<TObjValue> AItem);
    std::unique_ptr<TObjValue> Take(TObjValue *AItem);
    void Delete(TObjValue *AItem);
    void Clear();
    // Clears the list and appends a copy of every entry of the other list.
    void Assign(const TObjValueList &AObjValueList);

private:
    std::vector<TObjValue *> m_items;
};
