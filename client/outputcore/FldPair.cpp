/*
 * Empties the list, then pairs each field of each catalog object whose Notice() holds with that
 * object's GetAccFld() result, so all notice fields of one object share its owner field.
 */
#include "client/outputcore/FldPair.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

void BuildFldPairList(TFldPairList &AList)
{
    AList.clear();
    for (TObj *obj : ObjList()) {
        TFld *own = obj->GetAccFld();
        for (TFld *fld : obj->FldList)
            if (fld->Notice()) {
                auto pair = std::make_unique<TFldPair>();
                pair->DateFld = fld;
                pair->OwnFld = own;
                AList.push_back(std::move(pair));
            }
    }
}
