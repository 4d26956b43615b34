#pragma once

class TFld;

// The link of one object field to a column of an import file: the column's index (-1 for none) and whether the
// field's value was already set for the line being imported.
class TLink
{
public:
    explicit TLink(TFld *AFld) : Fld(AFld) {}

    TFld *Fld;
    int FileFldIndex = -1;
    bool Imported = false;
};
