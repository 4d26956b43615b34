#pragma once

class QObject;
class TFltr;
class TFmCrd;

// The quick filter: the conditions the user filled in on a quick-filter card (FltrCrdCreate), put into AFltr under
// an And root, one per modified control with a value: "containing" for text fields, "equal" for the others. AFltr
// is emptied first and stays empty when nothing was filled in. A field type without a quick-filter condition raises
// an error positioned at APos. UI thread only.
void FltrCrdToFltr(TFmCrd &ACrd, TFltr &AFltr, QObject *APos);
