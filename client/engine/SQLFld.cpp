/*
 * Builds a select column's alias from its instance's join number and its checked column name.
 */
#include "client/engine/SQLFld.h"

#include "client/catalog/Fld.h"
#include "client/core/SqlIdent.h"
#include "client/engine/Join.h"

QString TSQLFld::AliasField() const
{
    return QLatin1Char('T') + QString::number(Join->Index) + SqlIdent::Check(Fld->Field());
}
