#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/FmCrd.h"

class TFld;
class TPnCtrlTri;

// The summary-trigger card (card "All" of TRI). Saving a new trigger checks it (TriSave: the card's checks in their
// order and the question about formulas), then posts the TRI row, creates the database triggers with the
// recalculation the box asks for and marks a replacing trigger's destination, in one transaction, and raises the
// fields' counts in memory. A stored trigger is only shown: it is never changed.
class TFmCrdTri : public TFmCrd
{
    Q_OBJECT
public:
    TFmCrdTri(TObj *AObj, TCardMode ACardMode, TTriRole AFldTri, TFld *AFld);

    TTriRole FldTri;
    TFld *Fld;
    TPnCtrlTri *PnCtrlTri() const;
    void Save() override;

protected:
    void CreatePnCtrl() override;
};
