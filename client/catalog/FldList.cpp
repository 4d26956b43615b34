/*
 * Implements the field lists as a vector of field pointers plus a hash index by key, column name
 * and SId that is built only when needed. Each lookup first calls Indexed. For lists of at least
 * IndexFrom entries, Indexed refills the three hashes when the list was reordered or the catalog
 * generation has moved on. Find then tries the hash and falls back to scanning the list. Edits
 * other than appends call Reordered. The owning list also signals a catalog change on insert, take
 * and clear, and frees its fields.
 */
#include "client/catalog/FldList.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/Fld.h"
#include "foundation/ExceptionPos.h"

#include <algorithm>
#include <limits>

namespace {

// Adds the entry unless the key is there already: the first entry in list order wins.
template<class K, class V>
void KeepFirst(QHash<K, V> &AHash, const K &AKey, const V &AValue)
{
    if (!AHash.contains(AKey))
        AHash.insert(AKey, AValue);
}
// Lists this short are searched directly.
constexpr size_t IndexFrom = 8;

// The key of a field, or a value no key has when the field has none yet (a new field before its insert).
qint64 SafeId(const TFld *AFld)
{
    // A missing FLD_ID column and a non-numeric value, such as a null key, both give the sentinel.
    // All such fields therefore share one index slot, and the first of them wins.
    const int i = AFld->IndexOf(QStringLiteral("FLD_ID"));
    if (i < 0 || !AFld->ValueAt(i).isNumeric())
        return std::numeric_limits<qint64>::min();
    return AFld->ValueAt(i).toInt();
}
}

// A linear scan by pointer identity that gives the position of the first occurrence, or -1.
int TFldListBase::IndexOf(const TFld *AFld) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), AFld);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// Only marks the index stale, and the next lookup rebuilds it, so several edits in a row cost a
// single rebuild.
void TFldListBase::Reordered()
{
    m_index.built = false;
}

// Short lists report false and are never indexed, so Find scans them. Otherwise the hashes are
// refilled in list order, and KeepFirst then gives each key to its first field, the same answer a
// scan gives.
bool TFldListBase::Indexed() const
{
    if (m_items.size() < IndexFrom)
        return false;
    if (!m_index.built || m_index.generation != CatalogGeneration()) {
        m_index.byId.clear();
        m_index.byField.clear();
        m_index.bySId.clear();
        for (TFld *f : m_items)
            Remember(f);
        m_index.generation = CatalogGeneration();
        m_index.built = true;
    }
    return true;
}

void TFldListBase::Remember(TFld *AFld) const
{
    KeepFirst(m_index.byId, SafeId(AFld), AFld);
    KeepFirst(m_index.byField, AFld->Field(), AFld);
    KeepFirst(m_index.bySId, AFld->SId(), AFld);
}

// The indexed field, which has the key as long as the catalog did not change (keys are written only through
// tracked paths, see TSObj::IsKeyColumn); else the first match of a scan: a field appended since the index was
// built, which the index then keeps.
template<class Key, class KeyOf>
TFld *TFldListBase::Find(QHash<Key, TFld *> Index::*AMap, const Key &AKey, KeyOf AKeyOf) const
{
    // Example: an index is built over 10 fields, then an 11th field with a new column name is
    // appended. The hash misses, the scan finds the field at the end and caches it. A key that no
    // field has costs a full scan on every call.
    const bool indexed = Indexed();
    if (indexed) {
        if (TFld *f = (m_index.*AMap).value(AKey))
            return f;
    }
    for (TFld *f : m_items) {
        if (AKeyOf(f) == AKey) {
            if (indexed)
                (m_index.*AMap).insert(AKey, f);
            return f;
        }
    }
    return nullptr;
}

TFld *TFldListBase::FindByField(const QString &AField) const
{
    return Find(&Index::byField, AField, [](const TFld *f) { return f->Field(); });
}

TFld *TFldListBase::FindById(qint64 AId) const
{
    return Find(&Index::byId, AId, [](const TFld *f) { return SafeId(f); });
}

TFld *TFldListBase::FindBySId(const QString &ASId) const
{
    return Find(&Index::bySId, ASId, [](const TFld *f) { return f->SId(); });
}

TFld *TFldListBase::GetFldByField(const QString &AField) const
{
    if (TFld *f = FindByField(AField))
        return f;
    RaiseErrFmt(QStringLiteral("TFldList.GetFldByField: В списке полей поле с именем \"%s\" не найдено."), {AField});
}

TFld *TFldListBase::GetFldById(qint64 AId) const
{
    if (TFld *f = FindById(AId))
        return f;
    RaiseErrFmt(QStringLiteral("TFldList.GetFldById: В списке полей поле с кодом \"%d\" не найдено."), {AId});
}

TFld *TFldListBase::GetFldBySId(const QString &ASId) const
{
    if (TFld *f = FindBySId(ASId))
        return f;
    RaiseErrFmt(QStringLiteral("TFldList.GetFldBySId: В списке полей поле с идентификатором \"%s\" не найдено."),
                {ASId});
}

// Compares pointers, not field contents, so two lists of distinct fields with the same values are
// unequal.
bool TFldListBase::Equal(const TFldListBase &APath) const
{
    return m_items == APath.m_items;
}

QString TFldListBase::TextPath() const
{
    QString s;
    for (const TFld *f : m_items)
        s += f->Name() + QLatin1Char('>');
    return s;
}

// Needs no Reordered because existing positions are unchanged, and Find reaches an appended field
// through its scan fallback.
void TFldList::Add(TFld *AFld)
{
    m_items.push_back(AFld);
}

// AIndex must lie in 0..Count(). Shifting entries can change which of two duplicates comes first,
// hence the rebuild.
void TFldList::Insert(int AIndex, TFld *AFld)
{
    m_items.insert(m_items.begin() + AIndex, AFld);
    Reordered();
}

bool TFldList::Remove(TFld *AFld)
{
    const int i = IndexOf(AFld);
    if (i < 0)
        return false;
    Delete(i);
    return true;
}

// AIndex must lie in 0..Count()-1.
void TFldList::Delete(int AIndex)
{
    m_items.erase(m_items.begin() + AIndex);
    Reordered();
}

void TFldList::Clear()
{
    m_items.clear();
    Reordered();
}

void TFldList::Assign(const TFldListBase &AFldList)
{
    m_items.assign(AFldList.begin(), AFldList.end());
    Reordered();
}

// Frees every field through Clear.
TOwnedFldList::~TOwnedFldList()
{
    Clear();
}

// The list takes the field over from the unique_ptr. The returned pointer stays valid until the
// field is taken or deleted.
TFld *TOwnedFldList::Add(std::unique_ptr<TFld> AFld)
{
    m_items.push_back(AFld.release());
    return m_items.back();
}

TFld *TOwnedFldList::Insert(int AIndex, std::unique_ptr<TFld> AFld)
{
    TFld *f = AFld.release();
    m_items.insert(m_items.begin() + AIndex, f);
    Reordered();
    CatalogChanged();
    return f;
}

// A field that is absent gives null and stays with whoever holds it.
std::unique_ptr<TFld> TOwnedFldList::Take(TFld *AFld)
{
    const int i = IndexOf(AFld);
    if (i < 0)
        return nullptr;
    m_items.erase(m_items.begin() + i);
    Reordered();
    CatalogChanged();
    return std::unique_ptr<TFld>(AFld);
}

// The unique_ptr that Take returns is dropped at once, which frees the field. An absent field is
// left alone.
void TOwnedFldList::Delete(TFld *AFld)
{
    Take(AFld);
}

// The vector is emptied before any delete, so while fields are being freed the list already reads
// as empty. An empty list returns early without signalling a change.
void TOwnedFldList::Clear()
{
    if (m_items.empty())
        return;
    std::vector<TFld *> items;
    items.swap(m_items);
    Reordered();
    CatalogChanged();
    for (TFld *f : items)
        delete f;
}
