#include "client/engine/UOASave.h"

#include "client/catalog/Obj.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/firebird/FbStatement.h"

void SaveUOA(TUOA &AUOA, const QStringList &ALeave)
{
    TRec rec;
    rec.SetObj(const_cast<TObj *>(AUOA.Entry()));
    if (AUOA.Id().isNull()) {
        // Another administrator may have saved a row for this user and object meanwhile: there is one per pair
        // (a unique key), so that row is the one to change.
        auto q = DB().CreateIBSQLC();
        q->setSQL(QStringLiteral("select UOA_ID from UOA where USR_ID = :USR_ID and OBJ_ID = :OBJ_ID"));
        q->setParam(QStringLiteral("USR_ID"), AUOA.UsrId());
        q->setParam(QStringLiteral("OBJ_ID"), AUOA.ObjId());
        q->execQuery();
        if (!q->eof())
            AUOA.Set(QStringLiteral("UOA_ID"), q->field(0));
        q->close();
    }
    const bool isNew = AUOA.Id().isNull();
    if (isNew)
        rec.SetDefaultValues();
    else
        rec.SetRecId(AUOA.Id().toInt());
    // The key is the record's own; the levels are written as Null for aNoAcc, every other pair as it stands.
    for (int i = 0; i < AUOA.Count(); ++i) {
        const QString field = AUOA.FieldAt(i);
        if (field == QStringLiteral("UOA_ID") || ALeave.contains(field))
            continue;
        Variant value = AUOA.ValueAt(i);
        if (field == QStringLiteral("NOOWNACC_ID") && AUOA.NoOwn() <= aNoAcc)
            value = Variant::null();
        else if (field == QStringLiteral("OWNACC_ID") && AUOA.Own() <= aNoAcc)
            value = Variant::null();
        rec.RecItemByField(field)->SetValue(value);
    }
    rec.Post();
    if (isNew)
        AUOA.Set(QStringLiteral("UOA_ID"), rec.RecId());
}
