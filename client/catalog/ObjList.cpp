/*
 * Owns the loaded catalog objects and finds objects, fields, links, formula nodes and template
 * entries by key. Lookups go through a hash index that is rebuilt whenever the catalog generation
 * has moved on. A miss falls back to a linear scan in list order, whose hit is then cached, and a
 * key found nowhere raises. Load reads the catalog tables through one shared statement in a fixed
 * order: objects, fields, links, rights, foreign-key data, formulas, template entries. Each step
 * looks up entries that earlier steps put in place.
 */
#include "client/catalog/ObjList.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjValue.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <algorithm>

namespace {

// Adds the entry unless the key is there already: the first entry in list order wins.
template<class K, class V>
void KeepFirst(QHash<K, V> &AHash, const K &AKey, const V &AValue)
{
    // First-wins matters when two entries share a key: the indexed entry is then the same one a
    // linear scan in list order would find first.
    if (!AHash.contains(AKey))
        AHash.insert(AKey, AValue);
}

const QString CRLF = QStringLiteral("\r\n");

// The integer key in column `AField`, false when the entry has no such pair or no numeric value there. Lookups use
// it so that an entry without a key yet (a new object before its insert) is simply not found.
bool KeyOf(const TSObj &AEntry, const QString &AField, qint64 &AKey)
{
    // For example, an object whose OBJ_ID is still Null has no numeric key, so it is neither
    // indexed nor matched by HasKey.
    const int i = AEntry.IndexOf(AField);
    if (i < 0)
        return false;
    const Variant &v = AEntry.ValueAt(i);
    if (!v.isNumeric())
        return false;
    AKey = v.toInt();
    return true;
}

bool HasKey(const TSObj &AEntry, const QString &AField, qint64 AKey)
{
    qint64 k = 0;
    return KeyOf(AEntry, AField, k) && k == AKey;
}

bool TextOf(const TSObj &AEntry, const QString &AField, QString &AText)
{
    const int i = AEntry.IndexOf(AField);
    if (i < 0)
        return false;
    AText = AEntry.ValueAt(i).toString();
    return true;
}

// FLD_HASFRML is read through IndexOf, so a field whose storage lacks the column, or holds Null or
// Unassigned there, counts as not computed instead of raising.
bool HasFrmlSafe(const TFld &AFld)
{
    const int i = AFld.IndexOf(QStringLiteral("FLD_HASFRML"));
    if (i < 0)
        return false;
    const Variant &v = AFld.ValueAt(i);
    return !v.isEmpty() && v.toBool();
}

const QString OBJ_ID = QStringLiteral("OBJ_ID");
const QString OBJ_TABLE = QStringLiteral("OBJ_TABLE");
const QString FLD_ID = QStringLiteral("FLD_ID");
const QString DEP_ID = QStringLiteral("DEP_ID");
const QString FRMLIT_ID = QStringLiteral("FRMLIT_ID");
const QString OBJVALUE_ID = QStringLiteral("OBJVALUE_ID");

// Closes the list's statement however a loader ends.
struct Closer
{
    FbStatement &q;
    // close() can throw, and an exception escaping a destructor during unwinding would terminate
    // the program, so any error is swallowed.
    ~Closer()
    {
        try {
            q.close();
        } catch (...) {
            // The loader's own error matters more.
        }
    }
};

// Places a formula node read in FRMLIT_LFT order into the tree under P, depth first: under P when it is P's first
// child or its last one, after a child C it directly follows, or somewhere inside a child.
bool Place(TFrmlIt *P, std::unique_ptr<TFrmlIt> &N)
{
    // N goes under P when its LFT is one past P's LFT (first child) or P's RGT is one past its RGT
    // (last child). For example, P (1, 6) takes N (2, 3) directly. Otherwise each child C is tried
    // in order: N joins P when it starts right after C ends, else the search descends into C. N is
    // moved only on success, and false means no node fits.
    const qint64 lft = N->Lft(), rgt = N->Rgt();
    if (P->Lft() + 1 == lft || P->Rgt() == rgt + 1) {
        P->FrmlItList.Add(std::move(N));
        return true;
    }
    for (TFrmlIt *C : P->FrmlItList) {
        if (C->Rgt() + 1 == lft) {
            P->FrmlItList.Add(std::move(N));
            return true;
        }
        if (Place(C, N))
            return true;
    }
    return false;
}

} // namespace

struct TObjList::Index
{
    // The CatalogGeneration value the hashes were built for; Current compares against it.
    quint64 generation = 0;
    QHash<qint64, TObj *> objById;
    QHash<QString, TObj *> objByTable;
    QHash<qint64, TFld *> fldById;
    QHash<qint64, TDep *> depById;
    QHash<qint64, TFrmlIt *> frmlItById;
    QHash<qint64, TObjValue *> objValueById;

    // Whether entries appended now may be added directly (the index describes everything else).
    bool Current() const { return generation == CatalogGeneration(); }

    void Remember(TObj *o)
    {
        qint64 id = 0;
        QString table;
        if (KeyOf(*o, OBJ_ID, id))
            KeepFirst(objById, id, o);
        if (TextOf(*o, OBJ_TABLE, table))
            KeepFirst(objByTable, table, o);
    }
    void Remember(TFld *f)
    {
        qint64 id = 0;
        if (KeyOf(*f, FLD_ID, id))
            KeepFirst(fldById, id, f);
    }
    void Remember(TDep *d)
    {
        qint64 id = 0;
        if (KeyOf(*d, DEP_ID, id))
            KeepFirst(depById, id, d);
    }
    // Only formulas of fields marked as computed are searched.
    void Remember(TFld *f, TFrmlIt *node)
    {
        qint64 id = 0;
        if (HasFrmlSafe(*f) && KeyOf(*node, FRMLIT_ID, id))
            KeepFirst(frmlItById, id, node);
    }
    void RememberTree(TFld *f, TFrmlIt *root)
    {
        // Every node of the tree is offered, all under the same field's computed flag.
        root->ForEach([&](TFrmlIt *it) { Remember(f, it); });
    }
    void Remember(TObjValue *v)
    {
        qint64 id = 0;
        if (KeyOf(*v, OBJVALUE_ID, id))
            KeepFirst(objValueById, id, v);
    }
};

TObjList::TObjList(TDB &ADB) : m_db(ADB), m_index(std::make_unique<Index>()) {}

TObjList::~TObjList()
{
    Clear();
    m_q.reset();
}

// Every lookup first brings the index up to date. This method is const yet rebuilds the index,
// which is why lookups can also add to the caches.
TObjList::Index &TObjList::Fresh() const
{
    if (!m_index->Current())
        Rebuild();
    return *m_index;
}

void TObjList::Rebuild() const
{
    Index &ix = *m_index;
    // Resetting to a default Index drops every cached pointer before all objects are walked again.
    // The generation is stored only after the walk.
    ix = Index();
    for (TObj *o : m_items) {
        ix.Remember(o);
        for (TFld *f : o->FldList) {
            ix.Remember(f);
            if (TFrmlIt *root = f->Frml.RootFrmlIt())
                ix.RememberTree(f, root);
        }
        for (TDep *d : o->ChildList)
            ix.Remember(d);
        for (TObjValue *v : o->TmplFldList)
            ix.Remember(v);
    }
    ix.generation = CatalogGeneration();
}

TObj *TObjList::Add(std::unique_ptr<TObj> AObj)
{
    TObj *o = AObj.release();
    m_items.push_back(o);
    // When the index is stale the object is left out; the next lookup rebuilds from m_items and
    // picks it up.
    if (m_index->Current())
        m_index->Remember(o);
    return o;
}

std::unique_ptr<TObj> TObjList::Take(TObj *AObj)
{
    // A pointer that is not in the list gives null, and ownership stays with the caller.
    const auto it = std::find(m_items.begin(), m_items.end(), AObj);
    if (it == m_items.end())
        return nullptr;
    m_items.erase(it);
    // Bumping the generation makes the next lookup rebuild, so the index no longer holds the taken
    // object.
    CatalogChanged();
    return std::unique_ptr<TObj>(AObj);
}

void TObjList::Delete(TObj *AObj)
{
    // The returned owner goes out of scope here, which frees the object.
    Take(AObj);
}

void TObjList::Clear()
{
    if (m_items.empty())
        return;
    // The list is emptied and the index marked stale before any object is freed, so no cached
    // pointer outlives its object.
    std::vector<TObj *> items;
    items.swap(m_items);
    CatalogChanged();
    for (TObj *o : items)
        delete o;
}

// ---- lookups ----

TObj *TObjList::GetObjById(qint64 AObjId) const
{
    Index &ix = Fresh();
    const auto matches = [AObjId](const TObj &o) { return HasKey(o, OBJ_ID, AObjId); };
    // Cached hit first. On a miss, m_items is scanned in order and the hit is cached, so an entry
    // appended while the index was stale is still found.
    if (TObj *o = ix.objById.value(AObjId))
        return o;
    for (TObj *o : m_items) {
        if (matches(*o)) {
            ix.objById.insert(AObjId, o);
            return o;
        }
    }
    RaiseErrFmt(QStringLiteral("Объект с кодом \"%d\" не найден."), {AObjId});
}

TObj *TObjList::GetObjByTable(const QString &AObjTable) const
{
    Index &ix = Fresh();
    const auto matches = [&AObjTable](const TObj &o) {
        QString table;
        return TextOf(o, OBJ_TABLE, table) && table == AObjTable;
    };
    if (TObj *o = ix.objByTable.value(AObjTable))
        return o;
    for (TObj *o : m_items) {
        if (matches(*o)) {
            ix.objByTable.insert(AObjTable, o);
            return o;
        }
    }
    RaiseErrFmt(QStringLiteral("Объект с таблицей \"%s\" не найден."), {AObjTable});
}

TFld *TObjList::GetFldById(qint64 AFldId) const
{
    Index &ix = Fresh();
    const auto matches = [AFldId](const TFld &f) { return HasKey(f, FLD_ID, AFldId); };
    // Only fields in the objects' FldList are searched.
    if (TFld *f = ix.fldById.value(AFldId))
        return f;
    for (TObj *o : m_items) {
        for (TFld *f : o->FldList) {
            if (matches(*f)) {
                ix.fldById.insert(AFldId, f);
                return f;
            }
        }
    }
    RaiseErrFmt(QStringLiteral("Поле с кодом \"%d\" среди объектов не найдено."), {AFldId});
}

TDep *TObjList::GetDepById(qint64 ADepId) const
{
    Index &ix = Fresh();
    const auto matches = [ADepId](const TDep &d) { return HasKey(d, DEP_ID, ADepId); };
    if (TDep *d = ix.depById.value(ADepId))
        return d;
    for (TObj *o : m_items) {
        // Links are searched only in the ChildList of their parent object, which owns them.
        for (TDep *d : o->ChildList) {
            if (matches(*d)) {
                ix.depById.insert(ADepId, d);
                return d;
            }
        }
    }
    RaiseErrFmt(QStringLiteral("Связь с кодом %d среди объектов не найдена."), {ADepId});
}

TFrmlIt *TObjList::GetFrmlItById(qint64 AFrmlItId) const
{
    Index &ix = Fresh();
    if (TFrmlIt *node = ix.frmlItById.value(AFrmlItId))
        return node;
    // Trees of fields whose FLD_HASFRML is not set are never searched, matching what the index
    // holds.
    for (TObj *o : m_items) {
        for (TFld *f : o->FldList) {
            if (!HasFrmlSafe(*f) || !f->Frml.RootFrmlIt())
                continue;
            TFrmlIt *found = nullptr;
            // ForEach visits the whole tree; found keeps the first match.
            f->Frml.RootFrmlIt()->ForEach([&](TFrmlIt *it) {
                if (!found && HasKey(*it, FRMLIT_ID, AFrmlItId))
                    found = it;
            });
            if (found) {
                ix.frmlItById.insert(AFrmlItId, found);
                return found;
            }
        }
    }
    RaiseErrFmt(QStringLiteral("Элемент формулы с кодом \"%d\" среди полей объектов не найден."), {AFrmlItId});
}

TObjValue *TObjList::GetObjValueById(qint64 AId) const
{
    Index &ix = Fresh();
    const auto matches = [AId](const TObjValue &v) { return HasKey(v, OBJVALUE_ID, AId); };
    if (TObjValue *v = ix.objValueById.value(AId))
        return v;
    for (TObj *o : m_items) {
        for (TObjValue *v : o->TmplFldList) {
            if (matches(*v)) {
                ix.objValueById.insert(AId, v);
                return v;
            }
        }
    }
    RaiseErr(QStringLiteral("TObjList.GetObjValueById: Не найдено поле шаблона значения с кодом ") + QString::number(AId));
}

// ---- loading ----

FbStatement &TObjList::Statement()
{
    // The statement is created on first use and shared by every loader, so only one loader query
    // can run at a time.
    if (!m_q)
        m_q = m_db.CreateIBSQLS();
    return *m_q;
}

void TObjList::Notify(int APos)
{
    // Reports step APos of 7 to the callback, if one is set.
    if (NotifyPosition)
        NotifyPosition(0, 7, APos);
}

void TObjList::Load()
{
    FbStatement &q = Statement();
    // When the list held objects, Clear bumps the generation, and the objects added below stay
    // unindexed until the first lookup rebuilds.
    Clear();
    {
        q.setSQL(QStringLiteral("select * from OBJ order by OBJ_NAME"));
        Closer closer{q};
        TSObjShape shape;
        TRowCopier copier(q);
        for (q.execQuery(); !q.eof(); q.next()) {
            // The layout is taken from the first row and shared by every object, so all objects
            // carry the same columns.
            if (!shape.Layout)
                shape = TSObjShape::OfStatement(q);
            auto o = std::make_unique<TObj>(shape);
            copier.CopyNew(*o);
            Add(std::move(o));
        }
    }
    Notify(1);
    LoadFields(nullptr);
    Notify(2);
    LoadDep(nullptr);
    Notify(3);
    {
        // Rights records take their columns from the catalog entry of UOA, which needs the fields loaded.
        const TObj *entry = GetObjByTable(QStringLiteral("UOA"));
        // Every object gets its own rights record over one shared layout; LoadUOA fills these
        // later.
        const TSObjShape shape = TSObjShape::OfCatalogEntry(*entry);
        for (TObj *o : m_items)
            o->UOA = std::make_unique<TUOA>(shape, entry);
    }
    // This runs after LoadDep because SetFldFKData reads each object's ParentList.
    for (TObj *o : m_items)
        o->SetFldFKData();
    // Formulas come after fields because nodes look up their fields by id, and paths come after
    // nodes because they look the nodes up.
    LoadFrml();
    Notify(4);
    LoadFrmlPaths();
    Notify(5);
    LoadObjVals(nullptr);
    Notify(6);
    LoadObjValPaths();
    Notify(7);
}

void TObjList::LoadFields(TObj *AObj)
{
    FbStatement &q = Statement();
    QStringList lines{QStringLiteral("select * from FLD")};
    if (AObj)
        lines << QStringLiteral("where OBJ_ID = ") + QString::number(AObj->Id());
    q.setSQL(lines.join(CRLF));
    Closer closer{q};
    TSObjShape shape;
    TRowCopier copier(q);
    Index &ix = Fresh();
    int objCol = -1, typeCol = -1;
    for (q.execQuery(); !q.eof(); q.next()) {
        if (!shape.Layout) {
            shape = TSObjShape::OfStatement(q, TFld::VirtualFields());
            objCol = shape.Layout->IndexOf(OBJ_ID);
            typeCol = shape.Layout->IndexOf(QStringLiteral("FLDTYPE_ID"));
        }
        auto f = std::make_unique<TFld>(shape);
        copier.CopyNew(*f);
        // The object column found in the layout is read directly; when the layout lacks it, the
        // field's own ObjId() is used.
        TObj *o = AObj ? AObj : GetObjById(objCol >= 0 ? TObjFld::AsInteger(f->ValueAt(objCol)) : f->ObjId());
        f->m_obj = o;
        // The type is decided before the field is moved into the list; when several primary-key
        // fields are read, the last one wins.
        const bool pk = (typeCol >= 0 ? m_db.CodeToFldType(f->ValueAt(typeCol)) : f->FldType()) == ftPK;
        TFld *added = o->FldList.Add(std::move(f));
        if (pk)
            o->PKFld = added;
        if (ix.Current())
            ix.Remember(added);
    }
}

void TObjList::LoadDep(TObj *AObj)
{
    FbStatement &q = Statement();
    QStringList lines{QStringLiteral("select D.*"), QStringLiteral("from DEP D")};
    if (AObj)
        lines << QStringLiteral("where D.OBJ_ID = ") + QString::number(AObj->Id());
    q.setSQL(lines.join(CRLF));
    Closer closer{q};
    TSObjShape shape;
    TRowCopier copier(q);
    Index &ix = Fresh();
    for (q.execQuery(); !q.eof(); q.next()) {
        if (!shape.Layout)
            shape = TSObjShape::OfStatement(q, TDep::VirtualFields());
        auto d = std::make_unique<TDep>(shape);
        copier.CopyNew(*d);
        // OBJ_ID names the parent object and FLD_ID the child field. The link is owned by the
        // parent's ChildList and also listed in the ParentList of the child field's object.
        TObj *parent = AObj ? AObj : GetObjById(TObjFld::AsInteger(d->Get(OBJ_ID)));
        TFld *child = GetFldById(TObjFld::AsInteger(d->Get(FLD_ID)));
        d->m_parentObj = parent;
        d->m_childFld = child;
        TDep *added = parent->ChildList.Add(std::move(d));
        child->Obj()->ParentList.Add(added);
        if (ix.Current())
            ix.Remember(added);
    }
}

void TObjList::LoadFrml()
{
    FbStatement &q = Statement();
    // Ordering by FLD_ID, then FRMLIT_LFT, gives each field's nodes contiguously and in nested-set
    // order. So the first row of a field is its root, and every later row has its place among
    // nodes already read.
    q.setSQL(QStringLiteral("select * from FRMLIT order by FLD_ID, FRMLIT_LFT"));
    Closer closer{q};
    TSObjShape shape;
    TRowCopier copier(q);
    Index &ix = Fresh();
    TFld *current = nullptr;
    qint64 currentId = 0;
    for (q.execQuery(); !q.eof(); q.next()) {
        if (!shape.Layout)
            shape = TSObjShape::OfCatalogEntry(*GetObjByTable(QStringLiteral("FRMLIT")));
        auto node = std::make_unique<TFrmlIt>(shape);
        copier.CopyNew(*node);
        // A node that names a field points to it. Otherwise its stored text is converted to a
        // value of its own type, and a node of type ftNone keeps the value as read.
        if (!node->FldValueId().isNull()) {
            node->m_fldValue = GetFldById(node->FldValueId().toInt());
        } else {
            const TFldType type = node->FldType();
            if (type != ftNone)
                node->SetValue(m_db.DBStrToVarByFldType(node->Value(), type));
        }
        const qint64 fldId = TObjFld::AsInteger(node->Get(FLD_ID));
        // The raw pointer is taken before the move, so the node can still be indexed once the tree
        // owns it.
        TFrmlIt *placed = node.get();
        if (!current || fldId != currentId) {
            current = GetFldById(fldId);
            currentId = fldId;
            // A new FLD_ID starts a new tree. For example, rows (10, LFT 1), (10, LFT 2), (11, LFT
            // 1) give field 10 a root with one child and field 11 a root of its own.
            current->Frml.SetRootFrmlIt(std::move(node));
        } else if (!Place(current->Frml.RootFrmlIt(), node)) {
            RaiseErrFmt(QStringLiteral("TObjList.LoadFrml: Нарушение структуры иерархии формулы для поля \"%s\"."),
                        {current->Name()});
        }
        if (ix.Current())
            ix.Remember(current, placed);
    }
}

void TObjList::LoadFrmlPaths()
{
    FbStatement &q = Statement();
    // Ordered by node, then FRMLITPT_ID, so each node's path is appended link by link in stored
    // order, and the node is looked up only when the id changes.
    q.setSQL(QStringLiteral("select FRMLIT_ID, FLD_ID from FRMLITPT order by FRMLIT_ID, FRMLITPT_ID"));
    Closer closer{q};
    TFrmlIt *node = nullptr;
    qint64 nodeId = 0;
    for (q.execQuery(); !q.eof(); q.next()) {
        const qint64 id = q.field(0).toInt();
        if (!node || id != nodeId) {
            node = GetFrmlItById(id);
            nodeId = id;
        }
        node->Path.Add(GetFldById(q.field(1).toInt()));
    }
}

void TObjList::LoadObjVals(TObj *AObj)
{
    FbStatement &q = Statement();
    QStringList lines{QStringLiteral("select * from OBJVALUE")};
    if (AObj)
        lines << QStringLiteral("where OBJ_ID = ") + QString::number(AObj->Id());
    // Grouping rows by owner means the owner is looked up only when OBJ_ID changes.
    lines << QStringLiteral("order by OBJ_ID, OBJVALUE_ID");
    q.setSQL(lines.join(CRLF));
    Closer closer{q};
    TSObjShape shape;
    TRowCopier copier(q);
    Index &ix = Fresh();
    TObj *owner = nullptr;
    qint64 ownerId = 0;
    for (q.execQuery(); !q.eof(); q.next()) {
        if (!shape.Layout)
            shape = TSObjShape::OfCatalogEntry(*GetObjByTable(QStringLiteral("OBJVALUE")));
        auto v = std::make_unique<TObjValue>(shape);
        copier.CopyNew(*v);
        const qint64 objId = v->ObjId();
        if (!owner || objId != ownerId) {
            owner = AObj ? AObj : GetObjById(objId);
            ownerId = objId;
        }
        v->m_obj = owner;
        // With AObj, the field is searched only within that object; otherwise it is searched in
        // the whole catalog.
        v->m_fld = AObj ? AObj->GetFldById(v->FldId()) : GetFldById(v->FldId());
        TObjValue *added = owner->TmplFldList.Add(std::move(v));
        if (ix.Current())
            ix.Remember(added);
    }
}

void TObjList::LoadObjValPaths()
{
    FbStatement &q = Statement();
    q.setSQL(QStringLiteral("select * from OBJVALPT order by OBJVALUE_ID, OBJVALPT_ID"));
    Closer closer{q};
    TObjValue *entry = nullptr;
    qint64 entryId = 0;
    int valueCol = -1, fldCol = -1;
    for (q.execQuery(); !q.eof(); q.next()) {
        if (valueCol < 0) {
            // Column positions are resolved once, on the first row.
            valueCol = q.fieldIndex(OBJVALUE_ID);
            fldCol = q.fieldIndex(FLD_ID);
            if (valueCol < 0 || fldCol < 0)
                q.field(valueCol < 0 ? OBJVALUE_ID : FLD_ID); // raises the statement's own error
        }
        const qint64 id = q.field(valueCol).toInt();
        if (!entry || id != entryId) {
            entry = GetObjValueById(id);
            entryId = id;
        }
        entry->Path.Add(GetFldById(q.field(fldCol).toInt()));
    }
}

// Each targeted rights record is reset with InitData before any row is read, so an object with no
// UOA row keeps its initialised values. When AUOA is given, every row is copied into it instead of
// into the objects' records. An empty AObjId resets all objects and reads the rows for all of
// them.
void TObjList::LoadUOA(qint64 AUsrId, const Variant &AObjId, TUOA *AUOA)
{
    FbStatement &q = Statement();
    QStringList lines{QStringLiteral("select * from UOA where USR_ID = ") + QString::number(AUsrId)};
    if (!AObjId.isEmpty())
        lines << QStringLiteral("and OBJ_ID = ") + QString::number(AObjId.toInt());
    q.setSQL(lines.join(CRLF));

    auto uoaOf = [this](TObj *o) -> TUOA * {
        // An object without a rights record gets one built from this list.
        if (!o->UOA)
            o->UOA = std::make_unique<TUOA>(*this);
        return o->UOA.get();
    };
    if (!AObjId.isEmpty()) {
        TUOA *target = AUOA ? AUOA : uoaOf(GetObjById(AObjId.toInt()));
        target->InitData(AUsrId, AObjId);
    } else {
        for (TObj *o : m_items)
            uoaOf(o)->InitData(AUsrId, o->Id());
    }

    Closer closer{q};
    TRowCopier copier(q);
    for (q.execQuery(); !q.eof(); q.next()) {
        TUOA *target = AUOA ? AUOA : uoaOf(GetObjById(q.field(OBJ_ID).toInt()));
        copier.Copy(*target);
        // A level the row leaves at aNone is stored as aNoAcc.
        if (target->NoOwn() == aNone)
            target->SetNoOwn(aNoAcc);
        if (target->Own() == aNone)
            target->SetOwn(aNoAcc);
    }
}

TObjList &ObjList(TDB &ADB)
{
    // The database's catalog must be a TObjList; a missing catalog or one of another type raises.
    auto *list = dynamic_cast<TObjList *>(ADB.Catalog());
    if (!list)
        RaiseErr(QStringLiteral("TObjList: Каталог объектов не создан."));
    return *list;
}

TObjList &ObjList()
{
    return ObjList(DB());
}
