#include "client/engine/FldUsage.h"

#include "client/catalog/Fld.h"
#include "client/engine/AutoViewCrd.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

bool UsageLines(FbStatement &AQuery, QStringList &AList, const QString &AHeading, const QString &ALine,
                const QStringList &ASQL, qint64 AId)
{
    AQuery.close();
    AQuery.setSQL(ASQL.join(QStringLiteral("\r\n")));
    AQuery.setParam(QStringLiteral("ID"), AId);
    bool any = false;
    for (AQuery.execQuery(); !AQuery.eof(); AQuery.next()) {
        if (!any && !AHeading.isEmpty())
            AList << AHeading;
        any = true;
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

QStringList fltrQuery(bool APath, bool ALink)
{
    QStringList sql;
    sql << (ALink ? QStringLiteral("select P.OBJ_NAME, C.OBJ_NAME, U.USR_NAME, F.FLTR_NAME, count(*)")
                  : QStringLiteral("select O.OBJ_NAME, U.USR_NAME, F.FLTR_NAME, count(*)"));
    if (APath)
        sql << QStringLiteral("from FLTRITPT X") << QStringLiteral("join FLTRIT I on I.FLTRIT_ID = X.FLTRIT_ID");
    else
        sql << QStringLiteral("from FLTRIT I");
    sql << QStringLiteral("join FLTR F on F.FLTR_ID = I.FLTR_ID");
    if (ALink)
        sql << QStringLiteral("join DEP D on D.DEP_ID = F.DEP_ID") << depJoins;
    else
        sql << QStringLiteral("join OBJ O on O.OBJ_ID = F.OBJ_ID");
    sql << QStringLiteral("left join USR U on U.USR_ID = F.USR_ID")
        << (APath ? QStringLiteral("where X.FLD_ID = :ID") : QStringLiteral("where I.FLD_ID = :ID"))
        << (ALink ? QStringLiteral("group by P.OBJ_NAME, C.OBJ_NAME, U.USR_NAME, F.FLTR_NAME")
                  : QStringLiteral("group by O.OBJ_NAME, U.USR_NAME, F.FLTR_NAME"));
    return sql;
}

} // namespace

void FldUsageReport(FbStatement &AQuery, QStringList &AList, const TFld *AFld)
{
    const qint64 id = AFld->Id();
    UsageLines(AQuery, AList, QStringLiteral("- используется в таблицах объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join OBJ O on O.OBJ_ID = T.OBJ_ID"),
                // The view made for an object follows its fields by itself and keeps none of them.
                QStringLiteral("where I.FLD_ID = :ID and T.TMDC_ID is null and T.TBL_SID is distinct from '%1'")
                    .arg(AutoViewCrd::AutoSId),
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в таблицах дочерних связей:"), depLine,
               QStringList{QStringLiteral("select P.OBJ_NAME, C.OBJ_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                           QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"),
                           QStringLiteral("join DEP D on D.DEP_ID = T.DEP_ID")}
                   + depJoins
                   + QStringList{QStringLiteral("where I.FLD_ID = :ID and T.TMDC_ID is null"),
                                 QStringLiteral("group by P.OBJ_NAME, C.OBJ_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в фильтрах объектов:"), objFltrLine,
               fltrQuery(false, false), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в фильтрах объектов:"), objFltrLine,
               fltrQuery(true, false), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в фильтрах дочерних связей:"), depFltrLine,
               fltrQuery(false, true), id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в фильтрах дочерних связей:"), depFltrLine,
               fltrQuery(true, true), id);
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
    UsageLines(AQuery, AList, QStringLiteral("- используется в шаблонах значения объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from OBJVALUE V"),
                QStringLiteral("join OBJ O on O.OBJ_ID = V.OBJ_ID"), QStringLiteral("where V.FLD_ID = :ID"),
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в пути к полю в шаблонах значения объектов:"), objLine,
               {QStringLiteral("select O.OBJ_NAME, count(*)"), QStringLiteral("from OBJVALPT X"),
                QStringLiteral("join OBJVALUE V on V.OBJVALUE_ID = X.OBJVALUE_ID"),
                QStringLiteral("join OBJ O on O.OBJ_ID = V.OBJ_ID"), QStringLiteral("where X.FLD_ID = :ID"),
                QStringLiteral("group by O.OBJ_NAME")},
               id);
    UsageLines(AQuery, AList, QStringLiteral("- используется в шаблонах документов:"),
               QStringLiteral("  - в шаблоне документа \"%s\""),
               {QStringLiteral("select M.TMDC_NAME, count(*)"), QStringLiteral("from TBLIT I"),
                QStringLiteral("join TBL T on T.TBL_ID = I.TBL_ID"), QStringLiteral("join TMDC M on M.TMDC_ID = T.TMDC_ID"),
                QStringLiteral("where I.FLD_ID = :ID"), QStringLiteral("group by M.TMDC_NAME")},
               id);
}
