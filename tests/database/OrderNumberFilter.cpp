/*
 * Builds one TFltr in memory and saves it. The catalog's ORD object supplies both the grid's
 * object id and the ORD_NUM field of the filter's only condition. Save assigns the key that is
 * returned.
 */
#include "tests/database/OrderNumberFilter.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "tests/support/database/DbAdminRun.h"

qint64 SaveOrderNumberFilter(const char *AName, qint64 AReport, qint64 AOwner, const char *AAccF, const char *ANumber,
                             bool ANo)
{
    TFltr f;
    f.SetName(QString::fromUtf8(AName));
    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    // A report filter is tied through ST_ID instead of the object id, so an AReport of 0 selects
    // the orders' grid.
    if (AReport)
        f.Set(QStringLiteral("ST_ID"), Variant(AReport));
    else
        f.SetObjId(ord->Id());
    f.SetUsrId(AOwner);
    // The access level is stored as ACCF_ID, so the SID is resolved on the database the gateway
    // has open.
    f.SetAccFId(QueryValue(DB().GetDatabaseName(),
                           QStringLiteral("select ACCF_ID from ACCF where ACCF_SID = '%1'").arg(QString::fromLatin1(AAccF))));
    // There is one top-level condition with no parent node, and ANo negates the "containing" match
    // against the constant ANumber.
    f.AddChild(nullptr, Variant::null(), ord->GetFldByField(QStringLiteral("ORD_NUM")), nullptr, ANo, fitContaining,
               fitvConst, QString::fromLatin1(ANumber), fifNone, nullptr, Variant::null());
    f.Save(false);
    // Id is only set by Save, so it is read after it.
    return f.Id().toInt();
}
