// The summary-trigger operations of the gateway: the database triggers that keep a destination field up to date
// from the child rows of a link (sums and counts) or from two fields of its own row (the replacing types).
#include "client/core/DB.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/SqlIdent.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"

using SqlIdent::Check;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Fills the pattern's placeholders from args in order; the pattern is read as UTF-8.
QString L(const char *format, const QVariantList &args)
{
    return Format(QString::fromUtf8(format), args);
}

// One rule with every name its statements use, checked once.
struct Rule
{
    TTriType type = ttAddSum;
    bool count = false;     // ttAddCnt, ttDedCnt
    bool replacing = false; // ttAdd, ttDed, ttMul, ttDiv
    bool linked = false;    // sums and counts along a link
    // Column names of destination and sources (empty for an absent source) and the sources that are set.
    QString D, S, S2;
    // Only the sources actually given, S before S2. Each statement loop below emits one block per
    // entry, so a rule with both sources gets two blocks.
    QStringList sources;
    // Name parts: a built-in field by its column, another by its key.
    QString Dn, Sn, S2n;
    // The link: its key, the child table and its foreign-key column, the parent table and its key column.
    QString Ln, CH, FK, PA, PK;
    // The destination's table.
    QString T;
    // Forward and backward signs (for replacing types the operator).
    QString F, R;
};

QString NamePart(const TFld *AFld)
{
    // A missing field gives an empty part, which still leaves its separator in the trigger name.
    if (!AFld)
        return QString();
    // For example, a field that is not built in, with key 12, gives "12"; a built-in one gives its
    // column name, checked as an identifier.
    return AFld->Sys() ? Check(AFld->Field()) : QString::number(AFld->Id());
}

QString ColumnOf(const TFld *AFld)
{
    return AFld ? Check(AFld->Field()) : QString();
}

// Validates the combination for the operation named by AOp, which appears in the error texts. It
// also fills every name the statements need, so the generators below work only from the rule's
// strings.
Rule MakeRule(const char *AOp, TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
              const TFld *S2Fld)
{
    const QString op = QString::fromLatin1(AOp);
    Rule r;
    r.type = ATriType;
    r.count = ATriType == ttAddCnt || ATriType == ttDedCnt;
    r.replacing = ATriType == ttAdd || ATriType == ttDed || ATriType == ttMul || ATriType == ttDiv;
    if (!DFld || !DFld->Obj())
        RaiseErrFmt(QStringLiteral("TDB.%s: Не указано поле-приемник."), {op});
    if (r.count) {
        // A count reads no source; it needs the link whose child rows it counts.
        if (!ADep)
            RaiseErrFmt(QStringLiteral("TDB.%s: У триггера подсчета должна быть связь."), {op});
        // Sources given with a count are ignored, so they add nothing to names or statements. For
        // example, destination 12 and link 7 give the name t12___7AI.
        SFld = nullptr;
        S2Fld = nullptr;
    } else if (r.replacing) {
        // The expression reads both sources of the row; a link takes no part.
        if (!SFld || !S2Fld)
            RaiseErrFmt(QStringLiteral("TDB.%s: Для этого типа триггера нужны оба поля-источника."), {op});
        // A link given with a replacing type is ignored, so the rule gets the row triggers on the
        // destination's table instead.
        ADep = nullptr;
    } else if (!SFld && !S2Fld) {
        // Sum types accept either source alone; an empty one is left out of sources.
        RaiseErrFmt(QStringLiteral("TDB.%s: Не указано поле-источник."), {op});
    }
    r.linked = ADep != nullptr;
    r.D = ColumnOf(DFld);
    r.S = ColumnOf(SFld);
    r.S2 = ColumnOf(S2Fld);
    if (SFld)
        r.sources << r.S;
    if (S2Fld)
        r.sources << r.S2;
    r.Dn = NamePart(DFld);
    r.Sn = NamePart(SFld);
    r.S2n = NamePart(S2Fld);
    // For a linked rule the triggers sit on the child table CH and update PA; T is used by the row
    // triggers and the recalculation.
    r.T = Check(DFld->Obj()->Table());
    if (r.linked) {
        const TFld *child = ADep->ChildFld();
        const TObj *parent = ADep->ParentObj();
        // Each part the link statements name must be present; the error carries the link's key.
        if (!child || !child->Obj() || !parent || !parent->PKFld)
            RaiseErrFmt(QStringLiteral("TDB.%s: Связь %d описана не полностью."), {op, ADep->Id()});
        r.Ln = QString::number(ADep->Id());
        r.CH = Check(child->Obj()->Table());
        r.FK = Check(child->Field());
        r.PA = Check(parent->Table());
        r.PK = Check(parent->PKFld->Field());
    }
    // Sums and counts add with F on insert and take back with R on delete. The replacing types get
    // only F, the operator between S and S2, and leave R empty.
    switch (ATriType) {
    case ttAddSum:
    case ttAddCnt: r.F = QStringLiteral("+"); r.R = QStringLiteral("-"); break;
    case ttDedSum:
    case ttDedCnt: r.F = QStringLiteral("-"); r.R = QStringLiteral("+"); break;
    case ttAdd: r.F = QStringLiteral("+"); break;
    case ttDed: r.F = QStringLiteral("-"); break;
    case ttMul: r.F = QStringLiteral("*"); break;
    case ttDiv: r.F = QStringLiteral("/"); break;
    }
    return r;
}

// Trigger names go into the statements as written here; the server keeps them in upper case, and that form must
// be a plain identifier (which also bounds its length).
QString TriggerName(const QString &AName)
{
    Check(AName.toUpper());
    return AName;
}

// Example: destination key 12, source key 15, no second source and link 7 give base t12_15_. The
// linked name is then t12_15__7AI; without a link it is t12_15__BI.
QString NewName(const Rule &r, const char *ASuffix)
{
    const QString base = L("t%s_%s_%s", {r.Dn, r.Sn, r.S2n});
    return TriggerName(r.linked ? L("%s_%s%s", {base, r.Ln, QString::fromLatin1(ASuffix)})
                                : L("%s_%s", {base, QString::fromLatin1(ASuffix)}));
}

QStringList Header(const QString &AName, const QString &ATable, const QString &AWhen)
{
    return {L("create trigger %s for %s", {AName, ATable}), AWhen, QStringLiteral("as"), QStringLiteral("begin")};
}

QString Statement(QStringList ALines)
{
    ALines << QStringLiteral("end");
    return ALines.join(CRLF);
}

QString LinkInsert(const Rule &r)
{
    // An after-insert trigger on the child table adds the new child row's values into the parent
    // row found through FK.
    QStringList s = Header(NewName(r, "AI"), r.CH, QStringLiteral("active after insert position 0"));
    if (r.count) {
        // A count changes the parent by one for every child row that has a parent.
        s << L("  if (NEW.%s is not null) then", {r.FK}) << L("    update %s T", {r.PA})
          << L("    set T.%s = coalesce(T.%s, 0) %s 1", {r.D, r.D, r.F}) << L("    where T.%s = NEW.%s;", {r.PK, r.FK});
    } else {
        // Each source with a nonzero value, on a row that has a parent, changes the parent's D by
        // that value; a null D counts as 0. For example, with ttAddSum, a parent D of null and a
        // child source of 5, D becomes 0 + 5 = 5.
        for (const QString &x : r.sources)
            s << L("  if ((coalesce(NEW.%s, 0) <> 0) and (NEW.%s is not null)) then", {x, r.FK})
              << L("    update %s T", {r.PA}) << L("    set T.%s = coalesce(T.%s, 0) %s NEW.%s", {r.D, r.D, r.F, x})
              << L("    where T.%s = NEW.%s;", {r.PK, r.FK});
    }
    return Statement(s);
}

QString LinkDelete(const Rule &r)
{
    // The after-delete trigger repeats the blocks with OLD values and the backward sign R, taking
    // the row's part out of its parent.
    QStringList s = Header(NewName(r, "AD"), r.CH, QStringLiteral("active after delete position 0"));
    if (r.count) {
        s << L("  if (OLD.%s is not null) then", {r.FK}) << L("    update %s T", {r.PA})
          << L("    set T.%s = coalesce(T.%s, 0) %s 1", {r.D, r.D, r.R}) << L("    where T.%s = OLD.%s;", {r.PK, r.FK});
    } else {
        for (const QString &x : r.sources)
            s << L("  if ((coalesce(OLD.%s, 0) <> 0) and (OLD.%s is not null)) then", {x, r.FK})
              << L("    update %s T", {r.PA}) << L("    set T.%s = coalesce(T.%s, 0) %s OLD.%s", {r.D, r.D, r.R, x})
              << L("    where T.%s = OLD.%s;", {r.PK, r.FK});
    }
    return Statement(s);
}

QString LinkUpdate(const Rule &r)
{
    QStringList s = Header(NewName(r, "AU"), r.CH, QStringLiteral("active after update position 0"));
    if (r.count) {
        // A count changes only when the child moves to another parent: the old parent loses one
        // and the new parent gains one. Either side is skipped when its key is null.
        s << L("  if (NEW.%s is distinct from OLD.%s) then", {r.FK, r.FK}) << QStringLiteral("  begin")
          << L("    if (OLD.%s is not null) then", {r.FK}) << L("      update %s T", {r.PA})
          << L("      set T.%s = coalesce(T.%s, 0) %s 1", {r.D, r.D, r.R}) << L("      where T.%s = OLD.%s;", {r.PK, r.FK})
          << L("    if (NEW.%s is not null) then", {r.FK}) << L("      update %s T", {r.PA})
          << L("      set T.%s = coalesce(T.%s, 0) %s 1", {r.D, r.D, r.F}) << L("      where T.%s = NEW.%s;", {r.PK, r.FK})
          << QStringLiteral("  end");
    } else {
        // When the parent is unchanged, the parent's D moves by the difference; for example, with
        // ttAddSum, a source going from 5 to 8 gives D + 8 - 5. When the parent changes, the old
        // value leaves the old parent and the new value enters the new one.
        for (const QString &x : r.sources)
            s << L("  if (NEW.%s is not distinct from OLD.%s) then", {r.FK, r.FK})
              << L("    if ((coalesce(NEW.%s, 0) <> coalesce(OLD.%s, 0)) and (NEW.%s is not null)) then", {x, x, r.FK})
              << L("      update %s T", {r.PA})
              << L("      set T.%s = coalesce(T.%s, 0) %s coalesce(NEW.%s, 0) %s coalesce(OLD.%s, 0)",
                   {r.D, r.D, r.F, x, r.R, x})
              << L("      where T.%s = NEW.%s;", {r.PK, r.FK}) << QStringLiteral("    else")
              << QStringLiteral("    begin") << QStringLiteral("    end") << QStringLiteral("  else")
              << QStringLiteral("  begin")
              << L("    if ((coalesce(OLD.%s, 0) <> 0) and (OLD.%s is not null)) then", {x, r.FK})
              << L("      update %s T", {r.PA})
              << L("      set T.%s = coalesce(T.%s, 0) %s coalesce(OLD.%s, 0)", {r.D, r.D, r.R, x})
              << L("      where T.%s = OLD.%s;", {r.PK, r.FK})
              << L("    if ((coalesce(NEW.%s, 0) <> 0) and (NEW.%s is not null)) then", {x, r.FK})
              << L("      update %s T", {r.PA})
              << L("      set T.%s = coalesce(T.%s, 0) %s coalesce(NEW.%s, 0)", {r.D, r.D, r.F, x})
              << L("      where T.%s = NEW.%s;", {r.PK, r.FK}) << QStringLiteral("  end");
    }
    return Statement(s);
}

QString Assignment(const Rule &r)
{
    switch (r.type) {
    // ttMul casts S2 to double precision before multiplying.
    case ttMul: return L("    NEW.%s = NEW.%s %s cast(NEW.%s as double precision);", {r.D, r.S, r.F, r.S2});
    case ttDiv:
        // nullif turns a zero divisor into null, so such a row gets a null destination rather than
        // a division error.
        return L("    NEW.%s = NEW.%s %s cast(nullif(NEW.%s, 0) as double precision);", {r.D, r.S, r.F, r.S2});
    default: return L("    NEW.%s = NEW.%s %s NEW.%s;", {r.D, r.S, r.F, r.S2});
    }
}

QString RowInsert(const Rule &r, int APos)
{
    // A before-insert trigger on the destination's own table; APos orders it among that table's
    // before-insert triggers.
    QStringList s = Header(NewName(r, "BI"), r.T, L("active before insert position %s", {QString::number(APos)}));
    if (r.replacing) {
        // A replacing type recomputes D only when at least one source is set; otherwise D keeps
        // the inserted value.
        s << L("  if ((NEW.%s is not null) or (NEW.%s is not null)) then", {r.S, r.S2}) << Assignment(r);
    } else {
        // A sum without a link accumulates its own row's sources into D: a row with D 2 and source
        // 3 is inserted with D 5.
        for (const QString &x : r.sources)
            s << L("  if (coalesce(NEW.%s, 0) <> 0) then", {x})
              << L("    NEW.%s = coalesce(NEW.%s, 0) %s NEW.%s;", {r.D, r.D, r.F, x});
    }
    return Statement(s);
}

QString RowUpdate(const Rule &r, int APos)
{
    QStringList s = Header(NewName(r, "BU"), r.T, L("active before update position %s", {QString::number(APos)}));
    if (r.replacing) {
        // D is recomputed only when a source changed, so a change made to D alone is kept.
        s << L("  if ((NEW.%s is distinct from OLD.%s) or", {r.S, r.S})
          << L("    (NEW.%s is distinct from OLD.%s)) then", {r.S2, r.S2}) << Assignment(r);
    } else {
        for (const QString &x : r.sources)
            s << L("  if (coalesce(NEW.%s, 0) <> coalesce(OLD.%s, 0)) then", {x, x})
              << L("    NEW.%s = coalesce(NEW.%s, 0) %s coalesce(NEW.%s, 0) %s coalesce(OLD.%s, 0);",
                   {r.D, r.D, r.F, x, r.R, x});
    }
    return Statement(s);
}

} // namespace

QStringList TDB::CreateTriggerText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                                   const TFld *S2Fld, int APos)
{
    // A linked rule gives three statements for the child table (AI, AD, AU); any other rule gives
    // two for the destination's table (BI, BU).
    const Rule r = MakeRule("CreateTrigger", ATriType, ADep, DFld, SFld, S2Fld);
    if (r.linked)
        return {LinkInsert(r), LinkDelete(r), LinkUpdate(r)};
    return {RowInsert(r, APos), RowUpdate(r, APos)};
}

QStringList TDB::DropTriggerText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                                 const TFld *S2Fld, int AVer)
{
    const Rule r = MakeRule("DropTrigger", ATriType, ADep, DFld, SFld, S2Fld);
    QStringList names;
    // A nonzero AVer drops the triggers under the names NewName gives them now; 0 drops the older
    // names below.
    if (AVer != 0) {
        if (r.linked)
            names << NewName(r, "AI") << NewName(r, "AD") << NewName(r, "AU");
        else
            names << NewName(r, "BI") << NewName(r, "BU");
    } else if (r.linked) {
        // Earlier versions named a trigger after the source column (CNT for counts), the destination and the link,
        // and made no update trigger for counts.
        const QString x = r.count ? QStringLiteral("CNT") : r.S;
        names << TriggerName(L("%s_%s_%sAI", {x, r.D, r.Ln})) << TriggerName(L("%s_%s_%sAD", {x, r.D, r.Ln}));
        if (!r.count)
            names << TriggerName(L("%s_%s_%sAU", {r.S, r.D, r.Ln}));
    } else {
        // The old row-trigger names used the source and destination columns, e.g. PRICE_TOTAL_BI.
        names << TriggerName(L("%s_%s_BI", {r.S, r.D})) << TriggerName(L("%s_%s_BU", {r.S, r.D}));
    }
    QStringList texts;
    for (const QString &name : std::as_const(names))
        texts << L("drop trigger %s", {name});
    return texts;
}

QString TDB::RecalcFieldText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                             const TFld *S2Fld, bool ACreate)
{
    // Builds one statement that applies a rule's effect to the rows already present when its
    // triggers are created, or takes that effect back when they are dropped.
    const Rule r = MakeRule("RecalcField", ATriType, ADep, DFld, SFld, S2Fld);
    QString sign;
    // These are the forward signs; ttAddSum, ttAddCnt and ttAdd fall to "+".
    if (ACreate) {
        switch (ATriType) {
        case ttDedSum:
        case ttDedCnt:
        case ttDed: sign = QStringLiteral("-"); break;
        case ttMul: sign = QStringLiteral("*"); break;
        case ttDiv: sign = QStringLiteral("/"); break;
        default: sign = QStringLiteral("+"); break;
        }
    } else {
        sign = r.R; // empty for the replacing types, which are reset instead
    }
    QStringList s;
    if (r.linked) {
        // Example: ttAddSum, a parent D of 10 and children with sources 3 and 4. Creating gives 10
        // + 7 = 17, and dropping gives 17 - 7 = 10. A parent without children gets 0, from the
        // coalesce around the sum or from count(*).
        s << L("update %s T1", {r.T}) << L("set T1.%s = coalesce(T1.%s, 0) %s (", {r.D, r.D, sign});
        if (r.count) {
            s << QStringLiteral("  select count(*)");
        } else {
            s << QStringLiteral("  select");
            if (!r.S.isEmpty())
                s << L("  coalesce(sum(T2.%s), 0)", {r.S});
            if (!r.S.isEmpty() && !r.S2.isEmpty())
                s << QStringLiteral("  +");
            if (!r.S2.isEmpty())
                s << L("  coalesce(sum(T2.%s), 0)", {r.S2});
        }
        s << L("  from %s T2", {r.CH}) << L("  where T2.%s = T1.%s", {r.FK, r.PK}) << QStringLiteral("  )");
    } else if (r.replacing) {
        // Dropping a replacing rule empties D in every row; creating it fills D with the same
        // expression the row triggers use.
        if (!ACreate)
            s << L("update %s set %s = null", {r.T, r.D});
        else if (ATriType == ttMul)
            s << L("update %s set %s = %s %s cast(%s as double precision)", {r.T, r.D, r.S, sign, r.S2});
        else if (ATriType == ttDiv)
            s << L("update %s set %s = %s %s cast(nullif(%s, 0) as double precision)", {r.T, r.D, r.S, sign, r.S2});
        else
            s << L("update %s set %s = %s %s %s", {r.T, r.D, r.S, sign, r.S2});
    } else {
        // A sum without a link sets D to coalesce(D, 0) followed by one signed term per source.
        // For example, D 2 and source 3 give 5 when ttAddSum is created.
        s << L("update %s set %s = coalesce(%s, 0)", {r.T, r.D, r.D});
        for (const QString &x : r.sources)
            s << L("%s coalesce(%s, 0)", {sign, x});
    }
    return s.join(CRLF);
}

void TDB::CreateTrigger(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                        int APos, bool ARecalc)
{
    // The triggers are created first; the grants then name them, and the recalculation runs last.
    for (const QString &sql : CreateTriggerText(ATriType, ADep, DFld, SFld, S2Fld, APos))
        execDDL(sql);
    // The link triggers change the parent's row for whoever changes a child row: a person who may only add order
    // lines still keeps the order's sum. (The row triggers change only the row being written.) The grants go with
    // the triggers when they are dropped.
    const Rule r = MakeRule("CreateTrigger", ATriType, ADep, DFld, SFld, S2Fld);
    // The grant goes to each of the three link triggers, under the name NewName gave it at
    // creation; the row triggers get none.
    if (r.linked)
        for (const char *suffix : {"AI", "AD", "AU"})
            execDDL(L("grant select, update on %s to trigger %s", {r.PA, NewName(r, suffix)}));
    if (ARecalc)
        RecalcField(ATriType, ADep, DFld, SFld, S2Fld, true);
}

void TDB::DropTrigger(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                      int AVer, bool ARecalc)
{
    for (const QString &sql : DropTriggerText(ATriType, ADep, DFld, SFld, S2Fld, AVer))
        execDDL(sql);
    // Once the triggers are gone, the recalculation takes their contribution back out of the
    // destination.
    if (ARecalc)
        RecalcField(ATriType, ADep, DFld, SFld, S2Fld, false);
}

void TDB::RecalcField(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                      bool ACreate)
{
    execDDL(RecalcFieldText(ATriType, ADep, DFld, SFld, S2Fld, ACreate));
}
