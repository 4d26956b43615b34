#pragma once

class TFld;

// Stores the formula of a field (its Frml) in FRMLIT and FRMLITPT inside the caller's change transaction, as the
// field card saves it: the field's rows are deleted (their path rows go with them), the tree is numbered as a nested
// set, and the nodes are written depth first, node before children, each as a new FRMLIT row through a record with
// the node's pairs, the constant as locale-free text and the field's key; a node without a key gets one from the
// sequence (and keeps it), a loaded node keeps its own. After each node its path follows as FRMLITPT rows, in order.
// Database errors pass on; the caller rolls back.
void SaveFrml(TFld &AFld);
