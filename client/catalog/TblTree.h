#pragma once

#include "foundation/Variant.h"

#include <memory>

class TTblIt;

// The column tree of one table view. Owns the root node (null when the tree is empty). Loading the tree of a view
// from TBLIT and saving it back are added with the table views themselves; code that builds a tree in memory sets
// Root directly.
class TTblTree
{
public:
    TTblTree();
    ~TTblTree();
    TTblTree(const TTblTree &) = delete;
    TTblTree &operator=(const TTblTree &) = delete;

    // Frees the tree.
    void Clear();

    // Key of the view whose columns these are; Null when none.
    Variant TblId = Variant::null();
    std::unique_ptr<TTblIt> Root;
    // Free for the owner.
    int Tag = 0;
};
