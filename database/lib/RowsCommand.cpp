#include "database/lib/RowsCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/SavedFltrChoice.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/ReadRight.h"
#include "client/engine/SQL.h"
#include "client/engine/SecretFld.h"
#include "client/engine/Tbl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

namespace {

// The shown columns of a view in tree order: the leaves the builder gave a column number.
void shownColumns(TTblIt *node, QList<TTblIt *> &out)
{
    if (node->ColNum >= 0)
        out << node;
    for (TTblIt *child : node->TblItList)
        shownColumns(child, out);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("да") : QStringLiteral("нет");
}

} // namespace

int RowsCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &ALogin,
                const QString &AViewSId, const QString &AFilter, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    UseServerClock(db);

    session.SignInAs(ALogin);
    TObj *obj = ObjList().GetObjByTable(ATable.toUpper());
    // As the export needs the export right: a user who may list no row of the object is told so, not shown an
    // empty table.
    if (!CanReadTbl(obj))
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права просмотра объекта \"%s\"."), {ALogin, obj->Name()});

    TTbl tbl;
    if (AViewSId.isEmpty())
        tbl.LoadByUser(obj, nullptr, db.CurrentUserId);
    else
        tbl.LoadBySId(obj, nullptr, AViewSId);
    if (!tbl.TblTree.Root)
        RaiseErrFmt(QStringLiteral("У таблицы с кодом \"%d\" нет столбцов."), {tbl.Id()});

    // The saved filters as the grid applies them when it opens: the defaults checked, the forced ones, and the
    // filter asked for chosen as a click in the grid's menu would choose it.
    TSavedFltrChoice choice(QStringLiteral("OBJ_ID"), obj->Id());
    choice.Choose(AFilter, ALogin, obj->Name());

    TSQL sql;
    sql.SetObj(obj);
    sql.AddTbl(obj->PKFld, tbl.TblTree);
    for (TFltr *f : choice.Chosen)
        sql.AddFltr(f);
    sql.AddHideFltrs(&choice.Saved);
    const QString text = sql.GetSelectSQL(true, false);
    AOut << QStringLiteral("-- Пользователь: %1 (%2), объект: %3, таблица: %4")
                .arg(db.CurrentUserName, ALogin, obj->Name())
                .arg(tbl.Id())
         << Qt::endl
         << QStringLiteral("-- Фильтры: %1").arg(choice.Names())
         << Qt::endl
         << text << Qt::endl;

    QList<TTblIt *> columns;
    shownColumns(tbl.TblTree.Root.get(), columns);
    QStringList header;
    for (TTblIt *c : columns)
        header << c->Capt();
    header << QStringLiteral("Права (карточка, изменение, удаление)");
    AOut << header.join(QLatin1Char('\t')) << Qt::endl;

    auto q = db.CreateIBSQLS();
    q->setSQL(text);
    sql.SetFltrParams(*q);
    auto column = [&](int index) { return index >= 0 ? q->field(index) : Variant::null(); };
    int count = 0;
    for (q->execQuery(); !q->eof(); q->next(), ++count) {
        QStringList cells;
        for (TTblIt *c : columns)
            cells << (IsSecretFld(c->Fld()) ? SecretText(q->field(c->ColNum))
                                            : db.VarToStrByFldType(q->field(c->ColNum), c->Fld()->FldType(), true))
                         .replace(QLatin1Char('\t'), QLatin1Char(' '))
                         .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const Variant own = column(sql.OwnSQLFldIndex()), grp = column(sql.GrpAccSQLFldIndex()),
                      usr = column(sql.UsrAccSQLFldIndex());
        cells << QStringLiteral("%1, %2, %3")
                     .arg(yesNo(obj->CanAcc(own, grp, usr, aReadCrd)), yesNo(obj->CanAcc(own, grp, usr, aEdit)),
                          yesNo(obj->CanAcc(own, grp, usr, aFull)));
        AOut << cells.join(QLatin1Char('\t')) << Qt::endl;
    }
    AOut << QStringLiteral("Строк: %1.").arg(count) << Qt::endl;
    return 0;
}
