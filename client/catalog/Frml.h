#pragma once

#include <QString>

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

    // The formula as the user reads it: empty for no formula, else the root's full text (client/catalog/FrmlText.cpp).
    QString Text() const;
    // True for an empty formula. Otherwise checks the tree depth first and stops at the first fault: the node goes
    // to AErrFrmlIt and the message (Russian, as shown to the user) to AErrMsg. Never raises; cycles between the
    // formulas of different fields are not looked for.
    bool isValid(TFrmlIt *&AErrFrmlIt, QString &AErrMsg) const;
    // Some leaf reads a field (so the value depends on other fields).
    bool HasExtFld() const;

private:
    std::unique_ptr<TFrmlIt> m_root;
};
