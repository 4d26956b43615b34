/*
 * Runs a select on a fresh statement and copies its first row into a TSObj, reporting whether any
 * row came back.
 */
#include "client/catalog/FirstRow.h"

#include "client/catalog/SObj.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"

bool LoadFirstRow(TSObj &ATarget, const QStringList &ALines, const QString &AParam, const Variant &AValue)
{
    auto q = DB().CreateIBSQLS();
    q->setSQL(ALines.join(QStringLiteral("\r\n")));
    // An empty parameter name means there is nothing to bind.
    if (!AParam.isEmpty())
        q->setParam(AParam, AValue);
    q->execQuery();
    if (q->eof())
        return false;
    ATarget.CopyDataFrom(*q);
    return true;
}
