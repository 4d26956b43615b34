#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TFld;

// An ordered list of fields with lookups by key, column name and SId; the first match in list order wins. Long
// lists keep a hash index, rebuilt when the list or a key changes (see CatalogGeneration), so lookups take
// constant time on average. The two lists below differ only in ownership.
class TFldListBase
{
public:
    TFldListBase() = default;
    TFldListBase(const TFldListBase &) = delete;
    TFldListBase &operator=(const TFldListBase &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TFld *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    TFld *First() const { return m_items.front(); }
    TFld *Last() const { return m_items.back(); }
    std::vector<TFld *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TFld *>::const_iterator end() const { return m_items.end(); }
    int IndexOf(const TFld *AFld) const;

    // Raise "TFldList.GetFldBy...: В списке полей поле с ... не найдено." on a miss; never return null.
    TFld *GetFldByField(const QString &AField) const;
    TFld *GetFldById(qint64 AId) const;
    TFld *GetFldBySId(const QString &ASId) const;
    // The same lookups returning null on a miss.
    TFld *FindByField(const QString &AField) const;
    TFld *FindById(qint64 AId) const;
    TFld *FindBySId(const QString &ASId) const;

    // Same length and the same field instances in the same order.
    bool Equal(const TFldListBase &APath) const;
    // The Name of every field, each followed by ">" ("Клиент>Город>"); empty for an empty list.
    QString TextPath() const;

protected:
    ~TFldListBase() = default;
    // The list changed other than at its end.
    void Reordered();

    std::vector<TFld *> m_items;

private:
    struct Index
    {
        quint64 generation = 0;
        bool built = false;
        QHash<qint64, TFld *> byId;
        QHash<QString, TFld *> byField;
        QHash<QString, TFld *> bySId;
    };
    bool Indexed() const;
    void Remember(TFld *AFld) const;
    template<class Key, class KeyOf>
    TFld *Find(QHash<Key, TFld *> Index::*AMap, const Key &AKey, KeyOf AKeyOf) const;
    mutable Index m_index;
};

// Field references that the list does not own: a path of link fields, a selection.
class TFldList : public TFldListBase
{
public:
    TFldList() = default;
    ~TFldList() = default;

    void Add(TFld *AFld);
    void Insert(int AIndex, TFld *AFld);
    // Removes the first occurrence; false when absent.
    bool Remove(TFld *AFld);
    void Delete(int AIndex);
    void Clear();
    // Clears the list and appends the same field references.
    void Assign(const TFldListBase &AFldList);
};

// The fields of one object, owned by the list.
class TOwnedFldList : public TFldListBase
{
public:
    TOwnedFldList() = default;
    ~TOwnedFldList();

    TFld *Add(std::unique_ptr<TFld> AFld);
    TFld *Insert(int AIndex, std::unique_ptr<TFld> AFld);
    // Hands the field to the caller (null when absent).
    std::unique_ptr<TFld> Take(TFld *AFld);
    // Frees the field.
    void Delete(TFld *AFld);
    void Clear();
};
