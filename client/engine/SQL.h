#pragma once

#include "client/engine/FltrList.h"
#include "client/engine/SQLFld.h"
#include "foundation/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class FbStatement;
class TFld;
class TFldListBase;
class TFltr;
class TFltrIt;
class TFltrSaveList;
class TJoin;
class TJoinAcc;
class TObj;
class TTblIt;
class TTblTree;
enum TDateGrp : int;
enum TFltrItFn : int;

// The statement builder: generates the select, count, insert, update and delete texts for one object (the main
// object) from catalog entries, and binds the parameters of the filters it writes. Every table instance carries
// the alias T followed by its join number (the main instance is T0); columns of other objects are reached by joins
// along foreign-key fields: inner while the links are mandatory, outer from the first optional one on. Unless
// NoAcc, a user object also gets the access joins and the access filter that hide the rows the current user may not
// see. Lines are joined by CR LF; filter values are parameters named by the node's number (":3"), insert and update
// values parameters named after the columns (":ORD_NUM"); table and column names come from the catalog only and are
// checked (SqlIdent) before they are written.
//
//   TSQL sql;
//   sql.SetObj(obj);                       // binds: resets everything, reads the user's rights, access joins
//   sql.AddTbl(obj->PKFld, view);          // or AddFld / AddJoin + AddSelFld
//   sql.AddFltr(&userFilter);
//   q.setSQL(sql.GetSelectSQL(true, false));
//   sql.SetFltrParams(q);
//   q.execQuery();
//
// The builder refers to catalog entries and to the callers' filters without owning them (it owns the hidden
// filters it loads and the access filter). One builder serves one statement at a time; rebinding discards the
// previous one. UI thread only. Errors are ExceptionPos; every operation but binding raises "TSQL: Объект не
// указан." while no object is bound.
class TSQL
{
public:
    TSQL();
    ~TSQL();
    TSQL(const TSQL &) = delete;
    TSQL &operator=(const TSQL &) = delete;

    // Build no access joins and no access filter (catalog work, inserts, updates). Read when binding.
    bool NoAcc = false;
    // Do not reload the user's rights on the object when binding.
    bool SkipReadAcc = false;

    TObj *Obj() const { return FObj; }
    // Binds the builder to AObj (see the class comment); null leaves it unbound.
    void SetObj(TObj *AObj);

    // Element 0 is the main instance; the others in creation order.
    const std::vector<std::unique_ptr<TJoin>> &JoinList() const { return m_joinList; }
    // Empty, one join (UOA) or four (UOA, UUA, USR, UGA).
    const std::vector<std::unique_ptr<TJoinAcc>> &JoinAccList() const { return m_joinAccList; }
    int LastJoinIndex() const { return m_lastJoinIndex; }
    int LastParamIndex() const { return m_lastParamIndex; }
    // The filters of the where section, in the order added; not owned.
    const TFltrList &FltrList() const { return m_fltrList; }
    // The hidden permanent filters loaded by AddHideFltrs; owned.
    const TFltrList &HideFltrList() const { return m_hideFltrList; }
    // The access filter made when binding (without root when there are no access joins); owned. Null before the
    // first binding.
    TFltr *AccFltr() const { return m_accFltr.get(); }
    // The select columns; the position is the column's number in the result.
    const std::vector<std::unique_ptr<TSQLFld>> &SQLFldList() const { return m_sqlFldList; }
    // Positions in SQLFldList of the main key, of the owner field and of the group- and user-level access codes;
    // -1 when absent.
    int PKSQLFldIndex() const { return m_pkSQLFldIndex; }
    int OwnSQLFldIndex() const { return m_ownSQLFldIndex; }
    int GrpAccSQLFldIndex() const { return m_grpAccSQLFldIndex; }
    int UsrAccSQLFldIndex() const { return m_usrAccSQLFldIndex; }
    // The sort column (none while its Fld is null) and its direction.
    TSQLFld SortSQLFld;
    bool SortDesc = false;

    // A bare instance of AObj with the next join number; the caller writes its join condition.
    TJoin *AddJoin(TObj *AObj);
    // The instance reached from the main one along the foreign-key fields of APath (from element 1 when
    // ASkipFirstPath), reusing the instances already reached the same way; the main instance for an empty path.
    // AFld, the field to be read there, takes no part.
    TJoin *AddJoin(TFld *AFld, const TFldListBase &APath, bool ASkipFirstPath);
    // The position of the column (AFld, AJoin), appended when not present yet.
    int AddSelFld(TFld *AFld, TJoin *AJoin);
    int AddFld(TFld *AFld);
    // Every stored (not virtual) field of every instance's object, instances in JoinList order.
    void AddAllFld();
    // The columns of a table view: APKFld first, then the view's leaves, each read in the instance its path leads
    // to. Fills the items' ColNum; an item with a sort position becomes the sort column (the last one met wins).
    void AddTbl(TFld *APKFld, const TTblTree &ATblTree);
    // Numbers the filter's nodes for this statement (join and parameter numbers) and appends it to FltrList.
    void AddFltr(TFltr *AFltr);
    // Adds the filters that apply to every query of the main object whatever the user chose (the one rule is
    // TFltrSaveList::Forced: other owners' hidden filters and the system filters): those saved for the object and,
    // for a grid whose filters are saved under another column (a link's detail view, a pivot report), the forced
    // entries of that grid's list AGridList. Every query of a user object calls it: grids, the selection dialog,
    // combo boxes, records, counts, exports. Calling it again replaces the filters it added.
    void AddHideFltrs(const TFltrSaveList *AGridList = nullptr);
    // Removes AFltr from FltrList without freeing it.
    void ExtractFltr(TFltr *AFltr);

    // The select (with its order when ASort and a sort column is set) or, with ACount, "count(*)" over the same
    // rows. The access filter is written after the other filters.
    //
    // Two forms serve speed and return the same rows. Sorted by a column of the main table, every join is written
    // outer and the rights row is required in the where section instead: Firebird then reads the main table in the
    // order of an index on that column and the first rows come at once, where an inner join makes it sort the
    // whole table first (a link written inner is not-null and has its foreign key, so its outer join finds the
    // same row). The count writes only the joins its where section reads: a join to a parent by its key adds no
    // row and, along a not-null link, drops none.
    QString GetSelectSQL(bool ASort, bool ACount);
    QString GetInsertSQL();
    QString GetUpdateSQL();
    QString GetDeleteSQL();
    // Appends the select-list lines only.
    void AddSQLSelectFields(QStringList &ASL);

    // Binds the value of every filter parameter written into AIBSQL's text: constants as they are (dates as
    // dates), functions of the common clock (TDB::CurrentDateTime, read at most once per call, to the minute) and
    // of the current user.
    void SetFltrParams(FbStatement &AIBSQL);
    // The same values as (parameter name, value) pairs, for a statement run on another attachment (a worker
    // thread, which must not touch the gateway).
    QList<std::pair<QString, Variant>> FltrParams();

private:
    void CheckObj() const;
    void Reset();
    void BuildAcc();
    TJoin *NextJoin(TObj *AObj, TJoin *AJoin, TFld *AJoinFld, bool ALeft);
    TJoin *JoinThrough(TJoin *AFrom, TFld *AFld);
    void AddTblIt(TTblIt &AItem, TJoin *AJoin);
    void AddFromLines(QStringList &ASL) const;
    // How the select's joins are written (see GetSelectSQL).
    enum class JoinForm { AsBuilt, Outer, CountOnly };
    void AddJoinLines(QStringList &ASL, JoinForm AForm) const;
    void AddWhereLines(QStringList &ASL, bool AWithAcc, bool ARightsRowExists = false) const;
    std::vector<const TJoin *> JoinsOfFilters() const;
    void AddSQLFltrIt(QStringList &ASL, const TFltrIt &AIt, const QString &AIndent) const;

    TObj *FObj = nullptr;
    std::vector<std::unique_ptr<TJoin>> m_joinList;
    std::vector<std::unique_ptr<TJoinAcc>> m_joinAccList;
    int m_lastJoinIndex = -1;
    int m_lastParamIndex = -1;
    TFltrList m_fltrList;
    TFltrList m_hideFltrList;
    std::unique_ptr<TFltr> m_accFltr;
    std::vector<std::unique_ptr<TSQLFld>> m_sqlFldList;
    int m_pkSQLFldIndex = -1;
    int m_ownSQLFldIndex = -1;
    int m_grpAccSQLFldIndex = -1;
    int m_usrAccSQLFldIndex = -1;
};

// The period a date function of a filter starts (fifCurD and fifBegD: the day, fifBegW: the week ...). Other
// functions raise "FltrItToDateGrp: Неизвестная функция фильтра.".
TDateGrp FltrItToDateGrp(TFltrItFn AFn);
