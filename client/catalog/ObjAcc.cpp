// The row-level rights of TObj (declared in client/catalog/Obj.h).

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"

void TObj::ReadAcc()
{
    ObjList().LoadUOA(DB().CurrentUserId, Id());
}

TFld *TObj::GetAccFld() const
{
    for (TFld *f : FldList)
        if (f->Acc())
            return f;
    return nullptr;
}

bool TObj::CanAcc(const Variant &AOwn, const Variant &AGrp, const Variant &AUsr, TAcc AAcc) const
{
    if (Meta())
        return true;
    if (GetAccFld() && !AOwn.isEmpty()) {
        const TAcc own = UOA->Own();
        if (own != aDetail)
            return own >= AAcc;
        // The user's own level inside the detailed right, else (no row, or one stored as "Как у группы") the
        // level of the owner's group.
        TDB &db = DB();
        const TAcc usr = AUsr.isEmpty() ? aNone : db.CodeToAcc(AUsr);
        if (usr != aNone && usr != aAsGroup)
            return usr >= AAcc;
        return db.CodeToAcc(AGrp.isEmpty() ? Variant::null() : AGrp) >= AAcc;
    }
    return UOA->NoOwn() >= AAcc;
}

void TObj::CheckAdd() const
{
    if (!Meta() && !UOA->AddNew())
        RaiseErrFmt(QStringLiteral("У вас нет доступа добавлять записи в объект \"%s\"."), {Name()});
}
