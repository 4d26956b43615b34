/*
 * Loads and saves table views: a row of TBL with a column tree stored as a nested set in TBLIT and
 * the current user's column widths and positions in TBLITUSR. Each TTbl load method builds a
 * query; loadRow reads its first row, resolves the owner object or link, and fills TblTree through
 * LoadTblTree, which hangs every node under the parent NestedSetParent finds from its Lft.
 * SaveTblTree deletes the view's TBLIT rows and inserts the renumbered tree again, while
 * SaveTblUsrData writes one TBLITUSR row per shown column through saveUsr.
 */
#include "client/engine/Tbl.h"

#include "client/catalog/Dep.h"
#include "client/catalog/FirstRow.h"
#include "client/catalog/Fld.h"
#include "client/catalog/NestedSet.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/SQL.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

TTbl::TTbl()
{
    // Takes the pairs from the TBL catalog entry so Get and IntOf have every column loadRow
    // copies.
    AddAllFld(*ObjList().GetObjByTable(QStringLiteral("TBL")));
}

TObj *TTbl::GetObj() const
{
    // A view with OBJ_ID shows that object; otherwise the link's child field decides; neither
    // gives null.
    if (m_obj)
        return m_obj;
    return m_dep ? m_dep->ChildFld()->Obj() : nullptr;
}

QString TTbl::ownerCondition(TObj *AObj, TDep *ADep)
{
    // The link wins: with ADep given, AObj is not read and may be null.
    return ADep ? QStringLiteral("where T.DEP_ID = ") + QString::number(ADep->Id())
                : QStringLiteral("where T.OBJ_ID = ") + QString::number(AObj->Id());
}

bool TTbl::loadRow(const QStringList &lines, const QString &sid)
{
    // Only LoadBySId binds a parameter; a null sid passes no parameter name.
    Loaded = LoadFirstRow(*this, lines, sid.isNull() ? QString() : QStringLiteral("TBL_SID"), sid);
    if (!Loaded)
        return false;
    // Empty id columns leave the pointer null, so a link's view has m_obj null and GetObj falls
    // back to m_dep.
    m_obj = ObjId().isEmpty() ? nullptr : ObjList().GetObjById(ObjId().toInt());
    m_dep = DepId().isEmpty() ? nullptr : ObjList().GetDepById(DepId().toInt());
    LoadTblTree(TblTree, Get(QStringLiteral("TBL_ID")));
    return true;
}

void TTbl::LoadById(qint64 AId)
{
    if (!loadRow({QStringLiteral("select T.*"), QStringLiteral("from TBL T"),
                  QStringLiteral("where T.TBL_ID = ") + QString::number(AId)}))
        RaiseErrFmt(QStringLiteral("TTbl.LoadById: Таблица с кодом \"%d\" не найдена."), {AId});
}

void TTbl::LoadBySId(TObj *AObj, TDep *ADep, const QString &ASId)
{
    // Several rows with this SId are ordered by TBL_DEV before the first is taken.
    if (!loadRow({QStringLiteral("select T.*"), QStringLiteral("from TBL T"), ownerCondition(AObj, ADep),
                  QStringLiteral("and T.TBL_SID = :TBL_SID"), QStringLiteral("order by T.TBL_DEV")},
                 ASId))
        RaiseErrFmt(QStringLiteral("TTbl.LoadBySId: Таблица с идентификатором \"%s\" не найдена."), {ASId});
}

void TTbl::LoadByUser(TObj *AObj, TDep *ADep, qint64 AUserId)
{
    // First the view the user picked for this owner (a TBLUSR row), then the owner's view marked
    // TBL_DEF = 1.
    if (loadRow({QStringLiteral("select T.*"), QStringLiteral("from TBLUSR U"),
                 QStringLiteral("join TBL T on T.TBL_ID = U.TBL_ID"), ownerCondition(AObj, ADep),
                 QStringLiteral("and U.USR_ID = ") + QString::number(AUserId)}))
        return;
    if (loadRow({QStringLiteral("select T.*"), QStringLiteral("from TBL T"), ownerCondition(AObj, ADep),
                 QStringLiteral("and T.TBL_DEF = 1")}))
        return;
    // With a link the message names its parent object and the link; otherwise AObj must not be
    // null here.
    if (ADep)
        RaiseErrFmt(QStringLiteral("У объекта \"%s\" для дочерней связи \"%s\" таблица не найдена."),
                    {ADep->ParentObj()->Name(), ADep->SmartName()});
    RaiseErrFmt(QStringLiteral("Для объекта \"%s\" таблица не найдена."), {AObj->Name()});
}

void LoadTblTree(TTblTree &ATree, const Variant &ATblId)
{
    ATree.Clear();
    // TblId is set only after every row is attached, so an empty id or a raise part way leaves it
    // Null.
    ATree.TblId = Variant::null();
    if (ATblId.isEmpty())
        return;
    TObj *tblIt = ObjList().GetObjByTable(QStringLiteral("TBLIT"));
    TObj *tblItUsr = ObjList().GetObjByTable(QStringLiteral("TBLITUSR"));
    TSQL sql;
    // The tree is read whole, without the user's rights applied.
    sql.NoAcc = true;
    sql.SetObj(tblIt);
    sql.AddJoin(tblItUsr);
    sql.AddAllFld();
    QStringList lines{QStringLiteral("select")};
    sql.AddSQLSelectFields(lines);
    // The left join keeps columns the user has no TBLITUSR row for, with null T1 values; ordering
    // by TBLIT_LFT puts each parent before its children, so NestedSetParent finds it among nodes
    // already attached.
    lines << QStringLiteral("from TBLIT T0")
          << QStringLiteral("left join TBLITUSR T1 on T1.TBLIT_ID = T0.TBLIT_ID and T1.USR_ID = :USR_ID")
          << QStringLiteral("where T0.TBL_ID = :TBL_ID") << QStringLiteral("order by T0.TBLIT_LFT");
    auto q = DB().CreateIBSQLS();
    q->setSQL(lines.join(CRLF));
    q->setParam(QStringLiteral("USR_ID"), DB().CurrentUserId);
    q->setParam(QStringLiteral("TBL_ID"), ATblId);
    for (q->execQuery(); !q->eof(); q->next()) {
        auto node = std::make_unique<TTblIt>(ObjList());
        // The T0 and T1 prefixes pick each table's columns out of the joined row.
        node->CopyDataFrom(*q, QStringLiteral("T0"));
        node->TblItUsr.CopyDataFrom(*q, QStringLiteral("T1"));
        if (!node->FldId().isEmpty())
            node->SetFld(ObjList().GetFldById(node->FldId().toInt()));
        // The first row by Lft becomes the root; each later one must fall inside a node already
        // attached.
        if (!ATree.Root) {
            ATree.Root = std::move(node);
            continue;
        }
        TTblIt *parent = NestedSetParent(ATree.Root.get(), node->Lft());
        if (!parent)
            RaiseErrFmt(QStringLiteral("Нарушение структуры иерархии таблицы с кодом \"%d\"."), {ATblId.toInt()});
        node->Parent = parent;
        parent->TblItList.Add(std::move(node));
    }
    ATree.TblId = ATblId;
}

namespace {

// One record is reused for every row, with defaults reset before each copy so no value carries
// over from the previous node; a Null TBLIT_ID gives each insert a new key.
void insertNodes(TRec &rec, TTblIt *node)
{
    rec.SetDefaultValues();
    rec.CopyDataFrom(*node);
    rec.RecItemByField(QStringLiteral("TBLIT_ID"))->SetValue(Variant::null());
    rec.Post();
    // Parents are inserted before their children.
    for (TTblIt *child : node->TblItList)
        insertNodes(rec, child);
}

// Points every node at the view being saved, which may differ from the one it was loaded from.
void setTblId(TTblIt *node, const Variant &id)
{
    node->SetTblId(id);
    for (TTblIt *child : node->TblItList)
        setTblId(child, id);
}

void saveUsr(TObj *tblItUsr, TTblIt *node, bool isRoot, FbTransaction *tr)
{
    // A link step (a foreign key with columns below it) is no column of its own; a foreign key shown as a leaf is.
    const bool linkStep = node->Fld() && node->Fld()->FldType() == ftFK && node->TblItList.Count() > 0;
    if (!isRoot && !linkStep) {
        TRec rec(false, tr);
        rec.SetObj(tblItUsr);
        TTblItUsr &u = node->TblItUsr;
        // A known row is updated by its key without being read first (NoSelect); a new one starts
        // from defaults.
        if (!u.Id().isEmpty()) {
            rec.NoSelect = true;
            rec.SetRecId(u.Id().toInt());
        } else {
            rec.SetDefaultValues();
        }
        // A new row goes in with a Null key; after Post, RecId gives the key it got, stored into
        // the node below.
        rec.RecItemByField(QStringLiteral("TBLITUSR_ID"))->SetValue(u.Id().isEmpty() ? Variant::null() : u.Id());
        rec.RecItemByField(QStringLiteral("TBLITUSR_WIDTH"))->SetValue(u.Width());
        rec.RecItemByField(QStringLiteral("TBLITUSR_POS"))->SetValue(u.Pos());
        rec.RecItemByField(QStringLiteral("TBLIT_ID"))->SetValue(node->Id());
        rec.RecItemByField(QStringLiteral("USR_ID"))->SetValue(DB().CurrentUserId);
        rec.Post();
        // The node now has its row: a later save in this session updates it instead of adding another.
        if (u.Id().isEmpty()) {
            u.Set(QStringLiteral("TBLITUSR_ID"), rec.RecId());
            u.Set(QStringLiteral("TBLIT_ID"), node->Id());
            u.Set(QStringLiteral("USR_ID"), DB().CurrentUserId);
        }
    }
    // Children are visited under the root and under link steps too, so shown columns at any depth
    // are saved.
    for (TTblIt *child : node->TblItList)
        saveUsr(tblItUsr, child, false, tr);
}

} // namespace

void SaveTblTree(TTblTree &ATree)
{
    if (ATree.TblId.isEmpty())
        RaiseErr(QStringLiteral("TTblTree.Save: Не указана таблица."));
    // The old rows go first because inserted rows get new keys; with no root the view is left with
    // no columns.
    auto del = DB().CreateIBSQLC();
    del->setSQL(QStringLiteral("delete from TBLIT where TBL_ID = ") + QString::number(ATree.TblId.toInt()));
    del->execQuery();
    if (!ATree.Root)
        return;
    qint64 counter = 0;
    NestedSetRenumber(ATree.Root.get(), counter);
    // Every node gets the view's id before insertNodes copies it into the record.
    setTblId(ATree.Root.get(), ATree.TblId);
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("TBLIT")));
    insertNodes(rec, ATree.Root.get());
}

void SaveTblTree(TTblTree &ATree, const Variant &ATblId)
{
    // The tree keeps the new id afterwards, so further saves go to that view.
    ATree.TblId = ATblId;
    SaveTblTree(ATree);
}

void SaveTblUsrData(TTblTree &ATree, FbTransaction *ATr)
{
    if (!ATree.Root)
        return;
    // The root is passed with isRoot true so it gets no row of its own.
    saveUsr(ObjList().GetObjByTable(QStringLiteral("TBLITUSR")), ATree.Root.get(), true, ATr);
}
