#pragma once

#include <QString>

class TFld;
class TJoin;

// One column of a generated statement: a field read in (or written to) one table instance.
class TSQLFld
{
public:
    TSQLFld() = default;
    TSQLFld(TFld *AFld, TJoin *AJoin) : Fld(AFld), Join(AJoin) {}

    TFld *Fld = nullptr;
    TJoin *Join = nullptr;

    // The column's alias in a select: "T", the instance number and the column name (T2NAME).
    QString AliasField() const;
};
