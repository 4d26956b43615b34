#pragma once

#include <QtGlobal>

// Rebuilding a tree from nested-set rows read in LFT order. A row with LFT = L belongs under the node P found by a
// depth-first search from the root: when L = P.Lft + 1, P is the parent (the row is P's first child); when
// L = P.Rgt + 1, P's parent is (the row follows P); otherwise P's children are searched in order and the first hit
// wins. Null when no node fits: the stored tree is broken.
//
// Node needs Lft(), Rgt(), a Parent member and a Children() range of Node pointers.
template<typename Node>
Node *NestedSetParent(Node *at, qint64 lft)
{
    if (!at)
        return nullptr;
    if (lft == at->Lft() + 1)
        return at;
    if (lft == at->Rgt() + 1)
        return at->Parent;
    for (Node *child : at->Children())
        if (Node *hit = NestedSetParent(child, lft))
            return hit;
    return nullptr;
}

// Numbers a tree depth first from 1: entering a node sets Lft, leaving it (after its children) sets Rgt.
// Node needs SetLft(), SetRgt() and Children().
template<typename Node>
void NestedSetRenumber(Node *node, qint64 &counter)
{
    node->SetLft(++counter);
    for (Node *child : node->Children())
        NestedSetRenumber(child, counter);
    node->SetRgt(++counter);
}
