#pragma once

#include "client/catalog/SObj.h"

// A user's own width and position of one view column: a row of TBLITUSR; every value Null when the user keeps none.
class TTblItUsr : public TSObj
{
public:
    // The pairs of the catalog entry of TBLITUSR, all Null.
    TTblItUsr();

    Variant Id() const { return Get(QStringLiteral("TBLITUSR_ID")); }
    Variant Width() const { return Get(QStringLiteral("TBLITUSR_WIDTH")); }
    void SetWidth(const Variant &v) { Set(QStringLiteral("TBLITUSR_WIDTH"), v); }
    Variant Pos() const { return Get(QStringLiteral("TBLITUSR_POS")); }
    void SetPos(const Variant &v) { Set(QStringLiteral("TBLITUSR_POS"), v); }
    Variant TblItId() const { return Get(QStringLiteral("TBLIT_ID")); }
    Variant UsrId() const { return Get(QStringLiteral("USR_ID")); }
};
