/*
 * Builds a TBLITUSR row from the process-wide catalog and sets every pair to Null, the state that
 * means the user keeps no width or position.
 */
#include "client/catalog/TblItUsr.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

TTblItUsr::TTblItUsr()
{
    AddAllFld(*ObjList().GetObjByTable(QStringLiteral("TBLITUSR")));
    for (int i = 0; i < Count(); ++i)
        Set(FieldAt(i), Variant::null());
}
