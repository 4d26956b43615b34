#include "client/catalog/TblIt.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

TTblItList::~TTblItList()
{
    Clear();
}

TTblIt *TTblItList::Add(std::unique_ptr<TTblIt> AItem)
{
    m_items.push_back(AItem.release());
    return m_items.back();
}

void TTblItList::Clear()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        delete *it;
    m_items.clear();
}

TTblIt::TTblIt(const TObjList &ACatalog)
{
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("TBLIT")));
}

TTblIt::~TTblIt() = default;

void TTblIt::SetFld(TFld *AFld)
{
    m_fld = AFld;
    Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::null());
}

TTblIt *TTblIt::AddChild(TFld *AFld)
{
    // The catalog is the one the node's own pairs came from: the process-wide one.
    auto child = std::make_unique<TTblIt>(ObjList());
    child->SetFld(AFld);
    child->Parent = this;
    return TblItList.Add(std::move(child));
}
