/*
 * Holds the owned child list of filter nodes and a node's accessors over its FLTRIT row. Enum
 * properties are stored as codes in the row's pairs and translated through DB() on every read and
 * write. Field and dependency references are held both as pointers and as ids in the row, and each
 * setter writes both. Restricts and ForEach recurse down FltrItList.
 */
#include "client/engine/FltrIt.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

#include <algorithm>

TFltrItList::~TFltrItList()
{
    // Deleting each child deletes its subtree too, since every node's list is cleared in its own
    // destructor.
    Clear();
}

int TFltrItList::IndexOf(const TFltrIt *AItem) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), AItem);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TFltrIt *TFltrItList::Add(std::unique_ptr<TFltrIt> AItem)
{
    // The list takes ownership; the returned pointer stays valid until Take or Clear.
    m_items.push_back(AItem.release());
    return m_items.back();
}

TFltrIt *TFltrItList::Insert(int AIndex, std::unique_ptr<TFltrIt> AItem)
{
    TFltrIt *item = AItem.release();
    // AIndex must lie in 0..Count(); Count() appends.
    m_items.insert(m_items.begin() + AIndex, item);
    return item;
}

std::unique_ptr<TFltrIt> TFltrItList::Take(TFltrIt *AItem)
{
    const auto it = std::find(m_items.begin(), m_items.end(), AItem);
    // An item that is not found stays with whoever holds it, and null comes back.
    if (it == m_items.end())
        return nullptr;
    m_items.erase(it);
    return std::unique_ptr<TFltrIt>(AItem);
}

void TFltrItList::Clear()
{
    std::vector<TFltrIt *> items;
    // The nodes are moved out before deletion, so the list is already empty while they are
    // destroyed.
    items.swap(m_items);
    for (TFltrIt *item : items)
        delete item;
}

TFltrIt::TFltrIt(const TObjList &ACatalog)
{
    // The fields of the FLTRIT catalog object become the node's pairs; the catalog must hold that
    // table.
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("FLTRIT")));
}

TFltrIt::~TFltrIt() = default;

TFltrItType TFltrIt::Type_() const
{
    return DB().CodeToFltrItType(TypeId());
}

void TFltrIt::SetType_(TFltrItType AType)
{
    Set(QStringLiteral("FLTRITTP_ID"), DB().FltrItTypeToCode(AType));
}

TFltrItTypeOfValue TFltrIt::TypeOfValue() const
{
    return DB().CodeToFltrItTypeOfValue(TypeOfValueId());
}

void TFltrIt::SetTypeOfValue(TFltrItTypeOfValue ATypeOfValue)
{
    Set(QStringLiteral("FLTRITTOV_ID"), DB().FltrItTypeOfValueToCode(ATypeOfValue));
}

TFltrItFn TFltrIt::Fn() const
{
    return DB().CodeToFltrItFn(FnId());
}

void TFltrIt::SetFn(TFltrItFn AFn)
{
    Set(QStringLiteral("FLTRITFN_ID"), DB().FltrItFnToCode(AFn));
}

void TFltrIt::SetFld(TFld *AFld)
{
    m_fld = AFld;
    Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::null());
}

void TFltrIt::SetFldValueId(const Variant &AId)
{
    // An empty id stores Null and clears the field; any other id is looked up as an integer in the
    // catalog.
    Set(QStringLiteral("FLD_ID_VALUE"), AId.isEmpty() ? Variant::null() : AId);
    m_fldValue = AId.isEmpty() ? nullptr : ObjList().GetFldById(AId.toInt());
}

void TFltrIt::SetFldValue(TFld *AFld)
{
    m_fldValue = AFld;
    Set(QStringLiteral("FLD_ID_VALUE"), AFld ? Variant(AFld->Id()) : Variant::null());
}

void TFltrIt::SetDep(TDep *ADep)
{
    m_dep = ADep;
    Set(QStringLiteral("DEP_ID"), ADep ? Variant(ADep->Id()) : Variant::null());
}

void TFltrIt::Assign(const TFltrIt &AFltrIt)
{
    // Pointers are copied as they are, so both nodes refer to the same catalog entries; Parent and
    // children are left alone.
    TSObj::Assign(AFltrIt);
    m_fld = AFltrIt.m_fld;
    m_fldValue = AFltrIt.m_fldValue;
    m_dep = AFltrIt.m_dep;
    Path.Assign(AFltrIt.Path);
    RefValue = AFltrIt.RefValue;
}

QString TFltrIt::PathFld() const
{
    return Path.TextPath() + (m_fld ? m_fld->Name() : QString());
}

bool TFltrIt::Restricts() const
{
    const TFltrItType type = Type_();
    if (type == fitEmpty)
        return true;
    if (TypeOfValue() != fitvNone)
        return type != fitBetween && type != fitIn && type != fitExist;
    if (type == fitAnd)
        return std::any_of(FltrItList.begin(), FltrItList.end(), [](const TFltrIt *c) { return c->Restricts(); });
    if (type == fitOr)
        return !FltrItList.IsEmpty() &&
               std::all_of(FltrItList.begin(), FltrItList.end(), [](const TFltrIt *c) { return c->Restricts(); });
    // Other kinds are written, so that writing them reports them.
    return true;
}

void TFltrIt::ForEach(const std::function<void(TFltrIt *)> &AVisit)
{
    AVisit(this);
    for (TFltrIt *child : FltrItList)
        child->ForEach(AVisit);
}
