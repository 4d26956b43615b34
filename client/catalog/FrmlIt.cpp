/*
 * Implements formula nodes and their owned child lists. TFrmlItList holds raw pointers that it
 * frees itself, and inserting, taking or clearing signals a catalog change. A TFrmlIt keeps its
 * column values in the TSObj pairs and converts function and type ids through the DB code tables.
 * The field operand is kept both as a pointer and as FLD_ID_VALUE. Clone, ForEach and FindById
 * recurse through the children.
 */
#include "client/catalog/FrmlIt.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

TFrmlItList::~TFrmlItList()
{
    Clear();
}

TFrmlIt *TFrmlItList::Add(std::unique_ptr<TFrmlIt> AItem)
{
    m_items.push_back(AItem.release());
    return m_items.back();
}

TFrmlIt *TFrmlItList::Insert(int AIndex, std::unique_ptr<TFrmlIt> AItem)
{
    TFrmlIt *it = AItem.release();
    m_items.insert(m_items.begin() + AIndex, it);
    CatalogChanged();
    return it;
}

std::unique_ptr<TFrmlIt> TFrmlItList::Take(TFrmlIt *AItem)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == AItem) {
            m_items.erase(it);
            CatalogChanged();
            return std::unique_ptr<TFrmlIt>(AItem);
        }
    }
    return nullptr;
}

void TFrmlItList::Delete(TFrmlIt *AItem)
{
    Take(AItem);
}

void TFrmlItList::Clear()
{
    if (m_items.empty())
        return;
    // Swapping first leaves the list empty while the children are deleted. An empty list returns
    // before signalling anything.
    std::vector<TFrmlIt *> items;
    items.swap(m_items);
    CatalogChanged();
    for (TFrmlIt *it : items)
        delete it;
}

TFrmlIt::TFrmlIt(const TObjList &ACatalog)
{
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("FRMLIT")));
}

TFrmlIt::TFrmlIt(const TSObjShape &AShape) : TSObj(AShape) {}

TFrmlIt::~TFrmlIt() = default;

// Starts from the same layout with no pairs, then copies the pairs through TSObj assignment.
// FldValue and Path are copied as references to fields the copy does not own, while the children
// are cloned recursively in order.
std::unique_ptr<TFrmlIt> TFrmlIt::Clone() const
{
    auto copy = std::make_unique<TFrmlIt>(TSObjShape{Layout(), {}});
    static_cast<TSObj &>(*copy) = *this;
    copy->m_fldValue = m_fldValue;
    copy->Path.Assign(Path);
    for (const TFrmlIt *child : FrmlItList)
        copy->FrmlItList.Add(child->Clone());
    return copy;
}

void TFrmlIt::SetId(qint64 AId)
{
    Set(QStringLiteral("FRMLIT_ID"), AId);
}

TFrmlFunc TFrmlIt::Func() const
{
    return DB().CodeToFrmlFunc(FuncId());
}

void TFrmlIt::SetFunc(TFrmlFunc AFunc)
{
    Set(QStringLiteral("FRMLFUNC_ID"), DB().FrmlFuncToCode(AFunc));
}

// Setting the pointer and FLD_ID_VALUE together keeps them in step. A null field stores a null
// value.
void TFrmlIt::SetFldValue(TFld *AFld)
{
    m_fldValue = AFld;
    Set(QStringLiteral("FLD_ID_VALUE"), AFld ? Variant(AFld->Id()) : Variant::null());
}

TFldType TFrmlIt::FldType() const
{
    return DB().CodeToFldType(FldTypeId());
}

void TFrmlIt::SetFldType(TFldType AFldType)
{
    Set(QStringLiteral("FLDTYPE_ID"), DB().FldTypeToCode(AFldType));
}

// Visits nodes in pre-order, so FindById, which uses the same order, returns the first match in
// this order.
void TFrmlIt::ForEach(const std::function<void(TFrmlIt *)> &AVisit)
{
    AVisit(this);
    for (TFrmlIt *child : FrmlItList)
        child->ForEach(AVisit);
}

TFrmlIt *TFrmlIt::FindById(qint64 AId)
{
    if (Id() == AId)
        return this;
    for (TFrmlIt *child : FrmlItList)
        if (TFrmlIt *found = child->FindById(AId))
            return found;
    return nullptr;
}

// Only FRMLIT_ID is a key column of a node.
bool TFrmlIt::IsKeyColumn(const QString &AField) const
{
    return AField == QLatin1String("FRMLIT_ID");
}
