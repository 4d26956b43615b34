#pragma once

#include "client/catalog/SObj.h"
#include "client/catalog/TblItUsr.h"

#include <memory>
#include <vector>

class TFld;
class TFldList;
class TObjList;
class TTblIt;

// The children of a view column node, owned, in order.
class TTblItList
{
public:
    TTblItList() = default;
    TTblItList(const TTblItList &) = delete;
    TTblItList &operator=(const TTblItList &) = delete;
    ~TTblItList();

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TTblIt *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TTblIt *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TTblIt *>::const_iterator end() const { return m_items.end(); }

    TTblIt *Add(std::unique_ptr<TTblIt> AItem);
    // Frees the child; false when it is not in the list.
    bool Delete(TTblIt *AItem);
    void Clear();

private:
    std::vector<TTblIt *> m_items;
};

// One node of a table view's column tree: one row of TBLIT. The root has no field; a node whose field is a foreign
// key may hold the nodes of fields of the object it points to (a path step), so a column of another object is the
// chain root -> link node(s) -> leaf. Owns its children. This is the in-memory tree the statement builder reads
// (TSQL::AddTbl); reading and writing TBLIT rows belongs to TTblTree.
class TTblIt : public TSObj
{
public:
    // A new node: the pairs of the catalog entry of TBLIT.
    explicit TTblIt(const TObjList &ACatalog);
    ~TTblIt() override;

    Variant Id() const { return Get(QStringLiteral("TBLIT_ID")); }
    Variant FldId() const { return Get(QStringLiteral("FLD_ID")); }
    TFld *Fld() const { return m_fld; }
    // Writes FLD_ID (Null for none) and keeps the field.
    void SetFld(TFld *AFld);
    Variant Width() const { return Get(QStringLiteral("TBLIT_WIDTH")); }
    void SetWidth(const Variant &AValue) { Set(QStringLiteral("TBLIT_WIDTH"), AValue); }
    Variant Pos() const { return Get(QStringLiteral("TBLIT_POS")); }
    void SetPos(const Variant &AValue) { Set(QStringLiteral("TBLIT_POS"), AValue); }
    // Place in the sort order; Null when the column does not sort.
    Variant SortPos() const { return Get(QStringLiteral("TBLIT_SORT")); }
    void SetSortPos(const Variant &AValue) { Set(QStringLiteral("TBLIT_SORT"), AValue); }
    bool Desc() const { return BoolOf(QStringLiteral("TBLIT_DESC")); }
    void SetDesc(bool AValue) { Set(QStringLiteral("TBLIT_DESC"), AValue); }
    QString Name() const { return StrOf(QStringLiteral("TBLIT_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("TBLIT_NAME"), AName); }

    qint64 Lft() const { return IntOf(QStringLiteral("TBLIT_LFT")); }
    void SetLft(qint64 v) { Set(QStringLiteral("TBLIT_LFT"), v); }
    qint64 Rgt() const { return IntOf(QStringLiteral("TBLIT_RGT")); }
    void SetRgt(qint64 v) { Set(QStringLiteral("TBLIT_RGT"), v); }
    Variant TblId() const { return Get(QStringLiteral("TBL_ID")); }
    void SetTblId(const Variant &v) { Set(QStringLiteral("TBL_ID"), v); }

    // The caption: Name when set, else the field names from the first level down to this node joined by ">".
    QString Capt() const;
    // The fields of the ancestors below the root, top first (the path to this node's field).
    void GetPath(TFldList &APath) const;

    TTblIt *Parent = nullptr;
    TTblItList TblItList;
    const TTblItList &Children() const { return TblItList; }
    // The user's own width and position of this column (all Null when none).
    TTblItUsr TblItUsr;
    // Filled by the owner of the grid: the column of the statement's select list (-1 when none), and whether the
    // column can be edited in the grid.
    int ColNum = -1;
    bool Editable = false;

    // Appends a new child node for AFld and returns it.
    TTblIt *AddChild(TFld *AFld);

private:
    TFld *m_fld = nullptr;
};
