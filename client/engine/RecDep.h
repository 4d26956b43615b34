#pragma once

#include "client/engine/Rec.h"

// A record of DEP as the link card edits it. The virtual items describe the link field that a new link creates in
// the child object (OBJ_ID_V the child object, FLD_FIELD_V its column, FLD_NAME_V its name, FLD_NOTNULL_V whether
// it is mandatory). A new link under a parent object (SetDefaultValues with the parent's OBJ_ID) proposes the
// parent's name as the field's name and the rule cascade; loading a key fills the virtual items from the child
// field.
class TRecDep : public TRec
{
public:
    using TRec::TRec;

    void SetRecId(qint64 AId) override;
    // ADep is the link from OBJ to DEP ("Дочерние связи") and AParentId the parent object's key, as the links tab
    // of the object card passes them.
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;
    using TRec::SetDefaultValues;
};
