/*
 * Builds the USR column lists and the data-menu object list. The two field lists are
 * function-local statics, built once on first use and handed out by reference.
 */
#include "client/engine/UsrMenuRights.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

namespace UsrMenuRights {

const QStringList &ReportFields()
{
    static const QStringList fields{QStringLiteral("USR_ST")};
    return fields;
}

const QStringList &SettingFields()
{
    static const QStringList fields{QStringLiteral("USR_CONF"), QStringLiteral("USR_ACC"), QStringLiteral("USR_FLTR"),
                                    QStringLiteral("USR_TMDC"), QStringLiteral("USR_PARAMS")};
    return fields;
}

QStringList AllFields()
{
    return ReportFields() + SettingFields();
}

QList<TObj *> DataMenuObjs(const TObjList &ACatalog)
{
    QList<TObj *> objs;
    // Catalog objects (Meta) and objects flagged NoMenu are skipped. The rest keep the catalog's
    // iteration order.
    for (TObj *obj : ACatalog)
        if (!obj->Meta() && !obj->NoMenu())
            objs << obj;
    return objs;
}

} // namespace UsrMenuRights
