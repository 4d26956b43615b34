/*
 * Keeps the view and card generated for a new object in step with its fields by writing catalog
 * rows directly. Column trees (TBLIT) and control trees (CTRL) are nested sets per view or card: a
 * root at LFT 1 whose RGT encloses every node. addColumn and addControl append a node at the
 * root's old RGT and widen the root; closeGap deletes a node's range and shifts later numbers
 * down. Controls sit in rows RowStep apart, and the card's CRD_CTRLHEIGHT follows them.
 */
#include "client/engine/AutoViewCrd.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/CatalogRows.h"
#include "foundation/firebird/FbStatement.h"

#include <QList>

namespace {

using CatalogRows::InsertRow;

// Card layout of the shipped cards: one row every 22 pixels from 8, labels at 8 (152 wide), controls at 168.
constexpr int RowStep = 22, FirstTop = 8, LabelLeft = 8, LabelWidth = 152, LabelHeight = 13, LabelDown = 4,
              CtrlLeft = 168, CtrlWidth = 296, CtrlHeight = 21, CheckHeight = 17, CardWidth = 480, CardMargin = 8,
              LinkStepWidth = 70;

// A null flag column counts as false.
bool flagOf(const Variant &AValue) { return !AValue.isEmpty() && AValue.toBool(); }

// The keys the statement returns in its first column (bound to :ID).
QList<qint64> keys(const QString &ASQL, const Variant &AId)
{
    auto q = DB().CreateIBSQLC();
    q->setSQL(ASQL);
    q->setParam(QStringLiteral("ID"), AId);
    QList<qint64> list;
    for (q->execQuery(); !q->eof(); q->next())
        list << q->field(0).toInt();
    q->close();
    return list;
}

// The first column of the first row; Null when there is none.
Variant value(const QString &ASQL, const Variant &AId)
{
    auto q = DB().CreateIBSQLC();
    q->setSQL(ASQL);
    q->setParam(QStringLiteral("ID"), AId);
    q->execQuery();
    const Variant v = q->eof() ? Variant::null() : q->field(0);
    q->close();
    return v;
}

void exec(const QString &ASQL, const QList<QPair<QString, Variant>> &AParams)
{
    auto q = DB().CreateIBSQLC();
    q->setSQL(ASQL);
    for (const auto &p : AParams)
        q->setParam(p.first, p.second);
    q->execQuery();
    q->close();
}

// Deletes the nodes ALft..ARgt of one tree (ATable's rows whose AOwnerField is AOwner) and moves the numbers
// after them down by the width of the gap.
void closeGap(const QString &ATable, const QString &AOwnerField, const Variant &AOwner, qint64 ALft, qint64 ARgt)
{
    const QList<QPair<QString, Variant>> params{{QStringLiteral("OWNER"), AOwner},
                                                {QStringLiteral("LFT"), ALft},
                                                {QStringLiteral("RGT"), ARgt}};
    // ATable and AOwnerField go into the text unquoted, and the node columns are named
    // <ATable>_LFT and <ATable>_RGT; every caller here passes fixed names.
    exec(QStringLiteral("delete from %1 where %2 = :OWNER and %1_LFT between :LFT and :RGT").arg(ATable, AOwnerField),
         params);
    // Example: root (1,6) with columns (2,3) and (4,5). Removing (2,3) gives W = 2, so (4,5)
    // becomes (2,3) and the root's RGT 6 becomes 4, while its LFT 1 lies before the range and
    // stays.
    const QList<QPair<QString, Variant>> shift{{QStringLiteral("OWNER"), AOwner},
                                               {QStringLiteral("RGT"), ARgt},
                                               {QStringLiteral("W"), ARgt - ALft + 1}};
    exec(QStringLiteral("update %1 set %1_LFT = %1_LFT - :W where %2 = :OWNER and %1_LFT > :RGT").arg(ATable, AOwnerField),
         shift);
    exec(QStringLiteral("update %1 set %1_RGT = %1_RGT - :W where %2 = :OWNER and %1_RGT > :RGT").arg(ATable, AOwnerField),
         shift);
}

// The column a link field shows: the linked object's first stored text field.
TFld *shownFld(const TObj *ATarget)
{
    // A null target, or one with no stored text field, yields null, and the link is then added as
    // a plain column.
    if (!ATarget)
        return nullptr;
    for (TFld *f : ATarget->FldList)
        if (f->FldType() == ftStr && !f->Virt())
            return f;
    return nullptr;
}

void addColumn(qint64 ATblId, qint64 AFldId, TFldType AType, const QString &AName, const TObj *ATarget)
{
    TDB &db = DB();
    // The root is the node with LFT 1; its RGT is where the new node starts, since every existing
    // node lies inside it.
    const qint64 rootId = value(QStringLiteral("select TBLIT_ID from TBLIT where TBL_ID = :ID and TBLIT_LFT = 1"),
                                ATblId).toInt();
    const qint64 rgt = value(QStringLiteral("select TBLIT_RGT from TBLIT where TBLIT_ID = :ID"), rootId).toInt();
    // The display position after the highest one, or 0 for a view with no positioned column.
    const Variant pos = value(QStringLiteral("select coalesce(max(TBLIT_POS) + 1, 0) from TBLIT where TBL_ID = :ID"),
                              ATblId);
    TFld *shown = AType == ftFK ? shownFld(ATarget) : nullptr;
    // A link becomes a parent node whose only child is its shown field. With root (1,4), the link
    // takes (4,7), the shown field (5,6), and the root's RGT becomes 8. Only the child gets a
    // position and the field's name, so it is the visible column.
    if (shown) {
        InsertRow(QStringLiteral("TBLIT"), {{QStringLiteral("TBL_ID"), ATblId},
                                            {QStringLiteral("FLD_ID"), AFldId},
                                            {QStringLiteral("TBLIT_LFT"), rgt},
                                            {QStringLiteral("TBLIT_RGT"), rgt + 3},
                                            {QStringLiteral("TBLIT_WIDTH"), LinkStepWidth}});
        InsertRow(QStringLiteral("TBLIT"), {{QStringLiteral("TBL_ID"), ATblId},
                                            {QStringLiteral("FLD_ID"), shown->Id()},
                                            {QStringLiteral("TBLIT_LFT"), rgt + 1},
                                            {QStringLiteral("TBLIT_RGT"), rgt + 2},
                                            {QStringLiteral("TBLIT_WIDTH"), db.FldTypeToColWidth(ftStr)},
                                            {QStringLiteral("TBLIT_POS"), pos},
                                            {QStringLiteral("TBLIT_NAME"), AName}});
    } else {
        // A plain column is a leaf: root (1,2) gets the column (2,3) and becomes (1,4).
        InsertRow(QStringLiteral("TBLIT"), {{QStringLiteral("TBL_ID"), ATblId},
                                            {QStringLiteral("FLD_ID"), AFldId},
                                            {QStringLiteral("TBLIT_LFT"), rgt},
                                            {QStringLiteral("TBLIT_RGT"), rgt + 1},
                                            {QStringLiteral("TBLIT_WIDTH"), db.FldTypeToColWidth(AType)},
                                            {QStringLiteral("TBLIT_POS"), pos}});
    }
    // The root is widened last, after the new nodes have taken its old RGT: by 4 for a link pair,
    // by 2 for a leaf.
    exec(QStringLiteral("update TBLIT set TBLIT_RGT = :RGT where TBLIT_ID = :ID"),
         {{QStringLiteral("RGT"), rgt + (shown ? 4 : 2)}, {QStringLiteral("ID"), rootId}});
}

void addControl(qint64 ACrdId, qint64 AFldId, TFldType AType, bool ANotNull)
{
    TDB &db = DB();
    const qint64 rootId = value(QStringLiteral("select CTRL_ID from CTRL where CRD_ID = :ID and CTRL_LFT = 1"),
                                ACrdId).toInt();
    const qint64 rgt = value(QStringLiteral("select CTRL_RGT from CTRL where CTRL_ID = :ID"), rootId).toInt();
    // The lowest row so far over all non-root controls: a control's own top, or its label top
    // minus LabelDown when it has no control top. The result is null when the card has no control
    // yet.
    const Variant last = value(QStringLiteral("select max(coalesce(CTRL_CTOP, CTRL_LTOP - %1)) from CTRL where CRD_ID = :ID and CTRL_LFT > 1").arg(LabelDown),
                               ACrdId);
    // The first control goes at FirstTop (8); each later one goes one RowStep below the lowest. A
    // last top of 8 gives top 30, with the label at 34.
    const qint64 top = last.isEmpty() ? FirstTop : last.toInt() + RowStep;
    const TCtrlType type = FldTypeToCtrlType(AType);
    // A check box carries no label, is 17 high instead of 21, and is never marked mandatory.
    const bool check = type == ctCheckBx;
    CatalogRows::TValues values{{QStringLiteral("CRD_ID"), ACrdId},
                                {QStringLiteral("FLD_ID"), AFldId},
                                {QStringLiteral("CTRLTYPE_ID"), db.CtrlTypeToCode(type)},
                                {QStringLiteral("CTRL_LFT"), rgt},
                                {QStringLiteral("CTRL_RGT"), rgt + 1},
                                {QStringLiteral("CTRL_CLEFT"), CtrlLeft},
                                {QStringLiteral("CTRL_CTOP"), top},
                                {QStringLiteral("CTRL_CWIDTH"), CtrlWidth},
                                {QStringLiteral("CTRL_CHEIGHT"), check ? CheckHeight : CtrlHeight},
                                {QStringLiteral("CTRL_ROADD"), false},
                                {QStringLiteral("CTRL_ROEDT"), false},
                                {QStringLiteral("CTRL_MAND"), ANotNull && !check}};
    if (!check)
        values << QPair<QString, Variant>(QStringLiteral("CTRL_LLEFT"), LabelLeft)
               << QPair<QString, Variant>(QStringLiteral("CTRL_LTOP"), top + LabelDown)
               << QPair<QString, Variant>(QStringLiteral("CTRL_LWIDTH"), LabelWidth)
               << QPair<QString, Variant>(QStringLiteral("CTRL_LHEIGHT"), LabelHeight);
    InsertRow(QStringLiteral("CTRL"), values);
    exec(QStringLiteral("update CTRL set CTRL_RGT = :RGT where CTRL_ID = :ID"),
         {{QStringLiteral("RGT"), rgt + 2}, {QStringLiteral("ID"), rootId}});
    // The card height only grows. A control at top 30 needs 30 + 22 + 8 = 60, and a card already
    // taller keeps its height.
    exec(QStringLiteral("update CRD set CRD_CTRLHEIGHT = maxvalue(coalesce(CRD_CTRLHEIGHT, 0), :H) where CRD_ID = :ID"),
         {{QStringLiteral("H"), top + RowStep + CardMargin}, {QStringLiteral("ID"), ACrdId}});
}

} // namespace

namespace AutoViewCrd {

void Create(qint64 AObjId, const QString &AName)
{
    TDB &db = DB();
    // The view and card are stored as the object's defaults with SID AutoSId, which AddFld and
    // RemoveFld select on later.
    const qint64 tbl = InsertRow(QStringLiteral("TBL"), {{QStringLiteral("OBJ_ID"), AObjId},
                                                         {QStringLiteral("TBL_SID"), AutoSId},
                                                         {QStringLiteral("TBL_DEF"), true},
                                                         {QStringLiteral("TBL_DEV"), false},
                                                         {QStringLiteral("TBL_SYS"), false}});
    // Both trees start as a bare root (1,2), and the empty card's control height starts at 2 *
    // CardMargin, 16.
    InsertRow(QStringLiteral("TBLIT"), {{QStringLiteral("TBL_ID"), tbl},
                                        {QStringLiteral("TBLIT_LFT"), 1},
                                        {QStringLiteral("TBLIT_RGT"), 2}});
    const qint64 crd = InsertRow(QStringLiteral("CRD"), {{QStringLiteral("OBJ_ID"), AObjId},
                                                         {QStringLiteral("CRD_NAME"), AName},
                                                         {QStringLiteral("CRD_SID"), AutoSId},
                                                         {QStringLiteral("CRD_DEF"), true},
                                                         {QStringLiteral("CRD_DEV"), false},
                                                         {QStringLiteral("CRD_WIDTH"), CardWidth},
                                                         {QStringLiteral("CRD_CTRLHEIGHT"), 2 * CardMargin},
                                                         {QStringLiteral("CRD_DETHEIGHT"), 0},
                                                         {QStringLiteral("CRD_SYS"), false}});
    InsertRow(QStringLiteral("CTRL"), {{QStringLiteral("CRD_ID"), crd},
                                       {QStringLiteral("CTRLTYPE_ID"), db.CtrlTypeToCode(ctRoot)},
                                       {QStringLiteral("CTRL_LFT"), 1},
                                       {QStringLiteral("CTRL_RGT"), 2}});
}

void AddFld(qint64 AFldId, const TObj *ATarget)
{
    TDB &db = DB();
    auto q = db.CreateIBSQLC();
    q->setSQL(QStringLiteral("select OBJ_ID, FLDTYPE_ID, FLD_NAME, FLD_VIRT, FLD_NOTBL, FLD_NOCRD, FLD_SYS, "
                             "FLD_NOTNULL from FLD where FLD_ID = :ID"));
    q->setParam(QStringLiteral("ID"), AFldId);
    q->execQuery();
    // A missing FLD row adds nothing.
    if (q->eof()) {
        q->close();
        return;
    }
    const Variant objId = q->field(0);
    const TFldType type = db.CodeToFldType(q->field(1));
    const QString name = q->field(2).toString();
    const bool virt = flagOf(q->field(3)), noTbl = flagOf(q->field(4)), noCrd = flagOf(q->field(5)),
               sys = flagOf(q->field(6)), notNull = flagOf(q->field(7));
    q->close();
    // Built-in fields and the primary key are never added.
    if (sys || type == ftPK)
        return;
    // A virtual or table-hidden field gets no column but can still get a control; only FLD_NOCRD
    // keeps a field off the cards.
    if (!virt && !noTbl)
        for (qint64 tbl : keys(QStringLiteral("select TBL_ID from TBL where OBJ_ID = :ID and TBL_SID = '%1' "
                                              "order by TBL_ID").arg(AutoSId),
                               objId))
            addColumn(tbl, AFldId, type, name, ATarget);
    if (!noCrd)
        for (qint64 crd : keys(QStringLiteral("select CRD_ID from CRD where OBJ_ID = :ID and CRD_SID = '%1' "
                                              "order by CRD_ID").arg(AutoSId),
                               objId))
            addControl(crd, AFldId, type, notNull);
}

void RemoveFld(qint64 AFldId)
{
    // Each node of the field goes with whatever lies under it (a link's shown field); the nodes after it close the
    // gap, so that the tree stays numbered without holes.
    for (;;) {
        // Queried afresh on each pass, because every closeGap renumbers the tree; the loop ends
        // when no auto view shows the field. Deleting a link's node also removes its shown-field
        // child, which lies inside its range.
        auto q = DB().CreateIBSQLC();
        q->setSQL(QStringLiteral("select first 1 I.TBL_ID, I.TBLIT_LFT, I.TBLIT_RGT from TBLIT I join TBL T on "
                                 "T.TBL_ID = I.TBL_ID where I.FLD_ID = :ID and T.TBL_SID = '%1'").arg(AutoSId));
        q->setParam(QStringLiteral("ID"), AFldId);
        q->execQuery();
        if (q->eof())
            break;
        const Variant tbl = q->field(0);
        const qint64 lft = q->field(1).toInt(), rgt = q->field(2).toInt();
        q->close();
        closeGap(QStringLiteral("TBLIT"), QStringLiteral("TBL_ID"), tbl, lft, rgt);
    }

    // Controls: the rows below move up into the gap, and the card gets shorter.
    for (;;) {
        auto q = DB().CreateIBSQLC();
        q->setSQL(QStringLiteral("select first 1 X.CRD_ID, X.CTRL_LFT, X.CTRL_RGT, X.CTRL_CTOP from CTRL X join CRD C "
                                 "on C.CRD_ID = X.CRD_ID where X.FLD_ID = :ID and C.CRD_SID = '%1'").arg(AutoSId));
        q->setParam(QStringLiteral("ID"), AFldId);
        q->execQuery();
        if (q->eof())
            break;
        const Variant crd = q->field(0);
        const qint64 lft = q->field(1).toInt(), rgt = q->field(2).toInt();
        const Variant top = q->field(3);
        q->close();
        closeGap(QStringLiteral("CTRL"), QStringLiteral("CRD_ID"), crd, lft, rgt);
        // A control with no CTRL_CTOP leaves no row to close, so nothing is shifted and the card
        // keeps its height.
        if (top.isEmpty())
            continue;
        // Controls whose top lies below the removed one move up one row, labels included, and the
        // card loses RowStep. Removing the control at 30 moves one at 52 to 30.
        exec(QStringLiteral("update CTRL set CTRL_CTOP = CTRL_CTOP - :STEP, CTRL_LTOP = CTRL_LTOP - :STEP "
                            "where CRD_ID = :CRD and CTRL_CTOP > :TOP"),
             {{QStringLiteral("STEP"), RowStep}, {QStringLiteral("CRD"), crd}, {QStringLiteral("TOP"), top}});
        exec(QStringLiteral("update CRD set CRD_CTRLHEIGHT = CRD_CTRLHEIGHT - :STEP where CRD_ID = :CRD"),
             {{QStringLiteral("STEP"), RowStep}, {QStringLiteral("CRD"), crd}});
    }
}

TDefaults MissingDefaults(qint64 AFldId)
{
    TDefaults d;
    // The lowest-numbered default view of the object that has no TMDC_ID, is not an AutoSId view
    // and does not show the field yet. There is none when the field is virtual, table-hidden or
    // built-in, and "is distinct from" keeps views whose SID is null.
    const Variant tbl = value(
        QStringLiteral("select min(T.TBL_ID) from TBL T join FLD F on F.OBJ_ID = T.OBJ_ID\r\n"
                       "where F.FLD_ID = :ID and coalesce(F.FLD_VIRT, 0) = 0 and coalesce(F.FLD_NOTBL, 0) = 0\r\n"
                       "and coalesce(F.FLD_SYS, 0) = 0\r\n"
                       "and T.TBL_DEF = 1 and T.TMDC_ID is null and T.TBL_SID is distinct from '%1'\r\n"
                       "and not exists(select * from TBLIT I where I.TBL_ID = T.TBL_ID and I.FLD_ID = F.FLD_ID)")
            .arg(AutoSId),
        AFldId);
    // The same search for cards, excluded by FLD_NOCRD or FLD_SYS instead.
    const Variant crd = value(
        QStringLiteral("select min(C.CRD_ID) from CRD C join FLD F on F.OBJ_ID = C.OBJ_ID\r\n"
                       "where F.FLD_ID = :ID and coalesce(F.FLD_NOCRD, 0) = 0 and coalesce(F.FLD_SYS, 0) = 0\r\n"
                       "and C.CRD_DEF = 1 and C.CRD_SID is distinct from '%1'\r\n"
                       "and not exists(select * from CTRL X where X.CRD_ID = C.CRD_ID and X.FLD_ID = F.FLD_ID)")
            .arg(AutoSId),
        AFldId);
    // min() over no rows yields null, which becomes 0, meaning nothing to add.
    d.TblId = tbl.isEmpty() ? 0 : tbl.toInt();
    d.CrdId = crd.isEmpty() ? 0 : crd.toInt();
    return d;
}

void AddToDefaults(qint64 AFldId, const TDefaults &ADefaults, const TObj *ATarget)
{
    TDB &db = DB();
    auto q = db.CreateIBSQLC();
    q->setSQL(QStringLiteral("select FLDTYPE_ID, FLD_NAME, FLD_NOTNULL from FLD where FLD_ID = :ID"));
    q->setParam(QStringLiteral("ID"), AFldId);
    q->execQuery();
    if (q->eof()) {
        q->close();
        return;
    }
    const TFldType type = db.CodeToFldType(q->field(0));
    const QString name = q->field(1).toString();
    const bool notNull = flagOf(q->field(2));
    q->close();
    // Only the FLD row's existence is checked here; the virtual, hidden and built-in filters are
    // in MissingDefaults' queries.
    if (ADefaults.TblId)
        addColumn(ADefaults.TblId, AFldId, type, name, ATarget);
    if (ADefaults.CrdId)
        addControl(ADefaults.CrdId, AFldId, type, notNull);
}

} // namespace AutoViewCrd
