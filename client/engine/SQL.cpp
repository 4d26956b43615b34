/*
 * Builds the Firebird statements of one object: a select over the main table instance T0 and
 * further numbered instances Tn, plus insert, update and delete. SetObj resets the builder and
 * creates the main instance. Unless the object is meta or NoAcc is set, it then adds the rights
 * joins and the rights filter. AddTbl, AddFld and AddFltr add columns, path joins and filters,
 * numbering join aliases and filter parameters as they go. The Get*SQL methods render these lists
 * as text, and FltrParams walks the same filter trees to produce values named by the same
 * parameter numbers.
 */
#include "client/engine/SQL.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/UsrTable.h"
#include "client/core/SqlIdent.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/JoinAcc.h"
#include "client/engine/SecretFld.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Every statement's lines are joined with CRLF, and the text also ends with one.
const QString CRLF = QStringLiteral("\r\n");

// Every catalog identifier passes SqlIdent::Check before it enters statement text.
QString Column(const TFld *AFld)
{
    return SqlIdent::Check(AFld->Field());
}

QString TableOf(const TObj *AObj)
{
    return SqlIdent::Check(AObj->Table());
}

// The table a select reads an object from: the users through the view without the password digest where the
// signed-in person may not read USR itself.
QString ReadTableOf(const TObj *AObj)
{
    if (AObj->Table() == QLatin1String("USR"))
        return UsrTable(DB());
    return TableOf(AObj);
}

QString KeyColumn(const TObj *AObj)
{
    // Joins to an object and its rights row compare against its key column, so an object without
    // one raises with its name.
    if (!AObj->PKFld)
        RaiseErrFmt(QStringLiteral("TSQL: У объекта \"%s\" нет ключевого поля."), {AObj->Name()});
    return Column(AObj->PKFld);
}

// The alias number of the instance that holds a node's field; a node that no builder numbered has none.
qint64 JoinIndexOf(const TFltrIt &AIt)
{
    // A node that AddFltr never numbered has an empty JoinIndex and raises here.
    if (AIt.JoinIndex.isEmpty())
        RaiseErr(QStringLiteral("Variant is null"));
    return AIt.JoinIndex.toInt();
}

QString FieldOf(const TFltrIt &AIt)
{
    const qint64 join = JoinIndexOf(AIt);
    if (!AIt.Fld())
        RaiseErr(QStringLiteral("TSQL.AddSQLFltrIt: У условия фильтра нет поля."));
    // For example, join 2 and field NAME give "T2.NAME".
    return QLatin1Char('T') + QString::number(join) + QLatin1Char('.') + Column(AIt.Fld());
}

bool IsComparison(TFltrItType AType)
{
    switch (AType) {
    case fitEqual:
    case fitGreater:
    case fitGreaterEqual:
    case fitLess:
    case fitLessEqual:
    case fitContaining:
        return true;
    default:
        return false;
    }
}

// Kinds listed in the code table that have no SQL form: such a condition restricts nothing.
bool HasNoSQLForm(TFltrItType AType)
{
    return AType == fitBetween || AType == fitIn || AType == fitExist;
}

// Negation is folded into the operator rather than written as "not"; a negated fitGreater becomes
// "<=". Callers pass only comparison kinds, so the default branch serves fitContaining.
QString Operator(TFltrItType AType, bool ANot)
{
    switch (AType) {
    case fitEqual: return ANot ? QStringLiteral("<>") : QStringLiteral("=");
    case fitGreater: return ANot ? QStringLiteral("<=") : QStringLiteral(">");
    case fitGreaterEqual: return ANot ? QStringLiteral("<") : QStringLiteral(">=");
    case fitLess: return ANot ? QStringLiteral(">=") : QStringLiteral("<");
    case fitLessEqual: return ANot ? QStringLiteral(">") : QStringLiteral("<=");
    default: return ANot ? QStringLiteral("not containing") : QStringLiteral("containing");
    }
}

[[noreturn]] void UnknownNode(TFltrItType AType)
{
    RaiseErrFmt(QStringLiteral("TSQL.AddSQLFltrIt: Неизвестный тип узла дерева условий \"%s\"."),
                {DB().FltrItTypeToName(AType)});
}

TFld *FieldOfTable(TObjList &ACatalog, const QString &ATable, const QString &AField)
{
    return ACatalog.GetObjByTable(ATable)->GetFldByField(AField);
}

} // namespace

// Both fifCurD and fifBegD start at the day. Any function outside the start-of list raises.
TDateGrp FltrItToDateGrp(TFltrItFn AFn)
{
    switch (AFn) {
    case fifCurD:
    case fifBegD: return dgDay;
    case fifBegW: return dgWeek;
    case fifBegTd: return dgDecade;
    case fifBegM: return dgMonth;
    case fifBegQ: return dgQuarter;
    case fifBegHy: return dgHalfyear;
    case fifBegY: return dgYear;
    default: RaiseErr(QStringLiteral("FltrItToDateGrp: Неизвестная функция фильтра."));
    }
}

TSQL::TSQL() = default;

TSQL::~TSQL()
{
    // The where section may refer to hidden filters; drop the references before the owner frees them.
    m_fltrList.Clear();
}

// The building methods call this first, so a builder without an object raises instead of reading
// an empty join list.
void TSQL::CheckObj() const
{
    if (!FObj)
        RaiseErr(QStringLiteral("TSQL: Объект не указан."));
}

void TSQL::Reset()
{
    // Returns the builder to empty. The counters go back to -1, so the next instance is T0 and the
    // next parameter is :0. The rights filter object is kept and only cleared.
    FObj = nullptr;
    m_sqlFldList.clear();
    m_joinList.clear();
    m_fltrList.Clear();
    m_joinAccList.clear();
    m_lastJoinIndex = -1;
    m_lastParamIndex = -1;
    m_pkSQLFldIndex = -1;
    m_ownSQLFldIndex = -1;
    m_grpAccSQLFldIndex = -1;
    m_usrAccSQLFldIndex = -1;
    SortSQLFld = TSQLFld();
    SortDesc = false;
    if (m_accFltr)
        m_accFltr->Clear();
}

void TSQL::SetObj(TObj *AObj)
{
    // Reset runs even for a null object. The builder is then left without one, and later calls
    // raise through CheckObj.
    Reset();
    if (!AObj)
        return;
    if (!m_accFltr)
        m_accFltr = std::make_unique<TFltr>();
    auto main = std::make_unique<TJoin>();
    // The main instance always gets index 0 and stays at the front of m_joinList. The other
    // methods take it from front().
    main->Index = ++m_lastJoinIndex;
    main->Obj = AObj;
    m_joinList.push_back(std::move(main));
    FObj = AObj;
    // The object's ReadAcc runs before BuildAcc reads its UOA, unless SkipReadAcc is set.
    if (!SkipReadAcc)
        AObj->ReadAcc();
    // Meta objects and builders with NoAcc get no rights joins and no rights filter.
    if (!AObj->Meta() && !NoAcc)
        BuildAcc();
}

// The joins of the rights tables and the filter that hides the rows the current user may not see.
void TSQL::BuildAcc()
{
    TObjList &catalog = ObjList();
    TJoin *main = m_joinList.front().get();
    TObj *obj = main->Obj;
    const TUOA &rights = *obj->UOA;

    // Instance A is the UOA row of the current user for this object. Its two key values become
    // constants in its join condition (see AddJoinLines).
    TObj *uoa = catalog.GetObjByTable(QStringLiteral("UOA"));
    auto joinA = std::make_unique<TJoinAcc>();
    TJoinAcc *a = joinA.get();
    a->Index = ++m_lastJoinIndex;
    a->Obj = uoa;
    a->FKFld1 = uoa->GetFldByField(QStringLiteral("USR_ID"));
    a->Value1 = DB().CurrentUserId;
    a->FKFld2 = uoa->GetFldByField(QStringLiteral("OBJ_ID"));
    a->Value2 = obj->Id();
    m_joinAccList.push_back(std::move(joinA));

    TFld *owner = obj->GetAccFld();
    // The detailed scheme needs an owner field. It adds B (the UUA row of A for the row's owner),
    // C (the owner's USR row) and D (the UGA row of A for the owner's group, reached through C).
    const bool detail = owner && rights.Own() == aDetail;
    // Tested once, while the statement is built. If the ownerless level is anything but aNoAcc,
    // ownerless rows pass without any level column being read.
    const bool noOwnVisible = rights.NoOwn() != aNoAcc;
    TJoinAcc *b = nullptr;
    TJoinAcc *d = nullptr;
    if (detail) {
        TObj *uua = catalog.GetObjByTable(QStringLiteral("UUA"));
        TObj *usr = catalog.GetObjByTable(QStringLiteral("USR"));
        TObj *uga = catalog.GetObjByTable(QStringLiteral("UGA"));

        auto joinB = std::make_unique<TJoinAcc>();
        b = joinB.get();
        b->Index = ++m_lastJoinIndex;
        b->Obj = uua;
        b->Left = true;
        b->FKFld1 = uua->GetFldByField(QStringLiteral("UOA_ID"));
        b->Join1 = a;
        b->FKFld2 = uua->GetFldByField(QStringLiteral("USR_ID"));
        b->Join2 = main;
        b->Join2Fld = owner;
        m_joinAccList.push_back(std::move(joinB));

        auto joinC = std::make_unique<TJoinAcc>();
        TJoinAcc *c = joinC.get();
        c->Index = ++m_lastJoinIndex;
        c->Obj = usr;
        c->Join = main;
        c->JoinFld = owner;
        // Without rights on rows that have no owner, such rows drop out here already.
        c->Left = noOwnVisible;
        m_joinAccList.push_back(std::move(joinC));

        auto joinD = std::make_unique<TJoinAcc>();
        d = joinD.get();
        d->Index = ++m_lastJoinIndex;
        d->Obj = uga;
        d->Left = true;
        d->FKFld1 = uga->GetFldByField(QStringLiteral("UOA_ID"));
        d->Join1 = a;
        d->FKFld2 = uga->GetFldByField(QStringLiteral("USRGRP_ID"));
        d->Join2 = c;
        d->Join2Fld = usr->GetFldByField(QStringLiteral("USRGRP_ID"));
        m_joinAccList.push_back(std::move(joinD));
    }

    // Selecting these puts each row's owner and levels into the result. Their column numbers are
    // kept in the three index members.
    if (owner) {
        m_ownSQLFldIndex = AddSelFld(owner, main);
        if (detail) {
            m_grpAccSQLFldIndex = AddSelFld(d->Obj->GetFldByField(QStringLiteral("ACC_ID")), d);
            m_usrAccSQLFldIndex = AddSelFld(b->Obj->GetFldByField(QStringLiteral("ACC_ID")), b);
        }
    }

    TFltr &f = *m_accFltr;
    const Variant none = Variant::null();
    // A condition "is null" (or, negated, "is not null") on a field of one instance.
    auto empty = [&](TFltrIt *AParent, const TJoin *AJoin, TFld *AFld, bool ANot) {
        f.AddChild(AParent, AJoin->Index, AFld, nullptr, ANot, fitEmpty, fitvNone, none, fifNone, nullptr, none);
    };
    // A level column that lets rows be listed. "Нет доступа" may be stored as Null or as its code, and "Как у
    // группы" means nothing in a level column of its own: neither lists a row. The code is written into the
    // statement (a node without parameter number).
    TDB &db = DB();
    // A level lists a row when its code is at least the code of aReadTbl. A Null level fails the
    // comparison, so a missing rights row lists nothing.
    const Variant listed = db.AccToCode(aReadTbl);
    auto readable = [&](TFltrIt *AParent, const TJoin *AJoin, TFld *AAccFld) {
        f.AddChild(AParent, AJoin->Index, AAccFld, nullptr, false, fitGreaterEqual, fitvConst, listed, fifNone,
                   nullptr, none);
    };
    TFld *noOwnAcc = uoa->GetFldByField(QStringLiteral("NOOWNACC_ID"));
    if (detail) {
        // The user's own level when the detailed right has one for the owner, else the level of the owner's group.
        TFld *usrAcc = b->Obj->GetFldByField(QStringLiteral("ACC_ID"));
        // With A=T1, B=T2, C=T3, D=T4 the tree reads: T2.ACC_ID >= c, or ((T2's key is null or
        // T2.ACC_ID = the as-group code) and T4.ACC_ID >= c), or, when ownerless rows are visible,
        // T0's owner is null.
        TFltrIt *root = f.AddChildOr(nullptr);
        readable(root, b, usrAcc);
        TFltrIt *byGroup = f.AddChildAnd(root);
        TFltrIt *noUserLevel = f.AddChildOr(byGroup);
        empty(noUserLevel, b, b->Obj->PKFld, false);
        f.AddChild(noUserLevel, b->Index, usrAcc, nullptr, false, fitEqual, fitvConst, db.AccToCode(aAsGroup),
                   fifNone, nullptr, none);
        readable(byGroup, d, d->Obj->GetFldByField(QStringLiteral("ACC_ID")));
        // An ownerless row has no B or D row (their joins go through a null owner), so only this
        // branch can pass it.
        if (noOwnVisible)
            empty(root, main, owner, false);
    } else if (owner) {
        // (owner is null and A.NOOWNACC_ID is readable) or (owner is not null and A.OWNACC_ID is
        // readable).
        TFltrIt *root = f.AddChildOr(nullptr);
        TFltrIt *withoutOwner = f.AddChildAnd(root);
        readable(withoutOwner, a, noOwnAcc);
        empty(withoutOwner, main, owner, false);
        TFltrIt *withOwner = f.AddChildAnd(root);
        readable(withOwner, a, uoa->GetFldByField(QStringLiteral("OWNACC_ID")));
        empty(withOwner, main, owner, true);
    } else {
        // Without an owner field, A's ownerless level alone decides, as a single root condition.
        readable(nullptr, a, noOwnAcc);
    }
}

// Each new instance takes the next alias number. The pointer returned stays valid as the list
// grows, since the list holds unique_ptrs.
TJoin *TSQL::NextJoin(TObj *AObj, TJoin *AJoin, TFld *AJoinFld, bool ALeft)
{
    auto join = std::make_unique<TJoin>();
    join->Index = ++m_lastJoinIndex;
    join->Obj = AObj;
    join->Join = AJoin;
    join->JoinFld = AJoinFld;
    join->Left = ALeft;
    m_joinList.push_back(std::move(join));
    return m_joinList.back().get();
}

// The instance reached from AFrom through the foreign-key field AFld: the one made before, or a new one, outer
// unless the link is mandatory and AFrom itself is inner.
TJoin *TSQL::JoinThrough(TJoin *AFrom, TFld *AFld)
{
    // Starts at 1 to skip the main instance. Instances are shared by the pair (source instance,
    // field), so two paths over the same link produce one join.
    for (size_t i = 1; i < m_joinList.size(); ++i) {
        TJoin *j = m_joinList[i].get();
        if (j->JoinFld == AFld && j->Join == AFrom)
            return j;
    }
    if (!AFld->FKObj())
        RaiseErrFmt(QStringLiteral("TSQL.AddJoin: Поле \"%s\" объекта \"%s\" не является ссылкой."),
                    {AFld->Field(), AFrom->Obj->Name()});
    // The join is inner only when the link is NOT NULL and AFrom is inner. A nullable link, or any
    // link hanging off an outer instance, becomes a left join, so no main row is lost.
    return NextJoin(AFld->FKObj(), AFrom, AFld, !(AFld->NotNull() && !AFrom->Left));
}

TJoin *TSQL::AddJoin(TObj *AObj)
{
    CheckObj();
    // Made without a parent or a field, so AddJoinLines writes no line for it.
    return NextJoin(AObj, nullptr, nullptr, false);
}

TJoin *TSQL::AddJoin(TFld *, const TFldListBase &APath, bool ASkipFirstPath)
{
    CheckObj();
    TJoin *join = m_joinList.front().get();
    // With ASkipFirstPath the walk starts at the second path field. For path L1, L2 from T0, false
    // gives T0→(L1)→(L2) and true gives T0→(L2).
    for (int i = ASkipFirstPath ? 1 : 0; i < APath.Count(); ++i)
        join = JoinThrough(join, APath[i]);
    return join;
}

int TSQL::AddSelFld(TFld *AFld, TJoin *AJoin)
{
    CheckObj();
    // Asking again for the same field of the same instance returns the first column number, so
    // repeated calls keep numbers stable.
    for (size_t i = 0; i < m_sqlFldList.size(); ++i)
        if (m_sqlFldList[i]->Fld == AFld && m_sqlFldList[i]->Join == AJoin)
            return int(i);
    m_sqlFldList.push_back(std::make_unique<TSQLFld>(AFld, AJoin));
    return int(m_sqlFldList.size()) - 1;
}

int TSQL::AddFld(TFld *AFld)
{
    CheckObj();
    return AddSelFld(AFld, m_joinList.front().get());
}

void TSQL::AddAllFld()
{
    CheckObj();
    // Every non-virtual field of every instance made so far becomes a column. The rights instances
    // live in another list and are not included.
    for (size_t i = 0; i < m_joinList.size(); ++i) {
        TJoin *join = m_joinList[i].get();
        for (TFld *f : join->Obj->FldList)
            if (!f->Virt())
                AddSelFld(f, join);
    }
}

void TSQL::AddTbl(TFld *APKFld, const TTblTree &ATblTree)
{
    CheckObj();
    TJoin *main = m_joinList.front().get();
    // The key column's number is kept in m_pkSQLFldIndex. It is reused if BuildAcc or an earlier
    // call already selected it.
    m_pkSQLFldIndex = AddSelFld(APKFld, main);
    if (ATblTree.Root)
        for (TTblIt *item : ATblTree.Root->TblItList)
            AddTblIt(*item, main);
}

void TSQL::AddTblIt(TTblIt &AItem, TJoin *AJoin)
{
    TFld *fld = AItem.Fld();
    if (!fld)
        return;
    // A link with items under it is a step of their path; a link without is a column of its own.
    if (fld->FldType() == ftFK && !AItem.TblItList.IsEmpty()) {
        TJoin *next = JoinThrough(AJoin, fld);
        for (TTblIt *child : AItem.TblItList)
            AddTblIt(*child, next);
        return;
    }
    // The column number is written back to the tree item. Each item with a sort position
    // overwrites SortSQLFld, so the last one met decides the order.
    AItem.ColNum = AddSelFld(fld, AJoin);
    if (!AItem.SortPos().isEmpty()) {
        SortSQLFld = TSQLFld(fld, AJoin);
        SortDesc = AItem.Desc();
    }
}

void TSQL::AddFltr(TFltr *AFltr)
{
    CheckObj();
    // A comparison with a password hash would test other users' passwords; whether one is set the grids show.
    if (TFltrIt *root = AFltr->Root())
        root->ForEach([](TFltrIt *it) {
            // A secret field may appear only as the node's own field of an emptiness test. As the
            // compared-to field it is refused, even in an emptiness test.
            for (const TFld *f : {static_cast<const TFld *>(it->Fld()), static_cast<const TFld *>(it->FldValue())})
                if (IsSecretFld(f) && (it->Type_() != fitEmpty || f == it->FldValue()))
                    RaiseErrFmt(QStringLiteral("Поле \"%s\" нельзя использовать в условиях фильтра."), {f->Name()});
        });
    // Runs only after the whole check has passed, so a refused filter leaves no joins or numbers
    // behind. Every node, groups included, takes a parameter number, so the numbers have gaps
    // where no value is bound.
    if (TFltrIt *root = AFltr->Root())
        root->ForEach([this](TFltrIt *it) {
            if (it->Fld())
                it->JoinIndex = AddJoin(it->Fld(), it->Path, false)->Index;
            it->ParamIndex = ++m_lastParamIndex;
        });
    m_fltrList.Add(AFltr);
}

void TSQL::AddHideFltrs(const TFltrSaveList *AGridList)
{
    CheckObj();
    // Hidden filters from an earlier call are taken out first, so calling again replaces them
    // instead of adding them twice.
    for (TFltr *f : m_hideFltrList)
        m_fltrList.Remove(f);
    m_hideFltrList.ClearTmpl();
    TFltrSaveList saved;
    saved.Load(FieldOfTable(ObjList(), QStringLiteral("FLTR"), QStringLiteral("OBJ_ID")), FObj->Id());
    // The object's saved filters and, when given, the grid's list contribute their forced ids to
    // one list, which is loaded once.
    TIntegerList ids;
    saved.ForcedIds(ids);
    if (AGridList)
        AGridList->ForcedIds(ids);
    m_hideFltrList.Load(ids);
    for (TFltr *f : m_hideFltrList)
        AddFltr(f);
}

void TSQL::ExtractFltr(TFltr *AFltr)
{
    CheckObj();
    // The filter's nodes keep their join and parameter numbers. It simply stops appearing in the
    // where section and in FltrParams.
    m_fltrList.Remove(AFltr);
}

void TSQL::AddSQLSelectFields(QStringList &ASL)
{
    CheckObj();
    const size_t n = m_sqlFldList.size();
    for (size_t i = 0; i < n; ++i) {
        const TSQLFld &f = *m_sqlFldList[i];
        // Columns are written in number order, so result column i is m_sqlFldList[i]. Every line
        // but the last ends with a comma.
        ASL << Format(QStringLiteral("  T%d.%s as %s%s"), {f.Join->Index, Column(f.Fld), f.AliasField(),
                                                         i + 1 < n ? QStringLiteral(",") : QString()});
    }
}

void TSQL::AddFromLines(QStringList &ASL) const
{
    const TJoin &main = *m_joinList.front();
    ASL << QStringLiteral("from") << Format(QStringLiteral("  %s T%d"), {ReadTableOf(main.Obj), main.Index});
}

// The instances the filters read, with the instances they are reached through.
std::vector<const TJoin *> TSQL::JoinsOfFilters() const
{
    std::vector<const TJoin *> r;
    // The whole chain back to the main instance is added, since a join line names its parent's
    // alias. Each instance appears only once.
    auto add = [&](const Variant &AIndex) {
        if (AIndex.isEmpty())
            return;
        for (const auto &j : m_joinList)
            if (j->Index == AIndex.toInt())
                for (const TJoin *p = j.get(); p; p = p->Join)
                    if (std::find(r.begin(), r.end(), p) == r.end())
                        r.push_back(p);
    };
    for (const TFltr *f : m_fltrList)
        if (f->Root())
            f->Root()->ForEach([&](TFltrIt *it) {
                if (it->Fld())
                    add(it->JoinIndex);
            });
    return r;
}

void TSQL::AddJoinLines(QStringList &ASL, JoinForm AForm) const
{
    // In the Outer form every path join and the rights row are written as left joins.
    const bool outer = AForm == JoinForm::Outer;
    auto ordinary = [&ASL, outer](const TJoin &j) {
        ASL << Format(QStringLiteral("  %sjoin %s T%d on T%d.%s = T%d.%s"),
                      {j.Left || outer ? QStringLiteral("left ") : QString(), ReadTableOf(j.Obj), j.Index, j.Index,
                       KeyColumn(j.Obj), j.Join->Index, Column(j.JoinFld)});
    };
    auto matched = [&ASL](const TJoinAcc &j) {
        ASL << Format(QStringLiteral("  left join %s T%d on T%d.%s = T%d.%s and T%d.%s = T%d.%s"),
                      {ReadTableOf(j.Obj), j.Index, j.Index, Column(j.FKFld1), j.Join1->Index, KeyColumn(j.Join1->Obj),
                       j.Index, Column(j.FKFld2), j.Join2->Index, Column(j.Join2Fld)});
    };
    // A count joins only the instances its filters read, together with the instances those are
    // reached through.
    const std::vector<const TJoin *> read =
        AForm == JoinForm::CountOnly ? JoinsOfFilters() : std::vector<const TJoin *>();
    for (size_t i = 1; i < m_joinList.size(); ++i) {
        const TJoin &j = *m_joinList[i];
        // A bare instance is joined by its caller.
        if (!j.Join)
            continue;
        if (AForm == JoinForm::CountOnly && std::find(read.begin(), read.end(), &j) == read.end())
            continue;
        ordinary(j);
    }
    if (m_joinAccList.empty())
        return;
    const TJoinAcc &a = *m_joinAccList.front();
    // Matched by constants, for example "join UOA T1 on T1.USR_ID = 7 and T1.OBJ_ID = 12". As an
    // inner join, this drops every row when the user has no rights row.
    ASL << Format(QStringLiteral("  %sjoin %s T%d on T%d.%s = %d and T%d.%s = %d"),
                  {outer ? QStringLiteral("left ") : QString(), ReadTableOf(a.Obj), a.Index, a.Index, Column(a.FKFld1),
                   a.Value1, a.Index, Column(a.FKFld2), a.Value2});
    // Four rights instances exist only in the detailed scheme. C is joined like a path instance
    // (inner when ownerless rows are hidden), while B and D each match two columns.
    if (m_joinAccList.size() == 4) {
        matched(*m_joinAccList[1]);
        ordinary(*m_joinAccList[2]);
        matched(*m_joinAccList[3]);
    }
}

void TSQL::AddWhereLines(QStringList &ASL, bool AWithAcc, bool ARightsRowExists) const
{
    std::vector<const TFltrIt *> roots;
    for (const TFltr *f : m_fltrList)
        if (f->Root() && f->Root()->Restricts())
            roots.push_back(f->Root());
    if (AWithAcc && m_accFltr && m_accFltr->Root())
        roots.push_back(m_accFltr->Root());
    // The rights-row test is needed only when A was joined as an outer join, which is the sorted
    // select form.
    const bool rightsRow = ARightsRowExists && !m_joinAccList.empty();
    if (roots.empty() && !rightsRow)
        return;
    ASL << QStringLiteral("where");
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i > 0)
            ASL << QStringLiteral("and");
        AddSQLFltrIt(ASL, *roots[i], QStringLiteral("  "));
    }
    if (rightsRow) {
        // The rights row that the outer join to it may not have found.
        const TJoinAcc &a = *m_joinAccList.front();
        if (!roots.empty())
            ASL << QStringLiteral("and");
        ASL << Format(QStringLiteral("  T%d.%s is not null"), {a.Index, KeyColumn(a.Obj)});
    }
}

void TSQL::AddSQLFltrIt(QStringList &ASL, const TFltrIt &AIt, const QString &AIndent) const
{
    const TFltrItType type = AIt.Type_();
    if (type == fitEmpty) {
        // For example, a negated emptiness test of field OWNER in T0 gives "T0.OWNER is not null".
        ASL << AIndent + FieldOf(AIt) + (AIt.No() ? QStringLiteral(" is not null") : QStringLiteral(" is null"));
        return;
    }
    // A node with a value is one comparison. A builder-made constant is written inline, while a
    // filter node becomes a numbered placeholder such as "T0.PRICE > :4", which FltrParams binds
    // under the name "4".
    if (AIt.TypeOfValue() != fitvNone) {
        // A node no filter numbered is one the builder made itself (the rights): its value is a code.
        if (IsComparison(type) && AIt.ParamIndex < 0 && AIt.TypeOfValue() == fitvConst)
            ASL << AIndent + Format(QStringLiteral("%s %s %d"), {FieldOf(AIt), Operator(type, AIt.No()),
                                                                AIt.Value().toInt()});
        else if (IsComparison(type))
            ASL << AIndent + Format(QStringLiteral("%s %s :%d"), {FieldOf(AIt), Operator(type, AIt.No()),
                                                                 AIt.ParamIndex});
        else if (!HasNoSQLForm(type))
            UnknownNode(type);
        return;
    }
    // A node without a value must be a group. Children that restrict nothing are skipped, and the
    // group's operator goes between the rest; for example, "and" over x and y gives "(", x, "and",
    // y, ")".
    if (type != fitAnd && type != fitOr)
        UnknownNode(type);
    // The negation of a group has no effect.
    const QString op = type == fitAnd ? QStringLiteral("and") : QStringLiteral("or");
    const QString inner = AIndent + QStringLiteral("  ");
    ASL << AIndent + QStringLiteral("(");
    // Tracks whether any child was written yet, so the operator never comes before the first one.
    bool first = true;
    for (const TFltrIt *child : AIt.FltrItList) {
        if (!child->Restricts())
            continue;
        if (!first)
            ASL << AIndent + op;
        AddSQLFltrIt(ASL, *child, inner);
        first = false;
    }
    ASL << AIndent + QStringLiteral(")");
}

QString TSQL::GetSelectSQL(bool ASort, bool ACount)
{
    CheckObj();
    QStringList sl{QStringLiteral("select")};
    if (ACount)
        sl << QStringLiteral("count(*)");
    else
        AddSQLSelectFields(sl);
    AddFromLines(sl);
    // Sorting applies only to selects, and only when some tree item had a sort position.
    const bool sorted = ASort && !ACount && SortSQLFld.Fld;
    const bool byIndex = sorted && SortSQLFld.Join == m_joinList.front().get();
    // A count uses CountOnly. Sorting by a main-instance field uses Outer, and passes true so the
    // where section restores the rights row's restriction with "is not null". Otherwise each join
    // is written as it was built.
    AddJoinLines(sl, ACount ? JoinForm::CountOnly : byIndex ? JoinForm::Outer : JoinForm::AsBuilt);
    AddWhereLines(sl, true, byIndex);
    // A count has one row: an order would only be refused by the server.
    if (sorted)
        sl << Format(QStringLiteral("order by T%d.%s%s"), {SortSQLFld.Join->Index, Column(SortSQLFld.Fld),
                                                          SortDesc ? QStringLiteral(" desc") : QString()});
    // Example of a count: "select", "count(*)", "from", "  <table> T0", then the joins and where
    // lines, each ending with CRLF.
    return sl.join(CRLF) + CRLF;
}

QString TSQL::GetInsertSQL()
{
    CheckObj();
    const size_t n = m_sqlFldList.size();
    // Columns are written without an alias, and each parameter is named after its column, such as
    // ":NAME". Callers therefore bind by field name, as TRecUsr::SetParam does.
    QStringList sl{QStringLiteral("insert into"), QStringLiteral("  ") + TableOf(FObj), QStringLiteral("(")};
    for (size_t i = 0; i < n; ++i)
        sl << QStringLiteral("  ") + Column(m_sqlFldList[i]->Fld) + (i + 1 < n ? QStringLiteral(",") : QString());
    sl << QStringLiteral(") values (");
    for (size_t i = 0; i < n; ++i)
        sl << QStringLiteral("  :") + Column(m_sqlFldList[i]->Fld) + (i + 1 < n ? QStringLiteral(",") : QString());
    sl << QStringLiteral(")");
    return sl.join(CRLF) + CRLF;
}

QString TSQL::GetUpdateSQL()
{
    CheckObj();
    const TJoin &main = *m_joinList.front();
    const size_t n = m_sqlFldList.size();
    // The updated table keeps alias T0, so filter conditions on main-instance fields still
    // resolve.
    QStringList sl{QStringLiteral("update"), Format(QStringLiteral("  %s T%d"), {TableOf(FObj), main.Index}),
                   QStringLiteral("set")};
    for (size_t i = 0; i < n; ++i) {
        const QString column = Column(m_sqlFldList[i]->Fld);
        sl << Format(QStringLiteral("  T%d.%s = :%s%s"),
                     {main.Index, column, column, i + 1 < n ? QStringLiteral(",") : QString()});
    }
    // The access filter needs the access joins, which an update does not have.
    AddWhereLines(sl, false);
    return sl.join(CRLF) + CRLF;
}

QString TSQL::GetDeleteSQL()
{
    CheckObj();
    const TJoin &main = *m_joinList.front();
    QStringList sl{QStringLiteral("delete"), QStringLiteral("from"),
                   Format(QStringLiteral("  %s T%d"), {TableOf(FObj), main.Index})};
    AddWhereLines(sl, false);
    return sl.join(CRLF) + CRLF;
}

QList<std::pair<QString, Variant>> TSQL::FltrParams()
{
    QList<std::pair<QString, Variant>> params;
    auto set = [&params](const QString &AName, const Variant &AValue) { params.append({AName, AValue}); };
    CheckObj();
    TDB &db = DB();
    std::optional<double> now;
    // The common clock to the minute, read once.
    auto currentDateTime = [&]() {
        if (!now) {
            const QDateTime dt = DateSerial::toDateTime(db.CurrentDateTime());
            now = DateSerial::fromDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute()));
        }
        return *now;
    };
    auto bind = [&](const TFltrIt &it) {
        const QString name = QString::number(it.ParamIndex);
        const TFldType fldType = it.Fld()->FldType();
        switch (it.TypeOfValue()) {
        case fitvConst: {
            const Variant v = it.Value();
            // An empty constant raises rather than binding Null.
            if (v.isEmpty())
                RaiseErr(QStringLiteral("Variant is null"));
            // A date is bound as the day serial of its date part, and a date-time as it is. Other
            // types are bound unchanged.
            if (fldType == ftDate)
                set(name, Variant::fromDateTime(DateSerial::fromDate(DateSerial::toDate(v.toDateTime()))));
            else if (fldType == ftDateTime)
                set(name, Variant::fromDateTime(v.toDateTime()));
            else
                set(name, v);
            break;
        }
        case fitvFunc: {
            const TFltrItFn fn = it.Fn();
            if (fldType == ftFK) {
                if (fn != fifCurU)
                    RaiseErrFmt(QStringLiteral("TSQL.SetFltrParams: Неизвестная функция \"%s\" для поля-ссылки."),
                                {db.FltrItFnToName(fn)});
                set(name, db.CurrentUserId);
            } else if (fldType == ftDate || fldType == ftDateTime) {
                // A missing lag counts as 0. For fifCurDT it is added to the day serial, so 1
                // means one day later. For the start-of functions it goes to StartOfThe with the
                // period.
                const qint64 lag = it.Lag().isEmpty() ? 0 : it.Lag().toInt();
                // Only fifCurDT keeps the time of day. The other date functions start from today's
                // date.
                if (fn == fifCurDT) {
                    set(name, Variant::fromDateTime(currentDateTime() + double(lag)));
                } else if (fn >= fifCurD && fn <= fifBegY) {
                    // The cached clock's day, with the time cut off.
                    const double today = DateSerial::fromDate(DateSerial::toDate(currentDateTime()));
                    set(name, Variant::fromDateTime(db.StartOfThe(today, FltrItToDateGrp(fn), int(lag))));
                } else {
                    RaiseErrFmt(QStringLiteral("TSQL.SetFltrParams: Неизвестная функция \"%s\" для типа поля \"%s\"."),
                                {db.FltrItFnToName(fn), db.FldTypeToName(fldType)});
                }
            } else {
                RaiseErr(QStringLiteral("TSQL.SetFltrParams: Неизвестный тип поля для функции."));
            }
            break;
        }
        default:
            // A comparison with another field has no value of its own.
            break;
        }
    };
    // Emptiness tests and nodes that restrict nothing are skipped together with their children, as
    // the where section skips them.
    std::function<void(const TFltrIt &)> walk = [&](const TFltrIt &it) {
        const TFltrItType type = it.Type_();
        // Nodes that restrict nothing are not written.
        if (type == fitEmpty || !it.Restricts())
            return;
        if (it.Fld() && IsComparison(type) && it.TypeOfValue() != fitvNone)
            bind(it);
        for (const TFltrIt *child : it.FltrItList)
            walk(*child);
    };
    // Only the added filters are walked. The rights filter writes its codes into the text and has
    // no parameters.
    for (const TFltr *f : m_fltrList)
        if (f->Root())
            walk(*f->Root());
    return params;
}

void TSQL::SetFltrParams(FbStatement &AIBSQL)
{
    for (const auto &[name, value] : FltrParams())
        AIBSQL.setParam(name, value);
}
