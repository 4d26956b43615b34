/*
 * Keeps the single owned root of a formula tree. Replacing, copying and clearing all go through
 * SetRootFrmlIt, which signals a catalog change only when a tree was already there.
 */
#include "client/catalog/Frml.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/FrmlIt.h"

namespace {

// Example: a root with two leaf children gets Lft 1 and Rgt 6, and the children get 2, 3 and 4, 5.
void Number(TFrmlIt *AItem, qint64 &ACounter)
{
    AItem->SetLft(++ACounter);
    for (TFrmlIt *child : AItem->FrmlItList)
        Number(child, ACounter);
    AItem->SetRgt(++ACounter);
}

} // namespace

TFrml::TFrml() = default;

TFrml::~TFrml() = default;

void TFrml::SetRootFrmlIt(std::unique_ptr<TFrmlIt> ARoot)
{
    if (m_root)
        CatalogChanged();
    m_root = std::move(ARoot);
}

void TFrml::Assign(const TFrml &AFrml)
{
    SetRootFrmlIt(AFrml.m_root ? AFrml.m_root->Clone() : nullptr);
}

void TFrml::Clear()
{
    SetRootFrmlIt(nullptr);
}

void TFrml::SetLftRgt()
{
    qint64 counter = 0;
    if (m_root)
        Number(m_root.get(), counter);
}
