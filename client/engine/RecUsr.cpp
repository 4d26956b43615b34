#include "client/engine/RecUsr.h"

#include "client/catalog/Fld.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"

void TRecUsr::SetParam(TRecItem *ARecItem)
{
    if (ARecItem->Fld->Field() != QLatin1String("USR_PAS") || ARecItem->Value().isEmpty()) {
        TRec::SetParam(ARecItem);
        return;
    }
    TDB &db = DB();
    IBSQLC().setParam(ARecItem->Fld->Field(), Variant(db.Crypt.SHAStr(db.Prov, ARecItem->Value().toString())));
}
