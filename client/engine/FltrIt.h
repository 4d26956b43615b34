#pragma once

#include "client/catalog/FldList.h"
#include "client/catalog/SObj.h"

#include <functional>
#include <memory>
#include <vector>

class TDep;
class TFld;
class TFltrIt;
class TObjList;
enum TFltrItType : int;
enum TFltrItTypeOfValue : int;
enum TFltrItFn : int;

// The children of a filter node, owned, in order.
class TFltrItList
{
public:
    TFltrItList() = default;
    TFltrItList(const TFltrItList &) = delete;
    TFltrItList &operator=(const TFltrItList &) = delete;
    ~TFltrItList();

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TFltrIt *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TFltrIt *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TFltrIt *>::const_iterator end() const { return m_items.end(); }
    int IndexOf(const TFltrIt *AItem) const;

    TFltrIt *Add(std::unique_ptr<TFltrIt> AItem);
    TFltrIt *Insert(int AIndex, std::unique_ptr<TFltrIt> AItem);
    // Hands the node to the caller (null when it is not a child here).
    std::unique_ptr<TFltrIt> Take(TFltrIt *AItem);
    void Clear();

private:
    std::vector<TFltrIt *> m_items;
};

// One node of a filter's condition tree: one row of FLTRIT. A group (And, Or) has its conditions as children; a
// condition tests Fld, a field of the filter's object or, through Path, of an object reached by links from it.
// Value is typed in memory (the field's type) and stored as locale-free text. Owns its children; Path, Fld,
// FldValue and Dep refer to catalog entries it does not own. UI thread only.
//
// JoinIndex and ParamIndex are written by the statement builder each time it adds the filter (TSQL::AddFltr):
// the alias number of the table instance that holds Fld, and the number of the node's parameter.
class TFltrIt : public TSObj
{
public:
    // A new node: the pairs of the catalog entry of FLTRIT.
    explicit TFltrIt(const TObjList &ACatalog);
    ~TFltrIt() override;
    TFltrIt(const TFltrIt &) = delete;
    TFltrIt &operator=(const TFltrIt &) = delete;

    Variant Id() const { return Get(QStringLiteral("FLTRIT_ID")); }
    void SetId(const Variant &AId) { Set(QStringLiteral("FLTRIT_ID"), AId); }
    qint64 Lft() const { return IntOf(QStringLiteral("FLTRIT_LFT")); }
    void SetLft(qint64 AValue) { Set(QStringLiteral("FLTRIT_LFT"), AValue); }
    qint64 Rgt() const { return IntOf(QStringLiteral("FLTRIT_RGT")); }
    void SetRgt(qint64 AValue) { Set(QStringLiteral("FLTRIT_RGT"), AValue); }
    Variant TypeId() const { return Get(QStringLiteral("FLTRITTP_ID")); }
    TFltrItType Type_() const;
    void SetType_(TFltrItType AType);
    Variant TypeOfValueId() const { return Get(QStringLiteral("FLTRITTOV_ID")); }
    TFltrItTypeOfValue TypeOfValue() const;
    void SetTypeOfValue(TFltrItTypeOfValue ATypeOfValue);
    Variant FnId() const { return Get(QStringLiteral("FLTRITFN_ID")); }
    TFltrItFn Fn() const;
    void SetFn(TFltrItFn AFn);
    Variant FldId() const { return Get(QStringLiteral("FLD_ID")); }
    TFld *Fld() const { return m_fld; }
    // Writes FLD_ID (Null for none) and keeps the field.
    void SetFld(TFld *AFld);
    Variant FldValueId() const { return Get(QStringLiteral("FLD_ID_VALUE")); }
    // Writes FLD_ID_VALUE and resolves the field from the catalog (none for Null).
    void SetFldValueId(const Variant &AId);
    TFld *FldValue() const { return m_fldValue; }
    void SetFldValue(TFld *AFld);
    Variant DepId() const { return Get(QStringLiteral("DEP_ID")); }
    TDep *Dep() const { return m_dep; }
    void SetDep(TDep *ADep);
    // Negation.
    bool No() const { return BoolOf(QStringLiteral("FLTRIT_NOT")); }
    void SetNo(bool AValue) { Set(QStringLiteral("FLTRIT_NOT"), AValue); }
    Variant Value() const { return Get(QStringLiteral("FLTRIT_VALUE")); }
    void SetValue(const Variant &AValue) { Set(QStringLiteral("FLTRIT_VALUE"), AValue); }
    // Shift of a function value (days, or whole periods); Null for none.
    Variant Lag() const { return Get(QStringLiteral("FLTRIT_LAG")); }
    void SetLag(const Variant &AValue) { Set(QStringLiteral("FLTRIT_LAG"), AValue); }
    QString SId() const { return StrOf(QStringLiteral("FLTRIT_SID")); }
    void SetSId(const QString &ASId) { Set(QStringLiteral("FLTRIT_SID"), ASId.isEmpty() ? Variant::null() : Variant(ASId)); }
    bool HasPath() const { return BoolOf(QStringLiteral("FLTRIT_HASPATH")); }
    void SetHasPath(bool AValue) { Set(QStringLiteral("FLTRIT_HASPATH"), AValue); }

    // The link fields from the filter's object to the object that holds Fld, in order.
    TFldList Path;
    TFltrItList FltrItList;
    TFltrIt *Parent = nullptr;
    // The display text of a foreign-key value, kept by the filter editor.
    QString RefValue;
    // Set by the statement builder per statement (see the class comment); JoinIndex is Null until then.
    Variant JoinIndex = Variant::null();
    int ParamIndex = -1;

    // Copies the pairs, Fld, FldValue, Dep, the path and RefValue of another node; not its children.
    void Assign(const TFltrIt &AFltrIt);
    // The path and the field as text: every path field's Name followed by ">", then the field's Name.
    QString PathFld() const;
    // Whether the node narrows the rows. A condition does (kinds without SQL form, Between, In and Exist, do not);
    // an And group when any child does; an Or group when every child does and it has one. So a group without
    // conditions restricts nothing, also inside an Or group, where dropping it would narrow the Or instead. The
    // statement builder writes only nodes that restrict, and TFltr::Check accepts such groups.
    bool Restricts() const;
    // This node and every descendant, node before children, children in order.
    void ForEach(const std::function<void(TFltrIt *)> &AVisit);

private:
    TFld *m_fld = nullptr;
    TFld *m_fldValue = nullptr;
    TDep *m_dep = nullptr;
};
