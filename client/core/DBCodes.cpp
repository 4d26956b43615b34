// The gateway's conversions between code-table keys, enumerators and display names.

#include "client/core/CodeTables.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"

namespace {

// The label returned for the zero enumerator by the name conversions of field types, formula
// functions, filter node kinds, filter value kinds, filter functions and control types; access
// levels and date groupings return an empty string instead.
const QString NotSet = QStringLiteral("не указано");

// The enumerator of a key: Null (or no value) is the "none" member and needs no table; otherwise the first entry
// read with that key.
template<class E, class Rec>
E CodeTo(const Variant &code, const TCodeTable<Rec> &(TCodeTables::*ensure)(TDB &), TDB &db, const char *message)
{
    if (code.isEmpty())
        return E(0);
    // The table comes from the gateway's own TCodeTables through the member pointer, and the
    // Ensure member is given this gateway, so each kind of table is reached the same way in every
    // template below.
    const TCodeTable<Rec> &t = (db.CodeTables().*ensure)(db);
    // The key is read with toInt before the lookup, so whatever numeric form the variant holds is
    // matched as a 64-bit integer key.
    const qint64 c = code.toInt();
    // The enumerator is the entry's ordinal in the table, so enum members must line up with table
    // ordinals: an entry at ordinal 2 yields E(2).
    if (const Rec *r = t.ByCode(c))
        return E(t.OrdinalOf(r));
    // An unknown key is an error, not a fallback to the none member; the key is formatted into the
    // message's %d.
    RaiseErrFmt(QString::fromUtf8(message), {c});
}

// The entry of an enumerator that has a row, or null.
template<class Rec>
const Rec *Entry(int ordinal, const TCodeTable<Rec> &(TCodeTables::*ensure)(TDB &), TDB &db)
{
    const TCodeTable<Rec> &t = (db.CodeTables().*ensure)(db);
    // Lookup is by ordinal, the reverse of OrdinalOf in CodeTo; a null result means the table has
    // no entry for that enumerator.
    return t.ByMember(ordinal);
}

// The key to store for an enumerator. With hasNone, ordinal 0 becomes Null without a lookup; any
// other ordinal needs an entry that has a row, and its Id is the key.
template<class Rec>
Variant ToCode(int ordinal, bool hasNone, const TCodeTable<Rec> &(TCodeTables::*ensure)(TDB &), TDB &db,
               const char *message)
{
    // Without hasNone, as for trigger types, ordinal 0 is looked up like any other member and must
    // have a row.
    if (hasNone && ordinal == 0)
        return Variant::null();
    const Rec *r = Entry(ordinal, ensure, db);
    // An enumerator whose SId has no row in this database has no key to store.
    if (!r || !r->HasRow)
        RaiseErr(QString::fromUtf8(message));
    return Variant(r->Id);
}

// Ordinal 0 always gives noneName without a lookup, whatever the enumeration. Other ordinals need
// an entry but, unlike ToCode, no row, so a name is still found for a member the database lacks.
template<class Rec>
QString ToName(int ordinal, const QString &noneName, const TCodeTable<Rec> &(TCodeTables::*ensure)(TDB &), TDB &db,
               const char *message)
{
    if (ordinal == 0)
        return noneName;
    const Rec *r = Entry(ordinal, ensure, db);
    if (!r)
        RaiseErr(QString::fromUtf8(message));
    return r->Name;
}

} // namespace

// The tables object is created on first use and kept in m_codeTables, so every later conversion on
// this gateway uses the same instance.
TCodeTables &TDB::CodeTables()
{
    if (!m_codeTables)
        m_codeTables.reset(new TCodeTables);
    return *m_codeTables;
}

// ---- field types ----

TFldType TDB::CodeToFldType(const Variant &ACode)
{
    return CodeTo<TFldType>(ACode, &TCodeTables::EnsureFldType, *this,
                            "TDB.CodeToFldType: Тип поля с кодом \"%d\" не найден.");
}

Variant TDB::FldTypeToCode(TFldType AFldType)
{
    return ToCode(AFldType, true, &TCodeTables::EnsureFldType, *this, "TDB.FldTypeToCode: Тип поля не найден.");
}

QString TDB::FldTypeToName(TFldType AFldType)
{
    return ToName(AFldType, NotSet, &TCodeTables::EnsureFldType, *this, "TDB.FldTypeToName: Тип поля не найден.");
}

// Ordinal 0 is not special-cased here: it is looked up like any member, and a missing entry
// raises.
int TDB::FldTypeToColWidth(TFldType AFldType)
{
    const TFldTypeRec *r = Entry(AFldType, &TCodeTables::EnsureFldType, *this);
    if (!r)
        RaiseErr(QStringLiteral("TMain.FldTypeToColWidth: Тип поля не найден."));
    return r->ColWidth;
}

// Never raises: a missing entry, including one for ordinal 0, gives Null.
Variant TDB::FldTypeToLen(TFldType AFldType)
{
    const TFldTypeRec *r = Entry(AFldType, &TCodeTables::EnsureFldType, *this);
    return r ? r->Len : Variant::null();
}

// ---- link rules ----

TFKRule TDB::CodeToFKRule(const Variant &ACode)
{
    return CodeTo<TFKRule>(ACode, &TCodeTables::EnsureFKRule, *this,
                           "TDB.CodeToFKRule: Правило связи с кодом \"%d\" не найдено.");
}

Variant TDB::FKRuleToCode(TFKRule AFKRule)
{
    return ToCode(AFKRule, true, &TCodeTables::EnsureFKRule, *this, "TDB.FKRuleToCode: Правило удаления не указано.");
}

// The text returned is the fixed spelling for the rule, not the table's text; the table's SQL is
// only checked against it.
QString TDB::FKRuleToSQL(TFKRule AFKRule)
{
    const TFKRuleRec *r = Entry(AFKRule, &TCodeTables::EnsureFKRule, *this);
    if (!r)
        RaiseErr(QStringLiteral("TDB.FKRuleToSQL: Правило удаления не указано."));
    // The text goes into DDL: only the action of the rule's own kind is accepted, in the one form written.
    static const char *const actions[] = {nullptr, "NO ACTION", "CASCADE", "SET NULL"};
    // Outside fkNoAction..fkSetNull the expected text is empty, so a rule whose SQL is not blank
    // fails the comparison below.
    const QString expected = AFKRule >= fkNoAction && AFKRule <= fkSetNull ? QString::fromLatin1(actions[AFKRule])
                                                                          : QString();
    // Whitespace is collapsed and case ignored before comparing: a stored " set  null " matches
    // "SET NULL".
    if (r->SQL.simplified().compare(expected, Qt::CaseInsensitive) != 0)
        RaiseErrFmt(QStringLiteral("TDB.FKRuleToSQL: У правила удаления \"%s\" текст SQL \"%s\" вместо \"%s\"."),
                    {r->SId, r->SQL, expected});
    // The caller always gets the canonical upper-case form, even when the stored text differs in
    // case or spacing.
    return expected;
}

// ---- formula functions ----

TFrmlFunc TDB::CodeToFrmlFunc(const Variant &ACode)
{
    return CodeTo<TFrmlFunc>(ACode, &TCodeTables::EnsureFrmlFunc, *this,
                             "TDB.CodeToFrmlFunc: Функция формулы с кодом \"%d\" не найдена.");
}

Variant TDB::FrmlFuncToCode(TFrmlFunc AFrmlFunc)
{
    return ToCode(AFrmlFunc, true, &TCodeTables::EnsureFrmlFunc, *this,
                  "TDB.FrmlFuncToCode: Функция формулы не найдена.");
}

QString TDB::FrmlFuncToName(TFrmlFunc AFrmlFunc)
{
    return ToName(AFrmlFunc, NotSet, &TCodeTables::EnsureFrmlFunc, *this,
                  "TDB.FrmlFuncToName: Функция формулы не найдена.");
}

// ---- filter node kinds ----

TFltrItType TDB::CodeToFltrItType(const Variant &ACode)
{
    return CodeTo<TFltrItType>(ACode, &TCodeTables::EnsureFltrItType, *this,
                               "TDB.CodeToFltrItType: Тип узла фильтра с кодом \"%d\" не найден.");
}

Variant TDB::FltrItTypeToCode(TFltrItType AType)
{
    return ToCode(AType, true, &TCodeTables::EnsureFltrItType, *this,
                  "TDB.CodeToFltrItType: Тип узла фильтра не найден.");
}

QString TDB::FltrItTypeToName(TFltrItType AType)
{
    return ToName(AType, NotSet, &TCodeTables::EnsureFltrItType, *this,
                  "TDB.CodeToFltrItType: Тип узла фильтра не найден.");
}

// The five comparison kinds map to symbols, and ANot gives the opposite comparison: "not >"
// becomes "<=". Every other kind uses the table name.
QString TDB::FltrItTypeToShortName(bool ANot, TFltrItType AType)
{
    switch (AType) {
    case fitEqual: return ANot ? QStringLiteral("<>") : QStringLiteral("=");
    case fitGreater: return ANot ? QStringLiteral("<=") : QStringLiteral(">");
    case fitGreaterEqual: return ANot ? QStringLiteral("<") : QStringLiteral(">=");
    case fitLess: return ANot ? QStringLiteral(">=") : QStringLiteral("<");
    case fitLessEqual: return ANot ? QStringLiteral(">") : QStringLiteral("<=");
    default: break;
    }
    // For ordinal 0 this is NotSet, so with ANot the result is "не " followed by NotSet.
    const QString name = FltrItTypeToName(AType);
    return ANot ? QStringLiteral("не ") + name : name;
}

// ---- filter value kinds ----

TFltrItTypeOfValue TDB::CodeToFltrItTypeOfValue(const Variant &ACode)
{
    return CodeTo<TFltrItTypeOfValue>(
        ACode, &TCodeTables::EnsureFltrItTypeOfValue, *this,
        "TDB.CodeToFltrItTypeOfValue: Тип значения узла фильтра с кодом \"%d\" не найден.");
}

Variant TDB::FltrItTypeOfValueToCode(TFltrItTypeOfValue ATypeOfValue)
{
    return ToCode(ATypeOfValue, true, &TCodeTables::EnsureFltrItTypeOfValue, *this,
                  "TDB.FltrItTypeOfValueToCode: Тип значения узла фильтра не найден.");
}

QString TDB::FltrItTypeOfValueToName(TFltrItTypeOfValue ATypeOfValue)
{
    return ToName(ATypeOfValue, NotSet, &TCodeTables::EnsureFltrItTypeOfValue, *this,
                  "TDB.FltrItTypeOfValueToName: Тип значения узла фильтра не найден.");
}

// ---- filter functions ----

TFltrItFn TDB::CodeToFltrItFn(const Variant &ACode)
{
    return CodeTo<TFltrItFn>(ACode, &TCodeTables::EnsureFltrItFn, *this,
                             "TDB.CodeToFltrItFn: Функция узла фильтра с кодом \"%d\" не найдена.");
}

Variant TDB::FltrItFnToCode(TFltrItFn AFn)
{
    return ToCode(AFn, true, &TCodeTables::EnsureFltrItFn, *this, "TDB.FltrItFnToCode: Функция узла фильтра не найдена.");
}

QString TDB::FltrItFnToName(TFltrItFn AFn)
{
    return ToName(AFn, NotSet, &TCodeTables::EnsureFltrItFn, *this,
                  "TDB.FltrItFnToName: Функция узла фильтра не найдена.");
}

// ---- control types ----

TCtrlType TDB::CodeToCtrlType(const Variant &ACode)
{
    return CodeTo<TCtrlType>(ACode, &TCodeTables::EnsureCtrlType, *this,
                             "TDB.CodeToCtrlType: Тип контрола с кодом \"%d\" не найден.");
}

Variant TDB::CtrlTypeToCode(TCtrlType ACtrlType)
{
    return ToCode(ACtrlType, true, &TCodeTables::EnsureCtrlType, *this, "TDB.CtrlTypeToCode: Тип контрола не найден.");
}

QString TDB::CtrlTypeToName(TCtrlType ACtrlType)
{
    return ToName(ACtrlType, NotSet, &TCodeTables::EnsureCtrlType, *this,
                  "TDB.CtrlTypeToName: Тип контрола не найден.");
}

// ---- access levels ----

TAcc TDB::CodeToAcc(const Variant &ACode)
{
    return CodeTo<TAcc>(ACode, &TCodeTables::EnsureAcc, *this, "TDB.CodeToAcc: Доступ с кодом \"%d\" не найден.");
}

Variant TDB::AccToCode(TAcc AAcc)
{
    return ToCode(AAcc, true, &TCodeTables::EnsureAcc, *this, "TDB.AccToCode: Доступ не найден.");
}

QString TDB::AccToName(TAcc AAcc)
{
    // Ordinal 0 gives an empty string here, not NotSet.
    return ToName(AAcc, QString(), &TCodeTables::EnsureAcc, *this, "TDB.AccToCode: Доступ не найден.");
}

TAccF TDB::CodeToAccF(const Variant &ACode)
{
    return CodeTo<TAccF>(ACode, &TCodeTables::EnsureAccF, *this, "TDB.CodeToAccF: Доступ с кодом \"%d\" не найден.");
}

Variant TDB::AccFToCode(TAccF AAccF)
{
    return ToCode(AAccF, true, &TCodeTables::EnsureAccF, *this, "TDB.AccFToCode: Доступ не найден.");
}

QString TDB::AccFToName(TAccF AAccF)
{
    return ToName(AAccF, QString(), &TCodeTables::EnsureAccF, *this, "TDB.AccFToCode: Доступ не найден.");
}

// ---- date groupings ----

TDateGrp TDB::CodeToDateGrp(const Variant &ACode)
{
    return CodeTo<TDateGrp>(ACode, &TCodeTables::EnsureDateGrp, *this,
                            "TDB.CodeToDateGrp: Группировка даты с кодом \"%d\" не найдена.");
}

Variant TDB::DateGrpToCode(TDateGrp ADateGrp)
{
    return ToCode(ADateGrp, true, &TCodeTables::EnsureDateGrp, *this,
                  "TDB.DateGrpToCode: Группировка даты не найдена.");
}

QString TDB::DateGrpToName(TDateGrp ADateGrp)
{
    return ToName(ADateGrp, QString(), &TCodeTables::EnsureDateGrp, *this,
                  "TDB.DateGrpToCode: Группировка даты не найдена.");
}

// dgNone gives an empty string before any lookup. Other groupings need an entry, but not a row,
// and return its short label.
QString TDB::DateGrpToShort(TDateGrp ADateGrp)
{
    if (ADateGrp == dgNone)
        return QString();
    const TDateGrpRec *r = Entry(ADateGrp, &TCodeTables::EnsureDateGrp, *this);
    if (!r)
        RaiseErr(QStringLiteral("TDB.DateGrpToCode: Группировка даты не найдена."));
    return r->Short;
}

// ---- summary-trigger types ----

qint64 TDB::TriTypeToCode(TTriType ATriType)
{
    // hasNone is false, so every trigger type, ordinal 0 included, needs a row. The key variant is
    // then narrowed to qint64.
    return ToCode(ATriType, false, &TCodeTables::EnsureTriType, *this, "TMain.TriTypeToCode: Тип триггера не найден.")
        .toInt();
}

TTriType TDB::CodeToTriType(qint64 ACode)
{
    return CodeTo<TTriType>(Variant(ACode), &TCodeTables::EnsureTriType, *this,
                            "TMain.CodeToTriType: Тип триггера с кодом \"%d\" не найден.");
}

// Looks up by key directly, without going through an enumerator. An unknown key raises, as in
// CodeTo.
QString TDB::CodeToTriTypeName(qint64 ACode)
{
    const TCodeTable<TTriTypeRec> &t = CodeTables().EnsureTriType(*this);
    if (const TTriTypeRec *r = t.ByCode(ACode))
        return r->Name;
    RaiseErrFmt(QStringLiteral("TMain.CodeToTriTypeName: Тип триггера с кодом \"%d\" не найден."), {ACode});
}
