#include "client/engine/UOASave.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbError.h"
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
    try {
        rec.Post();
    } catch (...) {
        RethrowUOAConflict(AUOA.ObjId());
    }
    if (isNew)
        AUOA.Set(QStringLiteral("UOA_ID"), rec.RecId());
}

void RethrowUOAConflict(const Variant &AObjId)
{
    try {
        throw;
    } catch (const EFbError &e) {
        // isc_unique_key_violation on UK_UOA; isc_lock_conflict, isc_deadlock, isc_update_conflict on the row
        const bool twice = e.hasGdsCode(335544665) && e.message().contains(QStringLiteral("UK_UOA"));
        const bool locked = e.hasGdsCode(335544345) || e.hasGdsCode(335544336) || e.hasGdsCode(335544451);
        if (!twice && !locked)
            throw;
        const TObj *obj = AObjId.isEmpty() ? nullptr : ObjList().GetObjById(AObjId.toInt());
        RaiseErrFmt(QStringLiteral("Права этого пользователя на объект \"%s\" в это же время сохраняет другой "
                                   "администратор. Выберите пользователя снова, чтобы увидеть сохраненные права, и "
                                   "повторите изменение."),
                    {obj ? obj->Name() : AObjId.toString()});
    }
}
