/*
 * Defined here, where TTblIt is complete, so that Root's unique_ptr can destroy the tree.
 */
#include "client/catalog/TblTree.h"

#include "client/catalog/TblIt.h"

TTblTree::TTblTree() = default;

TTblTree::~TTblTree() = default;

void TTblTree::Clear()
{
    Root.reset();
}
