/*
 * Holds the in-memory column tree of a table view. TTblItList owns its children as raw pointers:
 * it takes them from a unique_ptr in Add and deletes them in Delete and Clear. Each TTblIt node
 * fills its name/value pairs from the TBLIT catalog entry and points back to its Parent. Capt and
 * GetPath walk that chain upward, stopping below the root.
 */
#include "client/catalog/TblIt.h"

#include "client/catalog/Fld.h"
#include "client/catalog/FldList.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

#include <algorithm>

TTblItList::~TTblItList()
{
    Clear();
}

// Takes over ownership; the returned pointer stays valid until Delete or Clear frees it.
TTblIt *TTblItList::Add(std::unique_ptr<TTblIt> AItem)
{
    m_items.push_back(AItem.release());
    return m_items.back();
}

bool TTblItList::Delete(TTblIt *AItem)
{
    const auto it = std::find(m_items.begin(), m_items.end(), AItem);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    delete AItem;
    return true;
}

void TTblItList::Clear()
{
    // Deleting a node runs its default destructor, whose TblItList member clears in turn, so a
    // whole subtree is freed.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        delete *it;
    m_items.clear();
}

TTblIt::TTblIt(const TObjList &ACatalog)
{
    // GetObjByTable's result is dereferenced, so ACatalog must hold an entry for TBLIT.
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

QString TTblIt::Capt() const
{
    if (!Name().isEmpty())
        return Name();
    QStringList names;
    // The loop stops below the root, and nodes without a field add nothing. For root -> CLIENT_ID
    // -> CLIENT_NAME the caption is the two fields' names joined as "A>B".
    for (const TTblIt *n = this; n && n->Parent; n = n->Parent)
        if (n->Fld())
            names.prepend(n->Fld()->Name());
    return names.join(QLatin1Char('>'));
}

void TTblIt::GetPath(TFldList &APath) const
{
    APath.Clear();
    std::vector<TFld *> up;
    // Starts at the parent, so this node's own field is not in the path; a first-level node gets
    // an empty path.
    for (const TTblIt *n = Parent; n && n->Parent; n = n->Parent)
        up.push_back(n->Fld());
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        APath.Add(*it);
}
