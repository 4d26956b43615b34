/*
 * Makes and removes the per-object history trigger, and sets the attachment's user context that
 * the trigger reads. Text only builds text: for each column it writes one guarded insert into HIST
 * in each of the insert, update and delete branches, under a header that resolves the user and the
 * row key. Create reads the object's table and its non-virtual FLD rows and passes them to Text.
 * It then runs the result and grants the trigger what it needs on HIST, the HIST_ID sequence,
 * USRPUB and INFO. Drop and On look in the system catalog first, so they answer quietly where the
 * trigger or the switch column is absent.
 */
#include "client/core/HistTrigger.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/SqlIdent.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The value columns of HIST; longer texts are kept up to this length.
constexpr int HistValueLen = 4000;

// The exact text of a column's value: texts as they are, numbers with all their decimals, dates and moments in the
// database's own form (YYYY-MM-DD, YYYY-MM-DD HH:MM:SS.ssss).
QString valueText(const QString &ARow, const THistTrigger::Column &AColumn)
{
    const QString v = ARow + u'.' + AColumn.Field;
    if (AColumn.Type == ftStr)
        return AColumn.Len > HistValueLen ? Format(QStringLiteral("substring(%s from 1 for %d)"), {v, HistValueLen}) : v;
    return Format(QStringLiteral("cast(%s as varchar(40))"), {v});
}

// Texts compare by their characters: the case-insensitive collation of the columns would hide a change of case.
QString changed(const THistTrigger::Column &AColumn)
{
    if (AColumn.Type == ftStr)
        return Format(QStringLiteral("NEW.%s collate UTF8 is distinct from OLD.%s collate UTF8"),
                      {AColumn.Field, AColumn.Field});
    return Format(QStringLiteral("NEW.%s is distinct from OLD.%s"), {AColumn.Field, AColumn.Field});
}

QString insertLine(qint64 AObjId, const THistTrigger::Column &AColumn, const QString &AKind, const QString &AOld,
                   const QString &ANew)
{
    // AOld and ANew are SQL expressions or the literal null, not values. :U and :R are the
    // trigger's local variables, and the object and field keys are written in as numbers, so the
    // text serves one object only. Each history row takes its key from the HIST_ID sequence.
    return Format(QStringLiteral("      insert into HIST (HIST_ID, HIST_MOMENT, HIST_USER, OBJ_ID, HIST_ROW, FLD_ID, "
                                 "HIST_KIND, HIST_OLD, HIST_NEW)") + CRLF +
                      QStringLiteral("      values (gen_id(HIST_ID, 1), current_timestamp, :U, %d, :R, %d, '%s', %s, %s);"),
                  {AObjId, AColumn.FldId, AKind, AOld, ANew});
}

// PSQL goes to the server unchanged: no parameters.
void execDDL(TDB &ADB, const QString &ASQL)
{
    auto q = ADB.CreateIBSQLC();
    q->setParamCheck(false);
    q->setSQL(ASQL);
    q->execQuery();
}

} // namespace

QString THistTrigger::Name(qint64 AObjId)
{
    // The name depends only on the object key, e.g. HIST_16 for 16, which is how Drop finds the
    // trigger in RDB$TRIGGERS.
    return Format(QStringLiteral("HIST_%d"), {AObjId});
}

QString THistTrigger::Text(qint64 AObjId, const QString &ATable, const QString &AKeyField,
                           const QList<Column> &AColumns)
{
    SqlIdent::Check(ATable);
    SqlIdent::Check(AKeyField);
    QStringList ins, upd, del;
    // The key column is skipped because every history row records it through R. Inserts record
    // only filled columns and deletes only columns that held a value. Updates record only columns
    // whose value differs, a change from or to NULL included, since "is distinct from" treats NULL
    // as a value.
    for (const Column &c : AColumns) {
        SqlIdent::Check(c.Field);
        if (c.Field == AKeyField)
            continue;
        ins << Format(QStringLiteral("    if (NEW.%s is not null) then"), {c.Field})
            << insertLine(AObjId, c, QStringLiteral("I"), QStringLiteral("null"), valueText(QStringLiteral("NEW"), c));
        upd << QStringLiteral("    if (") + changed(c) + QStringLiteral(") then")
            << insertLine(AObjId, c, c.ByTrigger ? QStringLiteral("T") : QStringLiteral("U"),
                          valueText(QStringLiteral("OLD"), c), valueText(QStringLiteral("NEW"), c));
        del << Format(QStringLiteral("    if (OLD.%s is not null) then"), {c.Field})
            << insertLine(AObjId, c, QStringLiteral("D"), valueText(QStringLiteral("OLD"), c), QStringLiteral("null"));
    }
    // "create or alter" replaces an existing trigger of the same name, so Create can be called
    // again after the fields change. In SIMILAR TO an underscore matches any character, so '#_'
    // with escape '#' is a literal underscore: for an account NX1F_17, the 17 selects the USRPUB
    // row. That row counts only when the whole account name equals 'NX', the trimmed AccTag value
    // and '_17' joined. When no row qualifies, the singleton select leaves U as the account name.
    QStringList s{Format(QStringLiteral("create or alter trigger %s for %s"), {Name(AObjId), ATable}),
                  QStringLiteral("active after insert or update or delete position 32000"),
                  QStringLiteral("as"),
                  QStringLiteral("  declare variable U varchar(255);"),
                  QStringLiteral("  declare variable R integer;"),
                  QStringLiteral("begin"),
                  // A person signed in with their own account is that account's user, whatever the connection
                  // says of itself: any attachment may set its own context variables. Only the other accounts
                  // (the owner's, used by the program on a file and by dbadmin) name the person in the context.
                  QStringLiteral("  U = current_user;"),
                  QStringLiteral("  if (U similar to 'NX[0-9A-F]+#_[0-9]+' escape '#') then"),
                  QStringLiteral("    select P.USR_LOGIN from USRPUB P join INFO I on I.INFO_SID = 'AccTag'"),
                  QStringLiteral("    where P.USR_ID = cast(substring(:U from position('_' in :U) + 1) as integer)"),
                  QStringLiteral("      and :U = 'NX' || trim(I.INFO_VALUE) || '_' || P.USR_ID"),
                  QStringLiteral("    into :U;"),
                  QStringLiteral("  else"),
                  Format(QStringLiteral("    U = coalesce(rdb$get_context('USER_SESSION', '%s'), U);"),
                         {QString::fromLatin1(UserContext)}),
                  QStringLiteral("  if (inserting) then"),
                  QStringLiteral("  begin"),
                  Format(QStringLiteral("    R = NEW.%s;"), {AKeyField})};
    // Each branch first sets R to the key of the row concerned, taken from NEW for insert and
    // update and from OLD for delete, before its column inserts.
    s << ins << QStringLiteral("  end") << QStringLiteral("  else if (updating) then") << QStringLiteral("  begin")
      << Format(QStringLiteral("    R = NEW.%s;"), {AKeyField}) << upd << QStringLiteral("  end")
      << QStringLiteral("  else") << QStringLiteral("  begin") << Format(QStringLiteral("    R = OLD.%s;"), {AKeyField})
      << del << QStringLiteral("  end") << QStringLiteral("end");
    return s.join(CRLF);
}

void THistTrigger::Create(TDB &ADB, qint64 AObjId, qint64 AExceptFldId)
{
    auto q = ADB.CreateIBSQLC();
    q->setSQL(QStringLiteral("select OBJ_TABLE from OBJ where OBJ_ID = :OBJ_ID"));
    q->setParam(QStringLiteral("OBJ_ID"), AObjId);
    q->execQuery();
    // An unknown object key raises at once, before any FLD row is read.
    if (q->eof())
        RaiseErrFmt(QStringLiteral("Объект с кодом %d не найден."), {AObjId});
    const QString table = q->field(0).toString().trimmed();
    q->close();
    // coalesce counts a missing FLD_VIRT as not virtual. Ordering by FLD_ID keeps the generated
    // text the same for the same fields.
    q->setSQL(QStringLiteral("select FLD_ID, FLD_FIELD, FLDTYPE_ID, FLD_LEN, FLD_TRIDST from FLD") + CRLF +
              QStringLiteral("where OBJ_ID = :OBJ_ID and coalesce(FLD_VIRT, 0) = 0 order by FLD_ID"));
    q->setParam(QStringLiteral("OBJ_ID"), AObjId);
    QList<Column> columns;
    QString key;
    for (q->execQuery(); !q->eof(); q->next()) {
        Column c;
        c.FldId = q->field(0).toInt();
        c.Field = q->field(1).toString().trimmed();
        c.Type = ADB.CodeToFldType(q->field(2));
        // A missing length reads as 0, which valueText treats as a short text. FLD_TRIDST above
        // zero marks a field written by a summary trigger, whose changes are recorded with kind T.
        c.Len = q->field(3).isEmpty() ? 0 : int(q->field(3).toInt());
        c.ByTrigger = !q->field(4).isEmpty() && q->field(4).toInt() > 0;
        // The key column feeds R rather than being tracked. The field about to be dropped is left
        // out, so the new text no longer names it.
        if (c.Type == ftPK)
            key = c.Field;
        else if (c.FldId != AExceptFldId)
            columns << c;
    }
    q->close();
    // Without a key field there is no row key to record, so this raises before any DDL runs.
    if (key.isEmpty())
        RaiseErrFmt(QStringLiteral("У объекта \"%s\" нет ключевого поля."), {table});
    execDDL(ADB, Text(AObjId, table, key, columns));
    // The trigger writes the history whoever changes the row: a person's own account has no rights on HIST.
    execDDL(ADB, QStringLiteral("grant insert on HIST to trigger ") + Name(AObjId));
    execDDL(ADB, QStringLiteral("grant usage on sequence HIST_ID to trigger ") + Name(AObjId));
    execDDL(ADB, QStringLiteral("grant select on USRPUB to trigger ") + Name(AObjId));
    execDDL(ADB, QStringLiteral("grant select on INFO to trigger ") + Name(AObjId));
}

void THistTrigger::Drop(TDB &ADB, qint64 AObjId)
{
    auto q = ADB.CreateIBSQLC();
    // Checking first lets Drop be called for objects whose trigger was never made. Name's text is
    // already in upper case, the form in which the server stores unquoted names.
    q->setSQL(QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = :NAME"));
    q->setParam(QStringLiteral("NAME"), Name(AObjId));
    q->execQuery();
    const bool exists = !q->eof();
    q->close();
    if (exists)
        execDDL(ADB, QStringLiteral("drop trigger ") + Name(AObjId));
}

bool THistTrigger::On(TDB &ADB, qint64 AObjId)
{
    auto q = ADB.CreateIBSQLC();
    // A database without the OBJ_HIST column would fail the select below, so it reads as off
    // instead.
    q->setSQL(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'OBJ' and "
                             "RDB$FIELD_NAME = 'OBJ_HIST'"));
    q->execQuery();
    const bool column = !q->eof();
    q->close();
    if (!column)
        return false;
    q->setSQL(QStringLiteral("select OBJ_HIST from OBJ where OBJ_ID = :OBJ_ID"));
    q->setParam(QStringLiteral("OBJ_ID"), AObjId);
    q->execQuery();
    // A missing row, NULL or 0 all read as off.
    const bool on = !q->eof() && !q->field(0).isEmpty() && q->field(0).toInt() != 0;
    q->close();
    return on;
}

void THistTrigger::SetUser(TDB &ADB, const QString &ALogin)
{
    auto q = ADB.CreateIBSQLS();
    // USER_SESSION variables last for the whole attachment. The trigger reads this one for every
    // account except a person's own.
    q->setSQL(QStringLiteral("select rdb$set_context('USER_SESSION', '%1', :LOGIN) from rdb$database")
                  .arg(QString::fromLatin1(UserContext)));
    // An empty login sets NULL, which clears the variable, so the trigger falls back to the
    // account name.
    q->setParam(QStringLiteral("LOGIN"), ALogin.isEmpty() ? Variant::null() : Variant(ALogin));
    q->execQuery();
    q->close();
}
