#pragma once

#include "client/catalog/FldList.h"
#include "client/catalog/SObj.h"

#include <functional>
#include <memory>
#include <vector>

class TFrmlIt;
class TObjList;
enum TFldType : int;
enum TFrmlFunc : int;

// The children of a formula node, owned, in order.
class TFrmlItList
{
public:
    TFrmlItList() = default;
    TFrmlItList(const TFrmlItList &) = delete;
    TFrmlItList &operator=(const TFrmlItList &) = delete;
    ~TFrmlItList();

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TFrmlIt *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TFrmlIt *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TFrmlIt *>::const_iterator end() const { return m_items.end(); }

    TFrmlIt *Add(std::unique_ptr<TFrmlIt> AItem);
    TFrmlIt *Insert(int AIndex, std::unique_ptr<TFrmlIt> AItem);
    std::unique_ptr<TFrmlIt> Take(TFrmlIt *AItem);
    void Delete(TFrmlIt *AItem);
    void Clear();

private:
    std::vector<TFrmlIt *> m_items;
};

// One node of a formula: one row of FRMLIT. A function node (Func is not ffNone) has its arguments as children; a
// field operand (FldValue set) reads a field of the row or, through Path, of a linked row; a constant holds Value
// (typed in memory, stored as locale-free text). Owns its children; Path references fields it does not own.
class TFrmlIt : public TSObj
{
public:
    // A new node: the pairs of the catalog entry of FRMLIT.
    explicit TFrmlIt(const TObjList &ACatalog);
    explicit TFrmlIt(const TSObjShape &AShape);
    ~TFrmlIt() override;

    // A deep copy: the pairs, the field operand, the path references and the children in order.
    std::unique_ptr<TFrmlIt> Clone() const;

    qint64 Id() const { return IntOf(QStringLiteral("FRMLIT_ID")); }
    void SetId(qint64 AId);
    qint64 Lft() const { return IntOf(QStringLiteral("FRMLIT_LFT")); }
    void SetLft(qint64 AValue) { Set(QStringLiteral("FRMLIT_LFT"), AValue); }
    qint64 Rgt() const { return IntOf(QStringLiteral("FRMLIT_RGT")); }
    void SetRgt(qint64 AValue) { Set(QStringLiteral("FRMLIT_RGT"), AValue); }
    Variant FuncId() const { return Get(QStringLiteral("FRMLFUNC_ID")); }
    TFrmlFunc Func() const;
    void SetFunc(TFrmlFunc AFunc);
    Variant FldValueId() const { return Get(QStringLiteral("FLD_ID_VALUE")); }
    TFld *FldValue() const { return m_fldValue; }
    void SetFldValue(TFld *AFld);
    Variant Value() const { return Get(QStringLiteral("FRMLIT_VALUE")); }
    void SetValue(const Variant &AValue) { Set(QStringLiteral("FRMLIT_VALUE"), AValue); }
    Variant FldTypeId() const { return Get(QStringLiteral("FLDTYPE_ID")); }
    TFldType FldType() const;
    void SetFldType(TFldType AFldType);
    bool HasPath() const { return BoolOf(QStringLiteral("FRMLIT_HASPATH")); }
    void SetHasPath(bool AValue) { Set(QStringLiteral("FRMLIT_HASPATH"), AValue); }

    // The link fields from the formula's object to the object holding FldValue.
    TFldList Path;
    TFrmlItList FrmlItList;

    // This node and every descendant, node before children, children in order.
    void ForEach(const std::function<void(TFrmlIt *)> &AVisit);
    // The first node with this key in that order, or null.
    TFrmlIt *FindById(qint64 AId);

    // The node as text (client/catalog/FrmlText.cpp). A field operand: its path and field names ("Клиент>Город");
    // a constant: its value ('text' in quotes); a function: with AFull its arguments in the function's own form
    // ("a + b", "Если(x;y;z)"), else only its name.
    QString Text(bool AFull) const;

protected:
    bool IsKeyColumn(const QString &AField) const override;

private:
    friend class TObjList; // the loaders attach what they read (the row already holds the ids)
    TFld *m_fldValue = nullptr;
};
