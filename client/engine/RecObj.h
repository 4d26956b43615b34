#pragma once

#include "client/catalog/ObjValueList.h"
#include "client/engine/Rec.h"

// A record of OBJ as the object card edits it. A new object's table is "TBL" followed by its key unless a name was
// given (then it is upper-cased); a new object's value template starts as "%s". Clearing OBJ_REF (with events on)
// clears OBJ_HASTREE, since only a reference book may have a hierarchy. The value-template entries are edited as a
// copy of the object's list (TmplFldList, loaded with the key; Modified set by the editor) and written by SaveObj.
class TRecObj : public TRec
{
public:
    using TRec::TRec;

    TObjValueList TmplFldList;

    void SetRecId(qint64 AId) override;
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;
    using TRec::SetDefaultValues;

protected:
    void AssignNewId() override;
    void RecItemChanged(TRecItem *ARecItem) override;
};
