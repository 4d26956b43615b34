/*
 * Converts a stored variant to text, integer or Boolean. Null raises for the integer and Boolean
 * forms, and Unassigned reads as zero or false.
 */
#include "client/catalog/ObjFld.h"

#include "foundation/ExceptionPos.h"

QString TObjFld::AsString(const Variant &v)
{
    return v.toString();
}

qint64 TObjFld::AsInteger(const Variant &v)
{
    if (v.isNull())
        RaiseErr(QStringLiteral("Variant is null"));
    return v.isUnassigned() ? 0 : v.toInt();
}

bool TObjFld::AsBoolean(const Variant &v)
{
    if (v.isNull())
        RaiseErr(QStringLiteral("Variant is null"));
    return v.isUnassigned() ? false : v.toBool();
}
