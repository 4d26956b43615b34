#pragma once

class TCrd;

// Writing a card back (the card designer). Both run inside the caller's change transaction.
// SaveCrdTree rewrites the card's CTRL rows from its control tree: the old rows are deleted, the tree is renumbered
// depth first from 1 and every control is inserted in pre-order through a record of CTRL (new keys; the keys in
// memory are stale afterwards). SaveCrd writes the card's control-area height, detail-area height and width.
void SaveCrdTree(TCrd &ACrd);
void SaveCrd(TCrd &ACrd);
