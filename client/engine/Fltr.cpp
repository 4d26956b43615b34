/*
 * Loads, saves, builds and copies a filter's condition tree. Loading reads the head row, then the
 * nodes ordered by their left numbers, and hangs each node under the node FindParent picks from
 * the nested-set numbers; a second, prepared statement reads each node's path. Both statements are
 * created on first use and closed by Closer whatever happens. Saving renumbers the tree with
 * Number and writes head, nodes and paths in one change transaction. The AddChild overloads build
 * trees in memory, Assign deep-copies one through CopyTree, and Check requires values before use.
 */
#include "client/engine/Fltr.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/SqlIdent.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrItException.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Closes a statement when a load ends, whether it succeeded or not.
struct Closer
{
    FbStatement &q;
    // An exception leaving a destructor while another is already propagating would end the
    // program, so close errors are swallowed.
    ~Closer()
    {
        try {
            q.close();
        } catch (...) {
            // The loader's own error matters more.
        }
    }
};

// The stored columns of a catalog table: every field of its entry except the virtual ones and the key, in field
// order. Names go into statement texts, so each is checked.
QStringList StoredColumns(const TObj &AEntry)
{
    QStringList r;
    // The key is left out because InsRow returns the new row's key, which Save then uses.
    for (const TFld *f : AEntry.FldList)
        if (!f->Virt() && f != AEntry.PKFld)
            r << SqlIdent::Check(f->Field());
    return r;
}

QList<Variant> ValuesOf(const TSObj &AObj, const QStringList &AFields)
{
    // The values come in the same order as the names, so the two lists can be passed side by side
    // to InsRow and UpdRows.
    QList<Variant> r;
    r.reserve(AFields.size());
    for (const QString &f : AFields)
        r << AObj.Get(f);
    return r;
}

// Nested-set numbers: entering a node takes the next number as Lft, leaving it (after its children) as Rgt.
void Number(TFltrIt *AIt, qint64 &ACounter)
{
    // A root with two leaf children gets root 1, first child 2 and 3, second child 4 and 5, root
    // Rgt 6.
    AIt->SetLft(++ACounter);
    for (TFltrIt *child : AIt->FltrItList)
        Number(child, ACounter);
    AIt->SetRgt(++ACounter);
}

// The node among AParent and its descendants whose child ANew is, by the nested-set numbers; null when none.
TFltrIt *FindParent(TFltrIt *AParent, const TFltrIt &ANew)
{
    // The node is a child of AParent when it is the first child (Lft right after the parent's),
    // the last child (Rgt right before the parent's) or right after a child already attached. Tree
    // root 1–8, A 2–3, B 4–7, C 5–6: A and B attach to the root, and C fails every test there, so
    // the search goes down to B, where 4 + 1 = 5.
    if (AParent->Lft() + 1 == ANew.Lft() || AParent->Rgt() == ANew.Rgt() + 1)
        return AParent;
    for (const TFltrIt *child : AParent->FltrItList)
        if (child->Rgt() + 1 == ANew.Lft())
            return AParent;
    for (TFltrIt *child : AParent->FltrItList)
        if (TFltrIt *p = FindParent(child, ANew))
            return p;
    return nullptr;
}

std::unique_ptr<TFltrIt> CopyTree(const TFltrIt &ASource)
{
    auto copy = std::make_unique<TFltrIt>(ObjList());
    copy->Assign(ASource);
    for (const TFltrIt *child : ASource.FltrItList) {
        TFltrIt *c = copy->FltrItList.Add(CopyTree(*child));
        // Each copied child points to its new parent, so the copy shares no parent links with the
        // source.
        c->Parent = copy.get();
    }
    return copy;
}

} // namespace

TFltr::TFltr() : TFltr(ObjList()) {}

TFltr::TFltr(const TObjList &ACatalog)
{
    // The filter gets one pair for each field of the FLTR entry, which gives Id, Name and the
    // other getters keys to read.
    AddAllFld(*ACatalog.GetObjByTable(QStringLiteral("FLTR")));
}

TFltr::~TFltr() = default;

void TFltr::Clear()
{
    m_root.reset();
}

FbStatement &TFltr::HeadStatement()
{
    // LoadHead and LoadTree share this statement, and each sets its own text before use.
    if (!m_q)
        m_q = DB().CreateIBSQLS();
    return *m_q;
}

FbStatement &TFltr::PathStatement()
{
    if (!m_qPath) {
        m_qPath = DB().CreateIBSQLS();
        // The text is set once, and each node only binds a new FLTRIT_ID.
        m_qPath->setSQL(QStringLiteral("select FLD_ID from FLTRITPT where FLTRIT_ID = :FLTRIT_ID order by FLTRITPT_ID"));
    }
    return *m_qPath;
}

void TFltr::LoadById(qint64 AId)
{
    LoadHead(QStringLiteral("where F.FLTR_ID = :FLTR_ID"), QStringLiteral("FLTR_ID"), AId,
             Format(QStringLiteral("Не найден фильтр с кодом \"%d\""), {AId}));
}

void TFltr::LoadBySId(const QString &ASId)
{
    LoadHead(QStringLiteral("where F.FLTR_SID = :FLTR_SID"), QStringLiteral("FLTR_SID"), ASId,
             Format(QStringLiteral("Не найден фильтр с идентификатором \"%s\""), {ASId}));
}

void TFltr::LoadHead(const QString &AWhere, const QString &AParam, const Variant &AValue, const QString &AMissing)
{
    FbStatement &q = HeadStatement();
    q.setSQL(QStringList{QStringLiteral("select F.*"), QStringLiteral("from FLTR F"), AWhere}.join(CRLF));
    q.setParam(AParam, AValue);
    {
        // The closer sits in an inner block so that the statement is closed before LoadTree reuses
        // it.
        Closer closer{q};
        q.execQuery();
        if (q.eof())
            RaiseErr(AMissing);
        CopyDataFrom(q);
    }
    LoadTree();
}

void TFltr::LoadTree()
{
    // The old tree is freed first, so a load that fails partway leaves only the nodes read so far.
    Clear();
    TObjList &catalog = ObjList();
    TDB &db = DB();
    FbStatement &q = HeadStatement();
    // Ordering by Lft puts the root first and brings each parent into the tree before any of its
    // children.
    q.setSQL(Format(QStringLiteral("select * from FLTRIT F where F.FLTR_ID = %d order by F.FLTRIT_LFT"),
                    {Id().toInt()}));
    Closer closer{q};
    TRowCopier copier(q);
    for (q.execQuery(); !q.eof(); q.next()) {
        auto node = std::make_unique<TFltrIt>(catalog);
        copier.Copy(*node);
        if (!node->FldId().isEmpty()) {
            TFld *fld = catalog.GetFldById(node->FldId().toInt());
            node->SetFld(fld);
            // Values are stored as strings, so they are turned back into the field's type. Nodes
            // without a field keep the value as read.
            node->SetValue(db.DBStrToVarByFldType(node->Value(), fld->FldType()));
        }
        if (!node->DepId().isEmpty())
            node->SetDep(catalog.GetDepById(node->DepId().toInt()));
        if (node->HasPath()) {
            FbStatement &p = PathStatement();
            p.setParam(QStringLiteral("FLTRIT_ID"), node->Id());
            Closer pathCloser{p};
            for (p.execQuery(); !p.eof(); p.next())
                node->Path.Add(catalog.GetFldById(p.field(0).toInt()));
        }
        if (!m_root) {
            m_root = std::move(node);
            continue;
        }
        TFltrIt *parent = FindParent(m_root.get(), *node);
        // A node whose numbers fit no node already loaded means the stored numbers are
        // inconsistent.
        if (!parent)
            RaiseErr(QStringLiteral("Дерево фильтра испорчено."));
        node->Parent = parent;
        parent->FltrItList.Add(std::move(node));
    }
}

void TFltr::Save(bool AHeadOnly)
{
    TDB &db = DB();
    TObjList &catalog = ObjList();
    const TObj &headEntry = *catalog.GetObjByTable(QStringLiteral("FLTR"));
    const TObj &nodeEntry = *catalog.GetObjByTable(QStringLiteral("FLTRIT"));
    const QStringList headColumns = StoredColumns(headEntry);
    const QStringList nodeColumns = StoredColumns(nodeEntry);
    // The positions of these two columns let each node's value list be overwritten in place below.
    const int valueColumn = int(nodeColumns.indexOf(QStringLiteral("FLTRIT_VALUE")));
    const int filterColumn = int(nodeColumns.indexOf(QStringLiteral("FLTR_ID")));

    db.StartTransaction();
    FbTransactionGuard guard(db.ChangeTr());
    Variant id = Id();
    // The head is written first, so a new filter's key exists before its nodes refer to it. On
    // update the old nodes are deleted rather than matched, unless AHeadOnly keeps them.
    if (id.isEmpty()) {
        id = db.InsRow(QStringLiteral("FLTR"), headColumns, ValuesOf(*this, headColumns), true);
    } else {
        db.UpdRows(QStringLiteral("FLTR"), headColumns, ValuesOf(*this, headColumns), {QStringLiteral("FLTR_ID")},
                   {id}, 1);
        if (!AHeadOnly)
            db.DelRows(QStringLiteral("FLTRIT"), {QStringLiteral("FLTR_ID")}, {id});
    }
    if (!AHeadOnly && m_root) {
        qint64 counter = 0;
        // The tree is renumbered just before writing, so the stored Lft and Rgt match its current
        // shape.
        Number(m_root.get(), counter);
        m_root->ForEach([&](TFltrIt *node) {
            node->Set(QStringLiteral("FLTR_ID"), id);
            QList<Variant> values = ValuesOf(*node, nodeColumns);
            values[filterColumn] = id;
            if (node->Fld())
                values[valueColumn] = db.VarToDBStrByFldType(node->Value(), node->Fld()->FldType());
            const qint64 nodeId = db.InsRow(QStringLiteral("FLTRIT"), nodeColumns, values, true);
            // Path rows follow their node so that they can use its new key, in path order.
            if (node->HasPath())
                for (const TFld *f : node->Path)
                    db.InsRow(QStringLiteral("FLTRITPT"), {QStringLiteral("FLTRIT_ID"), QStringLiteral("FLD_ID")},
                              {nodeId, f->Id()});
        });
    }
    guard.commit();
    // Id is set only after the commit, so a failed save of a new filter leaves Id Null and the
    // next Save inserts again.
    SetId(id);
}

TFltrIt *TFltr::GetFltrItBySId(const QString &ASId) const
{
    TFltrIt *found = nullptr;
    if (m_root)
        m_root->ForEach([&](TFltrIt *node) {
            if (!found && node->SId() == ASId)
                found = node;
        });
    return found;
}

TFltrIt *TFltr::AddChild(TFltrIt *AParent, std::unique_ptr<TFltrIt> ANew)
{
    if (!AParent) {
        if (m_root)
            RaiseErr(QStringLiteral("TFltr.AddChild: Корневой элемент уже создан."));
        ANew->Parent = nullptr;
        m_root = std::move(ANew);
        return m_root.get();
    }
    ANew->Parent = AParent;
    return AParent->FltrItList.Add(std::move(ANew));
}

TFltrIt *TFltr::AddChild(TFltrIt *AParent)
{
    return AddChild(AParent, std::make_unique<TFltrIt>(ObjList()));
}

TFltrIt *TFltr::AddChild(TFltrIt *AParent, TFltrItType AFltrItType, TFltrItTypeOfValue ATypeOfValue)
{
    auto node = std::make_unique<TFltrIt>(ObjList());
    node->SetType_(AFltrItType);
    node->SetTypeOfValue(ATypeOfValue);
    return AddChild(AParent, std::move(node));
}

TFltrIt *TFltr::AddChildAnd(TFltrIt *AParent)
{
    return AddChild(AParent, fitAnd, fitvNone);
}

TFltrIt *TFltr::AddChildOr(TFltrIt *AParent)
{
    return AddChild(AParent, fitOr, fitvNone);
}

TFltrIt *TFltr::AddChildEmpty(TFltrIt *AParent)
{
    return AddChild(AParent, fitEmpty, fitvNone);
}

TFltrIt *TFltr::AddChild(TFltrIt *AParent, const Variant &AJoinIndex, TFld *AFld, const TFldListBase *AFldPath,
                         bool ANo, TFltrItType AFltrItType, TFltrItTypeOfValue ATypeOfValue, const Variant &AValue,
                         TFltrItFn AFn, TFld *AFldValue, const Variant &ALag)
{
    auto node = std::make_unique<TFltrIt>(ObjList());
    node->JoinIndex = AJoinIndex;
    node->SetFld(AFld);
    if (AFldPath) {
        node->Path.Assign(*AFldPath);
        node->SetHasPath(!AFldPath->IsEmpty());
    }
    node->SetNo(ANo);
    node->SetType_(AFltrItType);
    node->SetTypeOfValue(ATypeOfValue);
    node->SetValue(AValue);
    node->SetFn(AFn);
    node->SetFldValue(AFldValue);
    node->SetLag(ALag);
    return AddChild(AParent, std::move(node));
}

void TFltr::Assign(const TFltr &AFltr)
{
    Clear();
    if (AFltr.m_root)
        m_root = CopyTree(*AFltr.m_root);
}

void TFltr::Check() const
{
    if (!m_root)
        return;
    m_root->ForEach([](TFltrIt *node) {
        // Empty nodes and nodes without a field are exempt.
        if (node->Fld() && node->Type_() != fitEmpty && node->Value().isEmpty())
            throw EFltrItException(node);
    });
}
