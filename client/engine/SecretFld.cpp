/*
 * Recognizes the one secret column, USR_PAS of table USR, and masks its value for display.
 */
#include "client/engine/SecretFld.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"

bool IsSecretFld(const TFld *AFld)
{
    // A null field, or one without an object, is not secret.
    return AFld && AFld->Field() == QLatin1String("USR_PAS") && AFld->Obj()
        && AFld->Obj()->Table() == QLatin1String("USR");
}

QString SecretText(const Variant &AValue)
{
    return AValue.isEmpty() ? QString() : QStringLiteral("••••••");
}
