/*
 * Implements the notices command. It signs in the user given by --as and builds the list of notice
 * pairs, each a date field of some object. For each pair it selects that user's due records
 * through NoticeSelectNew, adds the key column and sorts by date, newest first. The rows are
 * collected before printing, so each pair's heading can show its count; a grand total comes last.
 */
#include "database/lib/NoticesCommand.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/Join.h"
#include "client/engine/SQL.h"
#include "client/outputcore/NoticeFltr.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/DbAdminArgs.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

int NoticesCommand(const DbAdminArgs &AArgs, QTextStream &AOut, QTextStream &)
{
    TCatalogSession session(AArgs.location(), AArgs.connectionParams);
    TDB &db = session.db;
    const QString login = AArgs.value(QStringLiteral("as"));
    session.SignInAs(login);

    TFldPairList pairs;
    BuildFldPairList(pairs);
    int total = 0;
    for (const auto &pair : pairs) {
        TObj *obj = pair->DateFld->Obj();
        TSQL sql;
        // NoticeSelectNew fills sql with the select for this pair and the signed-in user, and
        // reports which column holds the date.
        const TNoticeSelect sel = NoticeSelectNew(sql, *pair, db.CurrentUserId);
        const int dateCol = sel.DateCol;
        // The key column is added after the notice select is built, and its index is kept for
        // reading.
        const int keyCol = sql.AddFld(obj->PKFld);
        // The sort uses the date field over the first join of the select, in descending order.
        sql.SortSQLFld = TSQLFld(pair->DateFld, sql.JoinList().front().get());
        sql.SortDesc = true;
        auto q = db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(true, false));
        // The filter parameters are bound after the SQL text is set on the statement.
        sql.SetFltrParams(*q);
        QStringList rows;
        for (q->execQuery(); !q->eof(); q->next())
            rows << QStringLiteral("  %1\t%2").arg(q->field(keyCol).toString(),
                                                   db.VarToStrByFldType(q->field(dateCol), ftDateTime, true));
        // Printing after the loop lets the heading carry the number of rows, for example
        // "Object>Date: 3", before those three lines.
        AOut << QStringLiteral("%1>%2: %3").arg(obj->Name(), pair->DateFld->Name()).arg(rows.size()) << Qt::endl;
        for (const QString &r : rows)
            AOut << r << Qt::endl;
        total += int(rows.size());
    }
    AOut << QStringLiteral("Напоминаний: %1.").arg(total) << Qt::endl;
    return 0;
}
