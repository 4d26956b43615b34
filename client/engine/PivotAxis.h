#pragma once

#include "client/catalog/FldList.h"
#include "client/core/CodeEnums.h"

class TFld;

// One axis of a pivot report (rows, columns or data): a field, the path of link fields from the report's object to
// the object that holds it (empty for a field of the object itself) and, for a date field on the row or column
// axis, the period its values are grouped into. The field and the path's fields are catalog entries, not owned.
struct TPivotAxis
{
    TFld *Fld = nullptr;
    TFldList Path;
    TDateGrp Grp = dgNone;

    // Sets the field and its path (the grouping: dgMonth for a date field, else dgNone); null clears the axis.
    void Set(TFld *AFld, const TFldListBase &APath);
    void Clear();
    // A date or date-time field (grouped into periods).
    bool IsDate() const;
    // The path's field names, each followed by ">", then the field's name (empty without a field).
    QString Text() const;
};
