/*
 * Binds each code table to its enumeration. The constructor registers, for every table, one entry
 * per SId with its ordinal; each Ensure function then loads that table once, on first use, and
 * fills the matching entry's database Id, name and table-specific columns. Read does the loading
 * for all tables: Loaded makes later calls return without a query, and m_readCount counts the
 * tables actually read. The tables differ only in whether an unknown SId raises (the filter tables
 * skip it) and in which extra columns are copied.
 */
#include "client/core/CodeTables.h"

#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <functional>
#include <initializer_list>

namespace {

// Registers one entry per SId, in declaration order of the enumeration, starting at ordinal `first`.
template<class Rec, class E>
void Register(TCodeTable<Rec> &t, const char *table, int first, std::initializer_list<const char *> sids,
              E Rec::*member)
{
    // Ordinals run consecutively from first, so the SId list must follow the enumeration's
    // declaration order: for FKRULE, "NoAction", "Cascade" and "SetNull" become 1, 2 and 3.
    t.Table = QString::fromLatin1(table);
    t.First = first;
    int ordinal = first;
    for (const char *sid : sids) {
        Rec r;
        r.SId = QString::fromLatin1(sid);
        r.*member = E(ordinal++);
        t.Rows.push_back(std::move(r));
    }
}

// Reads "select * from TABLE" and fills the entry of every row by its SId. `unknownSId` is the message for a row
// whose SId no entry has (empty: such rows are skipped); `extra` copies the table's own columns.
template<class Rec>
void Read(TDB &db, TCodeTable<Rec> &t, const QString &unknownSId, bool readName,
          const std::function<void(Rec &, const FbStatement &)> &extra, int &readCount)
{
    if (t.Loaded)
        return;
    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select * from ") + t.Table);
    try {
        // Column names come from the table name: FLDTYPE gives FLDTYPE_ID, FLDTYPE_SID and
        // FLDTYPE_NAME.
        const QString idCol = t.Table + QStringLiteral("_ID");
        const QString sidCol = t.Table + QStringLiteral("_SID");
        const QString nameCol = t.Table + QStringLiteral("_NAME");
        for (q->execQuery(); !q->eof(); q->next()) {
            const QString sid = q->field(sidCol).toString();
            Rec *entry = nullptr;
            // Entries are matched by SId; when two rows share one SId, the later row overwrites
            // the earlier one's values.
            for (Rec &r : t.Rows) {
                if (r.SId == sid) {
                    entry = &r;
                    break;
                }
            }
            if (!entry) {
                if (unknownSId.isEmpty())
                    continue;
                RaiseErrFmt(unknownSId, {sid});
            }
            entry->Id = q->field(idCol).toInt();
            if (readName)
                entry->Name = q->field(nameCol).toString();
            if (extra)
                extra(*entry, *q);
            // Only entries matched by a row get HasRow; registered entries without a row keep
            // their earlier value.
            entry->HasRow = true;
        }
        q->close();
    } catch (...) {
        // The statement is closed on both paths before the error goes on.
        q->close();
        throw;
    }
    // Loaded is set only after a complete read, so a failure leaves the table to be read again on
    // the next call; entries filled before the failure keep their values.
    ++readCount;
    t.Loaded = true;
}

} // namespace

// Defined here, where TCodeTables is a complete type, so the delete runs its destructor.
void TCodeTablesDeleter::operator()(TCodeTables *p) const
{
    delete p;
}

TCodeTables::TCodeTables()
{
    // Starts at ftPK (1) because ftNone has no row.
    Register(FldTypeTable, "FLDTYPE", ftPK,
             {"PK", "Str", "FK", "Bool", "Integ", "Num182", "Num183", "Num184", "Date", "DateTime"},
             &TFldTypeRec::FldType);
    Register(FKRuleTable, "FKRULE", fkNoAction, {"NoAction", "Cascade", "SetNull"}, &TFKRuleRec::FKRule);
    Register(FrmlFuncTable, "FRMLFUNC", ffAdd,
             {"Add", "Ded", "Mul", "Div", "Rate", "CurD", "CurDT", "CurU", "ParId", "If", "And", "Or", "Equal",
              "Greater", "GreaterEqual", "Less", "LessEqual", "Empty", "Containing", "Not", "SimpleRoundTo",
              "Percent", "NumberPercent", "DayOf", "WeekOf", "MonthOf", "YearOf", "Inc"},
             &TFrmlFuncRec::FrmlFunc);
    Register(FltrItTypeTable, "FLTRITTP", fitAnd,
             {"And", "Or", "Equal", "Greater", "GreaterEqual", "Less", "LessEqual", "Empty", "Containing",
              "Between", "In", "Exist"},
             &TFltrItTypeRec::FltrItType);
    Register(FltrItTypeOfValueTable, "FLTRITTOV", fitvConst, {"Const", "Func", "Field"},
             &TFltrItTypeOfValueRec::TypeOfValue);
    Register(FltrItFnTable, "FLTRITFN", fifCurDT,
             {"CurDT", "CurD", "BegD", "BegW", "BegTd", "BegM", "BegQ", "BegHy", "BegY", "CurU"}, &TFltrItFnRec::Fn);
    // Binding is by position, so "CheckBox" and "Button" map to ctCheckBx and ctButtn.
    Register(CtrlTypeTable, "CTRLTYPE", ctRoot,
             {"Root", "PageCon", "Tab", "StrEdit", "StrMemo", "StrSkype", "StrFile", "StrSite", "StrEmail",
              "StrPhone", "Integ", "Num182", "Num183", "Num184", "ObjEditBtn", "ObjComboBox", "Date", "DateTime",
              "CheckBox", "Label", "Button"},
             &TCtrlTypeRec::CtrlType);
    Register(AccTable, "ACC", aNoAcc, {"NoAccess", "AsGroup", "ReadTbl", "ReadCrd", "Edit", "Full", "Detail"},
             &TAccRec::Acc);
    Register(AccFTable, "ACCF", afNoAcc,
             {"NoAccess", "AsGroup", "Temp", "TempDef", "Perm", "PermDef", "PermDefHide", "Detail"}, &TAccFRec::AccF);
    Register(DateGrpTable, "DATEGRP", dgDay, {"Day", "Week", "Decade", "Month", "Quarter", "Halfyear", "Year"},
             &TDateGrpRec::DateGrp);
    // TTriType has no "none" member, so its ordinals start at 0.
    Register(TriTypeTable, "TRITYPE", ttAddSum, {"AddSum", "DedSum", "AddCnt", "DedCnt", "Add", "Ded", "Mul", "Div"},
             &TTriTypeRec::TriType);
}

const TCodeTable<TFldTypeRec> &TCodeTables::EnsureFldType(TDB &db)
{
    Read<TFldTypeRec>(db, FldTypeTable,
                      QStringLiteral("Тип поля с идентификатором \"%s\" не известен системе."), true,
                      [](TFldTypeRec &r, const FbStatement &q) {
                          // An empty column width becomes 0, while an empty length stays null,
                          // which keeps "no length" apart from a length of 0.
                          const Variant w = q.field(QStringLiteral("FLDTYPE_COLWIDTH"));
                          r.ColWidth = w.isEmpty() ? 0 : int(w.toInt());
                          const Variant len = q.field(QStringLiteral("FLDTYPE_LEN"));
                          r.Len = len.isEmpty() ? Variant::null() : Variant(len.toInt());
                      },
                      m_readCount);
    return FldTypeTable;
}

const TCodeTable<TFKRuleRec> &TCodeTables::EnsureFKRule(TDB &db)
{
    // FKRULE reads no names; its SQL column is copied instead.
    Read<TFKRuleRec>(db, FKRuleTable, QStringLiteral("Правило связи с идентификатором \"%s\" неизвестно системе."),
                     false,
                     [](TFKRuleRec &r, const FbStatement &q) { r.SQL = q.field(QStringLiteral("FKRULE_SQL")).toString(); },
                     m_readCount);
    return FKRuleTable;
}

const TCodeTable<TFrmlFuncRec> &TCodeTables::EnsureFrmlFunc(TDB &db)
{
    Read<TFrmlFuncRec>(db, FrmlFuncTable,
                       QStringLiteral("Функция формулы с идентификатором \"%s\" не известна системе"), true, {},
                       m_readCount);
    return FrmlFuncTable;
}

const TCodeTable<TFltrItTypeRec> &TCodeTables::EnsureFltrItType(TDB &db)
{
    // The filter tables pass an empty message, so rows with unknown SIds are skipped instead of
    // raising.
    Read<TFltrItTypeRec>(db, FltrItTypeTable, QString(), true, {}, m_readCount);
    return FltrItTypeTable;
}

const TCodeTable<TFltrItTypeOfValueRec> &TCodeTables::EnsureFltrItTypeOfValue(TDB &db)
{
    Read<TFltrItTypeOfValueRec>(db, FltrItTypeOfValueTable, QString(), true, {}, m_readCount);
    return FltrItTypeOfValueTable;
}

const TCodeTable<TFltrItFnRec> &TCodeTables::EnsureFltrItFn(TDB &db)
{
    Read<TFltrItFnRec>(db, FltrItFnTable, QString(), true, {}, m_readCount);
    return FltrItFnTable;
}

const TCodeTable<TCtrlTypeRec> &TCodeTables::EnsureCtrlType(TDB &db)
{
    Read<TCtrlTypeRec>(db, CtrlTypeTable,
                       QStringLiteral("TDB.CtrlTypeTableLoad: Тип контрола с идентификатором \"%s\" неизвестен системе."),
                       true, {}, m_readCount);
    return CtrlTypeTable;
}

const TCodeTable<TAccRec> &TCodeTables::EnsureAcc(TDB &db)
{
    Read<TAccRec>(db, AccTable, QStringLiteral("TDB.AccTableLoad: Доступ с идентификатором \"%s\" неизвестен системе."),
                  true, {}, m_readCount);
    return AccTable;
}

const TCodeTable<TAccFRec> &TCodeTables::EnsureAccF(TDB &db)
{
    Read<TAccFRec>(db, AccFTable,
                   QStringLiteral("TDB.AccFTableLoad: Доступ с идентификатором \"%s\" неизвестен системе."), true, {},
                   m_readCount);
    return AccFTable;
}

const TCodeTable<TDateGrpRec> &TCodeTables::EnsureDateGrp(TDB &db)
{
    Read<TDateGrpRec>(db, DateGrpTable,
                      QStringLiteral("TDB.DateGrpLoad: Группировка даты с идентификатором \"%s\" неизвестна системе."),
                      true,
                      [](TDateGrpRec &r, const FbStatement &q) {
                          r.Short = q.field(QStringLiteral("DATEGRP_SHORT")).toString();
                      },
                      m_readCount);
    return DateGrpTable;
}

const TCodeTable<TTriTypeRec> &TCodeTables::EnsureTriType(TDB &db)
{
    Read<TTriTypeRec>(db, TriTypeTable,
                      QStringLiteral("TDB.TriTypeLoad: Тип триггера с идентификатором \"%s\" неизвестен системе."),
                      true, {}, m_readCount);
    return TriTypeTable;
}
