/*
 * Exports one view of an object's rows for a given login, checking as the client would. The
 * encoding is parsed first, so a bad value fails before any connection is made. After sign-in, the
 * object is found by its table name and the user's export right is checked. Then the view is
 * loaded, the saved filters are chosen and TSQL builds the select that TExport writes. Sign-in
 * must come before these steps, because the right check and the user's own view use the signed-in
 * user.
 */
#include "database/lib/ExportCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/SavedFltrChoice.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/ClientSettings.h"
#include "client/core/DB.h"
#include "client/engine/Export.h"
#include "client/engine/Fltr.h"
#include "client/engine/SQL.h"
#include "client/engine/Tbl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QRegularExpression>
#include <QTextStream>

namespace {

// "utf-8" or "cpNNNN"; empty: the system's code page (0).
TExportEncoding ParseEncoding(const QString &AText, int &ACodePage)
{
    ACodePage = 0;
    // Case and surrounding spaces are ignored, so " Windows-1251 " matches the pattern below with
    // code page 1251.
    const QString t = AText.trimmed().toLower();
    if (t.isEmpty())
        return TExportEncoding::CodePage;
    if (t == QLatin1String("utf-8") || t == QLatin1String("utf8"))
        return TExportEncoding::Utf8;
    // Exactly four digits are required, so "cp866" or "cp125" is refused with an error.
    static const QRegularExpression cp(QStringLiteral("^(cp|windows-)(\\d{4})$"));
    const auto m = cp.match(t);
    if (!m.hasMatch())
        RaiseErrFmt(QStringLiteral("Неизвестная кодировка \"%s\": укажите utf-8 или cp1251."), {AText});
    ACodePage = m.captured(2).toInt();
    return TExportEncoding::CodePage;
}

} // namespace

int ExportCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                  const TExportCommandArgs &AArgs, QTextStream &AOut)
{
    int codePage = 0;
    const TExportEncoding encoding = ParseEncoding(AArgs.Encoding, codePage);
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    UseServerClock(db);
    session.SignInAs(AArgs.Login);
    // Table names are upper-cased here, so "orders" finds the object of ORDERS.
    TObj *obj = ObjList().GetObjByTable(ATable.toUpper());
    if (!obj->UOA->Export())
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права экспорта из объекта \"%s\"."),
                    {AArgs.Login, obj->Name()});

    TTbl tbl;
    bool isId = false;
    // A view given as all digits, like "12", is loaded by id and must belong to this object. Any
    // other text is taken as the view's identifier.
    const qint64 viewId = AArgs.View.toLongLong(&isId);
    if (AArgs.View.isEmpty())
        tbl.LoadByUser(obj, nullptr, db.CurrentUserId);
    else if (isId) {
        tbl.LoadById(viewId);
        // An empty ObjId means no view with that id was loaded.
        if (tbl.ObjId().isEmpty() || tbl.ObjId().toInt() != obj->Id())
            RaiseErrFmt(QStringLiteral("Таблица с кодом \"%d\" не относится к объекту \"%s\"."), {viewId, obj->Name()});
    } else
        tbl.LoadBySId(obj, nullptr, AArgs.View);
    // A view without a column tree has nothing to select or write.
    if (!tbl.TblTree.Root)
        RaiseErrFmt(QStringLiteral("У таблицы с кодом \"%d\" нет столбцов."), {tbl.Id()});

    // The saved filters as the grid applies them when it opens, and the one asked for chosen as in its menu.
    TSavedFltrChoice choice(QStringLiteral("OBJ_ID"), obj->Id());
    choice.Choose(AArgs.Filter, AArgs.Login, obj->Name());

    TSQL sql;
    sql.SetObj(obj);
    sql.AddTbl(obj->PKFld, tbl.TblTree);
    for (TFltr *f : choice.Chosen)
        sql.AddFltr(f);
    // The hidden saved filters are added after the chosen ones.
    sql.AddHideFltrs(&choice.Saved);
    auto q = db.CreateIBSQLS();
    q->setSQL(sql.GetSelectSQL(true, false));
    sql.SetFltrParams(*q);

    TExport exp;
    exp.Open(AArgs.Output, encoding, codePage);
    exp.RunQuery(*q, TExport::ViewExportColumns(tbl.TblTree, true));
    AOut << QStringLiteral("Объект: %1, таблица: %2, файл: %3 (%4).")
                .arg(obj->Name())
                .arg(tbl.Id())
                .arg(AArgs.Output,
                     encoding == TExportEncoding::Utf8 ? QStringLiteral("UTF-8")
                                                       : QStringLiteral("кодовая страница %1").arg(
                                                             codePage ? codePage : ClientSettings::Read().AnsiCodePage))
         << Qt::endl
         << QStringLiteral("Фильтры: %1.").arg(choice.Names()) << Qt::endl;
    AOut << exp.ProgressText() << Qt::endl << QStringLiteral("Экспорт завершен.") << Qt::endl;
    return 0;
}
