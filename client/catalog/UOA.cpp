/*
 * Wraps one UOA rights row as name/value pairs. The two access levels are stored as codes and
 * converted through DB()'s AccToCode and CodeToAcc. InitData uses the catalog entry kept in
 * m_entry to find which columns are Boolean and sets them false.
 */
#include "client/catalog/UOA.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

TUOA::TUOA(const TObjList &ACatalog) : m_entry(ACatalog.GetObjByTable(QStringLiteral("UOA")))
{
    AddAllFld(*m_entry);
}

TUOA::TUOA(const TSObjShape &AShape, const TObj *AEntry) : TSObj(AShape), m_entry(AEntry) {}

TUOA::~TUOA() = default;

void TUOA::InitData(const Variant &AUsrId, const Variant &AObjId)
{
    Set(QStringLiteral("UOA_ID"), Variant::null());
    Set(QStringLiteral("USR_ID"), AUsrId);
    Set(QStringLiteral("OBJ_ID"), AObjId);
    SetNoOwn(aNoAcc);
    SetOwn(aNoAcc);
    // Without a catalog entry the flag columns keep whatever values they had.
    if (m_entry)
        for (const TFld *f : m_entry->FldList)
            if (f->FldType() == ftBool)
                Set(f->Field(), false);
}

TAcc TUOA::NoOwn() const
{
    return DB().CodeToAcc(NoOwnId());
}

void TUOA::SetNoOwn(TAcc AAcc)
{
    Set(QStringLiteral("NOOWNACC_ID"), DB().AccToCode(AAcc));
}

TAcc TUOA::Own() const
{
    return DB().CodeToAcc(OwnId());
}

void TUOA::SetOwn(TAcc AAcc)
{
    Set(QStringLiteral("OWNACC_ID"), DB().AccToCode(AAcc));
}
