#pragma once

#include "client/catalog/Frml.h"
#include "client/engine/Rec.h"

class TObj;

// A record of FLD as the field card edits it. The virtual items carry what the row itself does not: OBJ_ID_V and
// FKRULE_ID_V the link of a link field (target object and delete rule), FLD_FRML_V the formula's text; the formula
// itself is Frml (edited by the formula editor and set with SetFrml, which marks FrmlModified). Loading a key fills
// them from the in-memory field. A new field's column is "FLD" followed by its key unless a name was given (then it
// is upper-cased).
//
// With events on (NoEvents false) a user's change follows the card's rules: a new type clears the link unless it is
// a link field, takes the type's default length, drops a formula the type cannot have, gives a Boolean field the
// formula 0 (new rows start false) and clears three-state and notice where they do not apply; choosing a target
// proposes the field's name (kept in LastFldName while it was not edited) and the delete rule (no action for a
// reference book, else set null); a virtual field has length 0.
class TRecFld : public TRec
{
public:
    using TRec::TRec;

    // The name last proposed from a link target.
    QString LastFldName;
    TFrml Frml;
    bool FrmlModified = false;

    // Replaces the formula by a copy of AFrml; FLD_FRML_V shows its text and FLD_HASFRML follows.
    void SetFrml(const TFrml &AFrml);
    void ClearFrml();
    // The object the link field refers to (OBJ_ID_V), or null.
    TObj *TargetObj() const;

    void SetRecId(qint64 AId) override;

protected:
    void AssignNewId() override;
    void RecItemChanged(TRecItem *ARecItem) override;

private:
    void FrmlChanged();
};
