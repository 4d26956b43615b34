#pragma once

#include <memory>

class TFrmlIt;

// The formula of a field: a tree of TFrmlIt, owned. Empty when the field is not computed.
class TFrml
{
public:
    TFrml();
    TFrml(const TFrml &) = delete;
    TFrml &operator=(const TFrml &) = delete;
    ~TFrml();

    TFrmlIt *RootFrmlIt() const { return m_root.get(); }
    // Replaces the tree (the old one is freed).
    void SetRootFrmlIt(std::unique_ptr<TFrmlIt> ARoot);
    // Replaces the tree by a deep copy of another formula's tree.
    void Assign(const TFrml &AFrml);
    void Clear();
    bool IsEmpty() const { return !m_root; }
    // Numbers the tree for storage: entering a node gives it Lft, leaving it Rgt, from one counter starting at 1.
    void SetLftRgt();

private:
    std::unique_ptr<TFrmlIt> m_root;
};
