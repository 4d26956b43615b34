/*
 * Builds and runs the Firebird DDL that shapes the catalog's tables: tables with their primary key
 * and sequence, fields by type, foreign keys, and before-delete triggers that remove child rows.
 * Each *Text method passes every identifier through SqlIdent::Check before splicing it into the
 * statement, and returns the text without running it. The matching action method hands that text
 * to execDDL, which first releases the gateway's prepared statements and then executes the text on
 * a fresh statement from CreateIBSQLC.
 */
#include "client/core/DB.h"

#include "client/core/CodeEnums.h"
#include "client/core/SqlIdent.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

using SqlIdent::Check;

namespace {

QString notNullText(bool on)
{
    // An empty result makes the clause drop out of the field text, leaving only extra spaces
    // there.
    return on ? QStringLiteral("not null") : QString();
}

QString def0Text(bool on)
{
    return on ? QStringLiteral("default 0") : QString();
}

} // namespace

void TDB::execDDL(const QString &sql)
{
    // The gateway's own statements stay prepared between calls; a prepared statement keeps the tables it (or a
    // trigger it fires) uses "in use", which would refuse dropping them.
    IBSQLS->releaseHandles();
    IBSQLC->releaseHandles();
    auto q = CreateIBSQLC();
    // DDL and PSQL text go to the server as written, with no parameter parsing.
    q->setParamCheck(false);
    q->setSQL(sql);
    q->execQuery();
}

QString TDB::FldTypeToDomen(TFldType AFldType)
{
    // Maps the numeric field types to the database domain named for them, with ftBool sharing
    // INTEG here; any other type raises an error naming the type.
    switch (AFldType) {
    case ftBool:
    case ftInteg: return QStringLiteral("INTEG");
    case ftNum182: return QStringLiteral("NUM182");
    case ftNum183: return QStringLiteral("NUM183");
    case ftNum184: return QStringLiteral("NUM184");
    default: break;
    }
    RaiseErrFmt(QStringLiteral("TMain.FldTypeToDomen: Недопустимый тип поля \"%s\""), {FldTypeToName(AFldType)});
}

QStringList TDB::CreateTableText(const QString &ATable, const QString &APKField)
{
    Check(ATable);
    Check(APKField);
    // Three statements in order: the table with its key column of domain PK, the constraint
    // PK_<table>, and a sequence named after the key field. For ("ORD", "ORD_ID") the sequence is
    // ORD_ID, the same name TInsert derives for table ORD.
    return {Format(QStringLiteral("create table %s (%s PK NOT NULL)"), {ATable, APKField}),
            Format(QStringLiteral("alter table %s add constraint PK_%s primary key (%1:s)"), {ATable, APKField}),
            Format(QStringLiteral("create sequence %s"), {APKField})};
}

void TDB::CreateTable(const QString &ATable, const QString &APKField)
{
    for (const QString &sql : CreateTableText(ATable, APKField))
        execDDL(sql);
}

void TDB::DropTable(const QString &ATable, const QString &APKField)
{
    // The sequence is named after the key field, as CreateTableText made it, so the same APKField
    // must be passed to drop it.
    execDDL(Format(QStringLiteral("drop table %s"), {Check(ATable)}));
    execDDL(Format(QStringLiteral("drop sequence %s"), {Check(APKField)}));
}

QString TDB::CreateFieldText(const QString &ATable, const QString &AField, bool ANotNull, bool ADef0,
                             TFldType AFldType, int ASize)
{
    Check(ATable);
    Check(AField);
    const QString nn = notNullText(ANotNull);
    // Each type maps to its column declaration; for ftStr with size 50 and not null the text is
    // "alter table T add NAME varchar(50) character set UTF8 not null collate UNICODE_CI". The
    // default-0 clause is used only for BOOL and the numeric domains.
    switch (AFldType) {
    case ftStr:
        return Format(QStringLiteral("alter table %s add %s varchar(%d) character set UTF8 %s collate UNICODE_CI"),
                      {ATable, AField, ASize, nn});
    case ftFK: return Format(QStringLiteral("alter table %s add %s FK %s"), {ATable, AField, nn});
    case ftBool:
        return Format(QStringLiteral("alter table %s add %s BOOL %s %s"), {ATable, AField, def0Text(ADef0), nn});
    case ftInteg:
    case ftNum182:
    case ftNum183:
    case ftNum184:
        return Format(QStringLiteral("alter table %s add %s %s %s %s"),
                      {ATable, AField, FldTypeToDomen(AFldType), def0Text(ADef0), nn});
    case ftDate: return Format(QStringLiteral("alter table %s add %s DATE %s"), {ATable, AField, nn});
    case ftDateTime: return Format(QStringLiteral("alter table %s add %s TIMESTAMP %s"), {ATable, AField, nn});
    // The key column is made together with the table, so there is nothing to add; CreateField
    // takes the empty text as nothing to run.
    case ftPK: return QString();
    default: break;
    }
    RaiseErrFmt(QStringLiteral("TDB.CreateField: Неизвестный тип поля \"%s\"."), {FldTypeToName(AFldType)});
}

void TDB::CreateField(const QString &ATable, const QString &AField, bool ANotNull, bool ADef0, TFldType AFldType,
                      int ASize)
{
    const QString sql = CreateFieldText(ATable, AField, ANotNull, ADef0, AFldType, ASize);
    if (!sql.isEmpty())
        execDDL(sql);
}

void TDB::DropField(const QString &ATable, const QString &AField)
{
    execDDL(Format(QStringLiteral("alter table %s drop %s"), {Check(ATable), Check(AField)}));
}

void TDB::ChangeFldLen(const QString &ATable, const QString &AField, int ANewLen)
{
    // Retypes the column to varchar(ANewLen), whatever its current type.
    execDDL(Format(QStringLiteral("alter table %s alter %s type varchar(%d)"), {Check(ATable), Check(AField), ANewLen}));
}

QString TDB::CreateFKText(const QString &AChildObjTable, const QString &AParentObjTable, const QString &AChildField,
                          const QString &AParentObjPKField, TFKRule AFKRule)
{
    Check(AChildObjTable);
    Check(AParentObjTable);
    Check(AChildField);
    Check(AParentObjPKField);
    // The indexed placeholders repeat the child table and field, so the constraint is named
    // FK_<child>_<field>. For ("ORD", "CLIENT", "CLIENT_ID", "CLIENT_ID") it is FK_ORD_CLIENT_ID,
    // referencing CLIENT(CLIENT_ID). Updates of the parent key always cascade; only the delete
    // rule comes from AFKRule.
    return Format(QStringLiteral("alter table %0:s add constraint FK_%0:s_%2:s\r\n"
                                 "foreign key (%2:s) references %1:s(%3:s)\r\n"
                                 "on delete %s on update CASCADE"),
                  {AChildObjTable, AParentObjTable, AChildField, AParentObjPKField, FKRuleToSQL(AFKRule)});
}

void TDB::CreateFK(const QString &AChildObjTable, const QString &AParentObjTable, const QString &AChildField,
                   const QString &AParentObjPKField, TFKRule AFKRule)
{
    execDDL(CreateFKText(AChildObjTable, AParentObjTable, AChildField, AParentObjPKField, AFKRule));
}

QString TDB::CreateFKTriggerText(const QString &AParentTable, const QString &AChildTable, const QString &APKField,
                                 const QString &AFKField)
{
    Check(AParentTable);
    Check(AChildTable);
    Check(APKField);
    Check(AFKField);
    // A before-delete trigger on the parent deletes the child rows whose AFKField equals the
    // deleted row's APKField. It is named FK_<parent>_<child>, so DropFKTrigger can find it from
    // the two table names alone.
    return QStringList{Format(QStringLiteral("create trigger FK_%s_%s for %s"), {AParentTable, AChildTable, AParentTable}),
                       QStringLiteral("active before delete position 0"),
                       QStringLiteral("as"),
                       QStringLiteral("begin"),
                       QStringLiteral("  delete"),
                       Format(QStringLiteral("  from %s"), {AChildTable}),
                       Format(QStringLiteral("  where %s = OLD.%s;"), {AFKField, APKField}),
                       QStringLiteral("end")}
        .join(QStringLiteral("\r\n"));
}

void TDB::CreateFKTrigger(const QString &AParentTable, const QString &AChildTable, const QString &APKField,
                          const QString &AFKField)
{
    execDDL(CreateFKTriggerText(AParentTable, AChildTable, APKField, AFKField));
}

void TDB::DropFKTrigger(const QString &AParentTable, const QString &AChildTable)
{
    execDDL(Format(QStringLiteral("drop trigger FK_%s_%s"), {Check(AParentTable), Check(AChildTable)}));
}
