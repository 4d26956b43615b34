#pragma once

#include "client/catalog/SObj.h"

#include <memory>

class FbStatement;
class TFld;
class TFldListBase;
class TFltrIt;
class TObjList;
enum TFltrItType : int;
enum TFltrItTypeOfValue : int;
enum TFltrItFn : int;

// A filter: a named condition tree over the fields of one object (or of objects reached from it by links). The
// head is one row of FLTR (its pairs), the nodes are rows of FLTRIT stored as a nested set, the field path of a node
// rows of FLTRITPT. Owns its tree. Filters are built in code (a record's key filter, the access filter of the
// statement builder) or loaded from the catalog tables; turning one into SQL is TSQL's work. UI thread only; errors
// are ExceptionPos.
//
//   TFltr f;
//   TFltrIt *root = f.AddChildAnd(nullptr);
//   f.AddChild(root, Variant::null(), nameFld, nullptr, false, fitContaining, fitvConst, "ООО", fifNone, nullptr,
//              Variant::null());
//   f.SetObjId(obj->Id());
//   f.Save(false);
class TFltr : public TSObj
{
public:
    // An empty filter: the pairs of the catalog entry of FLTR of the process-wide catalog (ObjList()).
    TFltr();
    explicit TFltr(const TObjList &ACatalog);
    ~TFltr() override;
    TFltr(const TFltr &) = delete;
    TFltr &operator=(const TFltr &) = delete;

    Variant Id() const { return Get(QStringLiteral("FLTR_ID")); }
    void SetId(const Variant &AId) { Set(QStringLiteral("FLTR_ID"), AId); }
    QString Name() const { return StrOf(QStringLiteral("FLTR_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("FLTR_NAME"), AName); }
    QString SId() const { return StrOf(QStringLiteral("FLTR_SID")); }
    void SetSId(const QString &ASId) { Set(QStringLiteral("FLTR_SID"), ASId.isEmpty() ? Variant::null() : Variant(ASId)); }
    Variant ObjId() const { return Get(QStringLiteral("OBJ_ID")); }
    void SetObjId(const Variant &AId) { Set(QStringLiteral("OBJ_ID"), AId); }
    // The link whose detail view the filter belongs to (instead of an object).
    Variant DepId() const { return Get(QStringLiteral("DEP_ID")); }
    void SetDepId(const Variant &AId) { Set(QStringLiteral("DEP_ID"), AId); }
    // The owner.
    Variant UsrId() const { return Get(QStringLiteral("USR_ID")); }
    void SetUsrId(const Variant &AId) { Set(QStringLiteral("USR_ID"), AId); }
    // Who may use the filter (an ACCF key).
    Variant AccFId() const { return Get(QStringLiteral("ACCF_ID")); }
    void SetAccFId(const Variant &AId) { Set(QStringLiteral("ACCF_ID"), AId); }

    // Null for an empty filter.
    TFltrIt *Root() const { return m_root.get(); }
    // Loaded by a filter list, which owns it (TFltrList).
    bool Tmpl = false;

    // Frees the tree.
    void Clear();

    // The head and the tree of a stored filter. A missing row raises "Не найден фильтр с кодом \"%d\"" or
    // "Не найден фильтр с идентификатором \"%s\""; a node that fits nowhere in the tree "Дерево фильтра испорчено.";
    // a field or link missing from the catalog the catalog's lookup message.
    void LoadById(qint64 AId);
    void LoadBySId(const QString &ASId);
    // Writes the head (a new row when Id is Null; Id then holds its key) and, unless AHeadOnly, replaces the stored
    // tree by this one, renumbered (the root gets 1 and 2 x the number of nodes). Runs in a change transaction of
    // its own on the gateway (which must not be active), committed at the end or rolled back on any error. The nodes
    // in memory keep their ids.
    void Save(bool AHeadOnly);

    // The first node with that SId, node before children; null when none.
    TFltrIt *GetFltrItBySId(const QString &ASId) const;

    // Appends ANew as the last child of AParent; with AParent null it becomes the root, or, when there is one
    // already, raises "TFltr.AddChild: Корневой элемент уже создан." and frees ANew.
    TFltrIt *AddChild(TFltrIt *AParent, std::unique_ptr<TFltrIt> ANew);
    // A new empty node added as above.
    TFltrIt *AddChild(TFltrIt *AParent);
    TFltrIt *AddChildAnd(TFltrIt *AParent);
    TFltrIt *AddChildOr(TFltrIt *AParent);
    TFltrIt *AddChildEmpty(TFltrIt *AParent);
    TFltrIt *AddChild(TFltrIt *AParent, TFltrItType AFltrItType, TFltrItTypeOfValue ATypeOfValue);
    // A node with all of these. The path is copied and HasPath set to whether it has fields; a null path leaves
    // both as they are.
    TFltrIt *AddChild(TFltrIt *AParent, const Variant &AJoinIndex, TFld *AFld, const TFldListBase *AFldPath, bool ANo,
                      TFltrItType AFltrItType, TFltrItTypeOfValue ATypeOfValue, const Variant &AValue, TFltrItFn AFn,
                      TFld *AFldValue, const Variant &ALag);

    // Replaces this filter's tree by a deep copy of AFltr's (the head pairs stay).
    void Assign(const TFltr &AFltr);
    // Every node with a field, other than Empty, must have a value: the first one without (node before children)
    // raises EFltrItException.
    void Check() const;

private:
    void LoadHead(const QString &AWhere, const QString &AParam, const Variant &AValue, const QString &AMissing);
    void LoadTree();
    FbStatement &HeadStatement();
    FbStatement &PathStatement();

    std::unique_ptr<TFltrIt> m_root;
    std::unique_ptr<FbStatement> m_q;
    std::unique_ptr<FbStatement> m_qPath;
};
