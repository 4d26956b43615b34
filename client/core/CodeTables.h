#pragma once

#include "client/core/CodeEnums.h"
#include "foundation/Variant.h"

#include <QString>

#include <vector>

class TDB;

// One row of a code table as the program keeps it. The enumerator and its SId are fixed when the tables are
// registered; the key and the texts come from the database row with that SId. An entry whose SId has no row keeps
// Id 0 and empty texts, and has no code (HasRow is false).
struct TCodeRec
{
    qint64 Id = 0;
    QString SId;
    QString Name;
    bool HasRow = false;
};

struct TFldTypeRec : TCodeRec { TFldType FldType = ftNone; int ColWidth = 0; Variant Len = Variant::null(); };
struct TFKRuleRec : TCodeRec { TFKRule FKRule = fkNone; QString SQL; };
struct TFrmlFuncRec : TCodeRec { TFrmlFunc FrmlFunc = ffNone; };
struct TFltrItTypeRec : TCodeRec { TFltrItType FltrItType = fitNone; };
struct TFltrItTypeOfValueRec : TCodeRec { TFltrItTypeOfValue TypeOfValue = fitvNone; };
struct TFltrItFnRec : TCodeRec { TFltrItFn Fn = fifNone; };
struct TCtrlTypeRec : TCodeRec { TCtrlType CtrlType = ctNone; };
struct TAccRec : TCodeRec { TAcc Acc = aNone; };
struct TAccFRec : TCodeRec { TAccF AccF = afNone; };
struct TDateGrpRec : TCodeRec { TDateGrp DateGrp = dgNone; QString Short; };
struct TTriTypeRec : TCodeRec { TTriType TriType = ttAddSum; };

// The entries of one code table: one per enumerator (the "none" member excepted), in declaration order, so that the
// entry of enumerator e is Rows[e - First].
template<class Rec>
struct TCodeTable
{
    QString Table;       // FLDTYPE, FKRULE, ...
    int First = 1;       // the ordinal of Rows[0]
    std::vector<Rec> Rows;
    bool Loaded = false; // the table was read; it is read once per gateway

    // The entry of an enumerator, or null for the "none" member and values outside the enumeration.
    const Rec *ByMember(int ordinal) const
    {
        const qsizetype i = qsizetype(ordinal) - First;
        return i >= 0 && i < qsizetype(Rows.size()) ? &Rows[size_t(i)] : nullptr;
    }
    // The first entry read with this key, or null.
    const Rec *ByCode(qint64 code) const
    {
        for (const Rec &r : Rows)
            if (r.HasRow && r.Id == code)
                return &r;
        return nullptr;
    }
    // The enumerator ordinal of an entry of this table.
    int OrdinalOf(const Rec *r) const { return First + int(r - Rows.data()); }
};

// The bindings of the eleven code tables to the program's enumerations, owned by the gateway (TDB::CodeTables).
// Each table is read on its first use (TDB's conversions call the Ensure... operations) and kept for the life of the
// gateway: the tables do not change while the system runs, and reconnecting keeps them. UI thread only.
class TCodeTables
{
public:
    TCodeTables();

    TCodeTable<TFldTypeRec> FldTypeTable;
    TCodeTable<TFKRuleRec> FKRuleTable;
    TCodeTable<TFrmlFuncRec> FrmlFuncTable;
    TCodeTable<TFltrItTypeRec> FltrItTypeTable;
    TCodeTable<TFltrItTypeOfValueRec> FltrItTypeOfValueTable;
    TCodeTable<TFltrItFnRec> FltrItFnTable;
    TCodeTable<TCtrlTypeRec> CtrlTypeTable;
    TCodeTable<TAccRec> AccTable;
    TCodeTable<TAccFRec> AccFTable;
    TCodeTable<TDateGrpRec> DateGrpTable;
    TCodeTable<TTriTypeRec> TriTypeTable;

    // Read the table through a new statement on the gateway's read transaction unless it was read already.
    // A row whose SId is unknown raises the table's message (the filter tables skip such rows).
    const TCodeTable<TFldTypeRec> &EnsureFldType(TDB &db);
    const TCodeTable<TFKRuleRec> &EnsureFKRule(TDB &db);
    const TCodeTable<TFrmlFuncRec> &EnsureFrmlFunc(TDB &db);
    const TCodeTable<TFltrItTypeRec> &EnsureFltrItType(TDB &db);
    const TCodeTable<TFltrItTypeOfValueRec> &EnsureFltrItTypeOfValue(TDB &db);
    const TCodeTable<TFltrItFnRec> &EnsureFltrItFn(TDB &db);
    const TCodeTable<TCtrlTypeRec> &EnsureCtrlType(TDB &db);
    const TCodeTable<TAccRec> &EnsureAcc(TDB &db);
    const TCodeTable<TAccFRec> &EnsureAccF(TDB &db);
    const TCodeTable<TDateGrpRec> &EnsureDateGrp(TDB &db);
    const TCodeTable<TTriTypeRec> &EnsureTriType(TDB &db);

    // How many times a table was read from the database (all tables together); for tests and diagnostics.
    int ReadCount() const { return m_readCount; }

private:
    int m_readCount = 0;
};
