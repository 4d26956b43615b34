/*
 * Builds readable lists of the places in the catalog database that still refer to a field, a link
 * or an object, one grouped SQL query per kind of place. UsageLines runs one query through the
 * caller's statement and appends a heading and one formatted line per row. fltrQuery writes the
 * shared filter-item query in its object or link form, and countOf reads a single total.
 * FldUsageReport covers tables, filters, formulas, value templates and document templates,
 * FldUsage wraps it with triggers, cards and pivot reports, and ObjFltrUsage covers filters using
 * any field of an object. All of them share one statement, so the queries run strictly one after
 * another.
 */
#include "client/engine/FldUsage.h"

#include "client/catalog/Fld.h"
#include "client/core/DB.h"
#include "client/core/UsrTable.h"
#include "client/engine/AutoViewCrd.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

bool UsageLines(FbStatement &AQuery, QStringList &AList, const QString &AHeading, const QString &ALine,
                const QStringList &ASQL, qint64 AId)
{
    // The statement is closed before its text is replaced and again after the rows are read, so
    // consecutive calls can share it; countOf keeps the same order.
    AQuery.close();
    AQuery.setSQL(ASQL.join(QStringLiteral("\r\n")));
    AQuery.setParam(QStringLiteral("ID"), AId);
    bool any = false;
    for (AQuery.execQuery(); !AQuery.eof(); AQuery.next()) {
        // The heading goes in only before the first row, so a query without rows adds nothing. An
        // empty heading lets a caller continue a list that an earlier query started.
        if (!any && !AHeading.isEmpty())
            AList << AHeading;
        any = true;
        // Every column but the last becomes text and the last an integer, matching a line whose
        // final placeholder is %d: the row ("Заказ", 3) with objLine gives "  - в объекте
        // \"Заказ\" 3 раз(а)".
        QVariantList args;
        const int n = AQuery.fieldCount();
        for (int i = 0; i + 1 < n; ++i)
            args << AQuery.field(i).toString();
        args << AQuery.field(n - 1).toInt();
        AList << Format(ALine, args);
    }
    AQuery.close();
    return any;
}

namespace {

// In each line every "%s" takes a text column in select order and the final "%d" takes the count,
// so a query's select list must match the placeholders of the line it is used with.
const QString objLine = QStringLiteral("  - в объекте \"%s\" %d раз(а)");
const QString depLine = QStringLiteral("  - в род. объекте \"%s\" в доч. объекте \"%s\" %d раз(а)");
const QString objFltrLine = QStringLiteral("  - в объекте \"%s\", у пользователя \"%s\", в фильтре \"%s\" %d раз(а)");
const QString depFltrLine =
    QStringLiteral("  - в род. объекте \"%s\" в доч. объекте \"%s\", у пользователя \"%s\", в фильтре \"%s\" %d раз(а)");
const QString frmlLine = QStringLiteral("  - в объекте \"%s\" в поле \"%s\" %d раз(а)");

// The parent and child objects' names of a link aliased D.
const QStringList depJoins{QStringLiteral("join OBJ P on P.OBJ_ID = D.OBJ_ID"),
                           QStringLiteral("join FLD CF on CF.FLD_ID = D.FLD_ID"),
                           QStringLiteral("join OBJ C on C.OBJ_ID = CF.OBJ_ID")};

// Filter items whose field (or path field) is :ID; AFrom/AWhere replace the source and the condition.
QStringList fltrQuery(bool APath, bool ALink, const QString &AFrom = {}, const QString &AWhere = {})
{
    QStringList sql;
    // The link form names the parent and child objects instead of one object, so its select list
    // fits depFltrLine, while the object form fits objFltrLine.
    sql << (ALink ? QStringLiteral("select P.OBJ_NAME, C.OBJ_NAME, U.USR_NAME, F.FLTR_NAME, count(*)")
                  : QStringLiteral("select O.OBJ_NAME, U.USR_NAME, F.FLTR_NAME, count(*)"));
    // AFrom replaces the whole source but must still call the filter items I, because the joins
    // below go through I.FLTR_ID. With APath the items are reached through their path rows X, so a
    // field that appears only inside a path is found as well.
    if (!AFrom.isEmpty())
        sql << AFrom;
    else if (APath)
        sql << QStringLiteral("from FLTRITPT X") << QStringLiteral("join FLTRIT I on I.FLTRIT_ID = X.FLTRIT_ID");
    else
        sql << QStringLiteral("from FLTRIT I");
    sql << QStringLiteral("join FLTR F on F.FLTR_ID = I.FLTR_ID");
    if (ALink)
        sql << QStringLiteral("join DEP D on D.DEP_ID = F.DEP_ID") << depJoins;
    else
        sql << QStringLiteral("join OBJ O on O.OBJ_ID = F.OBJ_ID");
    // The left join keeps filters without an owner, with a null user name. AWhere replaces the
    // whole clause, its "where" included; otherwise the condition tests X.FLD_ID or I.FLD_ID
    // depending on APath. The group-by columns repeat the select's text columns, so count(*) is
    // the number of matching items per filter.
    sql << (QStringLiteral("left join ") + UsrTable(DB()) + QStringLiteral(" U on U.USR_ID = F.USR_ID"))
        << (!AWhere.isEmpty() ? AWhere : APath ? QStringLiteral("where X.FLD_ID = :ID") : QStringLiteral("where I.FLD_ID = :ID"))
        << (ALink ? QStringLiteral("group by P.OBJ_NAME, C.OBJ_NAME, U.USR_NAME, F.FLTR_NAME")
                  : QStringLiteral("group by O.OBJ_NAME, U.USR_NAME, F.FLTR_NAME"));
    return sql;
}

} // namespace

void FldUsageReport(FbStatement &AQuery, QStringList &AList, const TFld *AFld, qint64 AOwnObjId)
{
    const qint64 id = AFld->Id();
    // With AOwnObjId at 0 this reads "V.OBJ_ID <> 0", which keeps every value template whose
    // object key is not 0.
    const QString notOwn = QStringLiteral(" and V.OBJ_ID <> %1").arg(AOwnObjId);
    // T.TMDC_ID is null keeps document-template tables out of this list; the last query reports
    // them separately.
    UsageLines(AQuery, AList, QStringLiteral("- используется в таблицах объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join OBJ O on O.OBJ_ID = T.OBJ_ID"),
                // The view made for an object follows its fields by itself and keeps none of them.
                QStringLiteral("where I.FLD_ID = :ID and T.TMDC_ID is null and T.TBL_SID is distinct from '%1'")
                    .arg(AutoViewCrd::AutoSId),
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    // Link tables keep the same document-template rule but have no exclusion for the generated
    // view.
    UsageLines(AQuery, AList, QStringLiteral("- используется в таблицах дочерних связей:"), depLine,
               QStringList{QStringLiteral("select P.OBJ_NAME, C.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                           QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"),
                           QStringLiteral("join DEP D on D.DEP_ID = T.DEP_ID")}
                   + depJoins
                   + QStringList{QStringLiteral("where I.FLD_ID = :ID and T.TMDC_ID is null"),
                                 QStringLiteral("group by P.OBJ_NAME, C.OBJ_NAME")},
               id);
    // The four filter queries cover a field used directly or inside a path, in filters of objects
    // or of links.
    UsageLines(AQuery, AList, QStringLiteral("- используется в фильтрах объектов:"), objFltrLine,
               fltrQuery(false, false), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в фильтрах объектов:"), objFltrLine,
               fltrQuery(true, false), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в фильтрах дочерних связей:"), depFltrLine,
               fltrQuery(false, true), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в фильтрах дочерних связей:"), depFltrLine,
               fltrQuery(true, true), id);
    // A formula item's FLD_ID names the field that owns the formula and FLD_ID_VALUE the field it
    // refers to. That is why the line names the owner's object and field.
    UsageLines(AQuery, AList, QStringLiteral("- используется в формулах полей:"), frmlLine,
               {QStringLiteral("select O.OBJ_NAME, F.FLD_NAME, count(*)"), QStringLiteral("from FRMLIT I"),
                QStringLiteral("join FLD F on F.FLD_ID = I.FLD_ID"), QStringLiteral("join OBJ O on O.OBJ_ID = F.OBJ_ID"),
                QStringLiteral("where I.FLD_ID_VALUE = :ID"), QStringLiteral("group by O.OBJ_NAME, F.FLD_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в формулах полей:"), frmlLine,
               {QStringLiteral("select O.OBJ_NAME, F.FLD_NAME, count(*)"), QStringLiteral("from FRMLITPT X"),
                QStringLiteral("join FRMLIT I on I.FRMLIT_ID = X.FRMLIT_ID"),
                QStringLiteral("join FLD F on F.FLD_ID = I.FLD_ID"), QStringLiteral("join OBJ O on O.OBJ_ID = F.OBJ_ID"),
                QStringLiteral("where X.FLD_ID = :ID"), QStringLiteral("group by O.OBJ_NAME, F.FLD_NAME")},
               id);
    // notOwn leaves out value templates of the owning object, here and in the path query below.
    UsageLines(AQuery, AList, QStringLiteral("- используется в шаблонах значения объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from OBJVALUE V"),
                QStringLiteral("join OBJ O on O.OBJ_ID = V.OBJ_ID"), QStringLiteral("where V.FLD_ID = :ID") + notOwn,
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в шаблонах значения объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from OBJVALPT X"),
                QStringLiteral("join OBJVALUE V on V.OBJVALUE_ID = X.OBJVALUE_ID"),
                QStringLiteral("join OBJ O on O.OBJ_ID = V.OBJ_ID"), QStringLiteral("where X.FLD_ID = :ID") + notOwn,
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    // The line shows only the template name, but the count column is still selected because
    // UsageLines reads the last column as a number.
    UsageLines(AQuery, AList, QStringLiteral("- используется в шаблонах документов:"),
               QStringLiteral("  - в шаблоне документа \"%s\""),
               {QStringLiteral("select M.TMDC_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join TMDC M on M.TMDC_ID = T.TMDC_ID"),
                QStringLiteral("where I.FLD_ID = :ID"), QStringLiteral("group by M.TMDC_NAME")},
               id);
}

namespace {

// The count query returns one row. Callers test the result, so a zero total adds no line at all.
qint64 countOf(FbStatement &AQuery, const QString &ASQL, qint64 AId)
{
    AQuery.close();
    AQuery.setSQL(ASQL);
    AQuery.setParam(QStringLiteral("ID"), AId);
    AQuery.execQuery();
    const qint64 n = AQuery.field(0).toInt();
    AQuery.close();
    return n;
}

} // namespace

void FldUsage(FbStatement &AQuery, QStringList &AList, const TFld *AFld, bool AAsLink, qint64 AOwnObjId)
{
    const qint64 id = AFld->Id();
    // Triggers along the field's link: TRI rows whose link in DEP has this field. Only a total is
    // reported.
    if (const qint64 n = countOf(AQuery,
                                 QStringLiteral("select count(*)\r\nfrom DEP T0\r\njoin TRI T1 on T1.DEP_ID = "
                                                "T0.DEP_ID\r\nwhere FLD_ID = :ID"),
                                 id))
        AList << Format(AAsLink ? QStringLiteral("- связь используются в триггерах %d раз(а)")
                                : QStringLiteral("- используется в триггерах как поле связи %d раз(а)"),
                        {n});
    // The card made for an object follows its fields by itself and keeps none of them.
    const QString cards = QStringLiteral("where X.FLD_ID = :ID and R.CRD_SID is distinct from '%1'").arg(AutoViewCrd::AutoSId);
    // For a link the cards are listed per object; for a plain field only a total is given. Both
    // leave out the generated card through the cards condition.
    if (AAsLink)
        UsageLines(AQuery, AList, QStringLiteral("- поле связи используется в карточках объектов:"), objLine,
                   {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from CTRL X"),
                    QStringLiteral("join CRD R on R.CRD_ID = X.CRD_ID"),
                    QStringLiteral("join OBJ O on O.OBJ_ID = R.OBJ_ID"), cards, QStringLiteral("group by O.OBJ_NAME")},
                   id);
    else if (const qint64 n = countOf(AQuery,
                                      QStringLiteral("select count(*) from CTRL X join CRD R on R.CRD_ID = X.CRD_ID ")
                                          + cards,
                                      id))
        AList << Format(QStringLiteral("- используется в карточках %d раз(а)"), {n});
    // The pivot queries select a constant 1 as their last column because UsageLines always reads
    // the last column as a count; stLine shows only the report name. A report matching in more
    // than one of its three field columns still gives one line.
    const QString stLine = QStringLiteral("  - в сводной таблице \"%s\"");
    UsageLines(AQuery, AList,
               AAsLink ? QStringLiteral("- поле связи используется в сводных таблицах:")
                       : QStringLiteral("- используется в сводных таблицах:"),
               stLine,
               {QStringLiteral("select T0.ST_NAME, 1"), QStringLiteral("from ST T0"),
                QStringLiteral("where T0.DATFLD_ID = :ID or T0.ROWFLD_ID = :ID or T0.COLFLD_ID = :ID"),
                QStringLiteral("order by T0.ST_NAME")},
               id);
    const QString prefix = AAsLink ? QStringLiteral("- поле связи используется") : QStringLiteral("- используется");
    // The three path tables differ only by name and heading, so one query text serves all of them,
    // with the table name put in by arg.
    const QList<QPair<QString, QString>> paths{
        {QStringLiteral("STDATPT"), QStringLiteral(" в пути к полю данных в сводных таблицах:")},
        {QStringLiteral("STCOLPT"), QStringLiteral(" в пути к полю столбца в сводных таблицах:")},
        {QStringLiteral("STROWPT"), QStringLiteral(" в пути к полю строки в сводных таблицах:")}};
    for (const auto &p : paths)
        UsageLines(AQuery, AList, prefix + p.second, stLine,
                   {QStringLiteral("select S.ST_NAME, 1"), QStringLiteral("from %1 X").arg(p.first),
                    QStringLiteral("join ST S on S.ST_ID = X.ST_ID"), QStringLiteral("where X.FLD_ID = :ID"),
                    QStringLiteral("group by S.ST_NAME"), QStringLiteral("order by S.ST_NAME")},
                   id);
    // Called here so that the sections come in the order the header lists.
    FldUsageReport(AQuery, AList, AFld, AOwnObjId);
    // FLD_ID_VALUE holds the field a condition compares with, in place of a constant.
    const QString value = QStringLiteral("where I.FLD_ID_VALUE = :ID");
    UsageLines(AQuery, AList, QStringLiteral("- используется как значение условия в фильтрах объектов:"), objFltrLine,
               fltrQuery(false, false, {}, value), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется как значение условия в фильтрах дочерних связей:"),
               depFltrLine, fltrQuery(false, true, {}, value), id);
    // Items tied to a link (I.DEP_ID) whose field is this one. Both the source and the condition
    // are replaced, while fltrQuery still adds the filter, owner and object or link joins.
    const QString exists = QStringLiteral("from FLTRIT I join DEP E on E.DEP_ID = I.DEP_ID");
    const QString existsWhere = QStringLiteral("where E.FLD_ID = :ID");
    UsageLines(AQuery, AList, QStringLiteral("- связь используется в условиях \"существует\" в фильтрах объектов:"),
               objFltrLine, fltrQuery(false, false, exists, existsWhere), id);
    UsageLines(AQuery, AList,
               QStringLiteral("- связь используется в условиях \"существует\" в фильтрах дочерних связей:"),
               depFltrLine, fltrQuery(false, true, exists, existsWhere), id);
    // The filters of pivot reports, whichever way a condition uses the field.
    UsageLines(AQuery, AList, QStringLiteral("- используется в фильтрах сводных таблиц:"),
               QStringLiteral("  - в сводной таблице \"%s\", у пользователя \"%s\", в фильтре \"%s\" %d раз(а)"),
               {QStringLiteral("select S.ST_NAME, U.USR_NAME, F.FLTR_NAME, count(*)"), QStringLiteral("from FLTRIT I"),
                QStringLiteral("join FLTR F on F.FLTR_ID = I.FLTR_ID"), QStringLiteral("join ST S on S.ST_ID = F.ST_ID"),
                (QStringLiteral("left join ") + UsrTable(DB()) + QStringLiteral(" U on U.USR_ID = F.USR_ID")),
                QStringLiteral("where F.OBJ_ID is null and F.DEP_ID is null and (I.FLD_ID = :ID or I.FLD_ID_VALUE = :ID"),
                QStringLiteral("or exists (select 1 from FLTRITPT X where X.FLTRIT_ID = I.FLTRIT_ID and X.FLD_ID = :ID)"),
                QStringLiteral("or exists (select 1 from DEP E where E.DEP_ID = I.DEP_ID and E.FLD_ID = :ID))"),
                QStringLiteral("group by S.ST_NAME, U.USR_NAME, F.FLTR_NAME")},
               id);
    // A trigger that names the field in more than one of these three columns is counted once.
    if (const qint64 n = countOf(AQuery,
                                 QStringLiteral("select count(*) from TRI T0 where T0.SFLD_ID = :ID or "
                                                "T0.DFLD_ID = :ID or T0.S2FLD_ID = :ID"),
                                 id))
        AList << Format(QStringLiteral("- используется в триггерах %d раз(а)"), {n});
}

void ObjFltrUsage(FbStatement &AQuery, QStringList &AList, qint64 AObjId)
{
    // An item matches when its field, its value field, a field of its path or the field of its
    // link belongs to the object. All four :ID markers take AObjId.
    const QString uses =
        QStringLiteral("(I.FLD_ID in (select FLD_ID from FLD where OBJ_ID = :ID) or I.FLD_ID_VALUE in (select FLD_ID from "
                       "FLD where OBJ_ID = :ID) or exists (select 1 from FLTRITPT X join FLD XF on XF.FLD_ID = X.FLD_ID "
                       "where X.FLTRIT_ID = I.FLTRIT_ID and XF.OBJ_ID = :ID) or exists (select 1 from DEP E join FLD EF "
                       "on EF.FLD_ID = E.FLD_ID where E.DEP_ID = I.DEP_ID and EF.OBJ_ID = :ID))");
    // One heading serves both queries. The link query gets an empty heading when the object query
    // already wrote it.
    const QString heading = QStringLiteral("- поля и связи используются в фильтрах:");
    // F.OBJ_ID <> :ID leaves out the object's own filters. In the link query only links whose
    // child is the object are left out, so filters of links where it is the parent are still
    // listed.
    const bool any = UsageLines(AQuery, AList, heading, objFltrLine,
                                fltrQuery(false, false, {}, QStringLiteral("where F.OBJ_ID <> :ID and ") + uses), AObjId);
    // A link's own filters go with the link, and so with the object when it is the link's child.
    UsageLines(AQuery, AList, any ? QString() : heading, depFltrLine,
               fltrQuery(false, true, {},
                         QStringLiteral("where CF.OBJ_ID <> :ID and ") + uses),
               AObjId);
}
