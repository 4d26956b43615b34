/*
 * Prints a tab-separated report of every USR row, ordered by name and then id. Before reading
 * users it builds two lookups. One holds each group's path from the nested-set USRGRP tree; the
 * other holds each user's data-menu object names from UOA in catalog order. Right columns come
 * from UsrMenuRights::AllFields, captioned from the USR catalog fields. The account column appears
 * only when TDbAccounts is enabled.
 */
#include "database/lib/UsersCommand.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/UsrMenuRights.h"
#include "foundation/firebird/FbStatement.h"

#include <QHash>
#include <QTextStream>

namespace {

// Tabs and newlines in stored text would break the row into extra columns or lines, so they become
// spaces.
QString cell(QString AText)
{
    return AText.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

int UsersCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    TObjList &catalog = ObjList();
    TObj *usr = catalog.GetObjByTable(QStringLiteral("USR"));

    // The path of every group from the root, by the nested set.
    QHash<qint64, QString> groupPath;
    {
        auto q = db.CreateIBSQLS();
        // P is G itself or an ancestor of G when P's interval contains G's. Sorting by
        // P.USRGRP_LFT lists the root first. Example: root A (1,10), B (2,5), C (3,4) gives C the
        // path "A/B/C".
        q->setSQL(QStringLiteral("select G.USRGRP_ID, P.USRGRP_NAME\r\n"
                                 "from USRGRP G\r\n"
                                 "join USRGRP P on P.USRGRP_LFT <= G.USRGRP_LFT and P.USRGRP_RGT >= G.USRGRP_RGT\r\n"
                                 "order by G.USRGRP_ID, P.USRGRP_LFT"));
        for (q->execQuery(); !q->eof(); q->next()) {
            // operator[] creates an empty path on the first row of a group, so the first name gets
            // no leading "/".
            QString &path = groupPath[q->field(0).toInt()];
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + q->field(1).toString();
        }
    }

    // The data menu of every user, in catalog order.
    QHash<qint64, QStringList> dataMenu;
    {
        QHash<qint64, QList<qint64>> menuObjs;
        auto q = db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select USR_ID, OBJ_ID from UOA where UOA_MENU = 1"));
        for (q->execQuery(); !q->eof(); q->next())
            menuObjs[q->field(0).toInt()] << q->field(1).toInt();
        // The outer loop runs in catalog order, so each user's names follow that order whatever
        // the UOA row order.
        for (TObj *obj : UsrMenuRights::DataMenuObjs(catalog))
            for (auto it = menuObjs.cbegin(); it != menuObjs.cend(); ++it)
                if (it.value().contains(obj->Id()))
                    dataMenu[it.key()] << obj->Name2();
    }

    const QStringList rightFields = UsrMenuRights::AllFields();
    QStringList rightCaptions;
    for (const QString &f : rightFields) {
        const TFld *fld = usr->GetFldByField(f);
        // A right column missing from the catalog is shown under its column name.
        rightCaptions << (fld ? fld->Name() : f);
    }
    // The hash of an empty password is computed once, with the same provider. A stored hash equal
    // to it marks an open account without showing any password.
    const QString emptyHash = db.Crypt.SHAStr(db.Prov, QString());

    // On a server each user signs in as an account of their own: shown in a last column.
    TDbAccounts accounts(db);
    const bool withAccounts = accounts.Enabled();
    AOut << QStringLiteral("Имя\tЛогин\tГруппа\tМеню\tДанные\tОтметки")
         << (withAccounts ? QStringLiteral("\tУчетная запись") : QString()) << Qt::endl;
    auto q = db.CreateIBSQLS();
    // The six fixed columns come first, so right i is read from field 6 + i below.
    q->setSQL(QStringLiteral("select USR_ID, USR_NAME, USR_LOGIN, USRGRP_ID, USR_HIDE, USR_PAS, ") + rightFields.join(QStringLiteral(", "))
              + QStringLiteral("\r\nfrom USR\r\norder by USR_NAME, USR_ID"));
    int count = 0;
    for (q->execQuery(); !q->eof(); q->next(), ++count) {
        const qint64 id = q->field(0).toInt();
        QStringList rights;
        for (int i = 0; i < rightFields.size(); ++i) {
            const Variant v = q->field(6 + i);
            // A null or false right column leaves the right out of the list.
            if (!v.isEmpty() && v.toBool())
                rights << rightCaptions.at(i);
        }
        QStringList marks;
        const Variant hide = q->field(4);
        if (!hide.isEmpty() && hide.toBool())
            marks << QStringLiteral("скрыт");
        // A null USR_PAS is checked first, so it is reported as having no password rather than
        // compared with the empty hash.
        if (q->field(5).isEmpty())
            marks << QStringLiteral("без пароля, вход невозможен");
        else if (q->field(5).toString() == emptyHash)
            marks << QStringLiteral("пустой пароль");
        const Variant grp = q->field(3);
        // A group id missing from groupPath gives an empty group cell.
        const QString group = grp.isEmpty() ? QStringLiteral("(без группы)") : groupPath.value(grp.toInt());
        QStringList row{cell(q->field(1).toString()), cell(q->field(2).toString()), cell(group),
                        rights.join(QStringLiteral(", ")), cell(dataMenu.value(id).join(QStringLiteral(", "))),
                        marks.join(QStringLiteral(", "))};
        if (withAccounts) {
            const QString account = accounts.AccountName(id);
            // An account not yet on the server is named with a note that dbadmin passwd creates
            // it.
            row << (accounts.Exists(account) ? account
                                             : QStringLiteral("нет (%1 появится после dbadmin passwd)").arg(account));
        }
        AOut << row.join(QLatin1Char('\t')) << Qt::endl;
    }
    // count is advanced once per printed row.
    AOut << QStringLiteral("Пользователей: %1.").arg(count) << Qt::endl;
    return 0;
}
