/*
 * Loads a card row and its control tree from the database, and keeps the card's object pointer in
 * step with its OBJ_ID pair. Each public loader builds a select and hands it to loadRow. loadRow
 * copies the first row through LoadFirstRow, reattaches the object from the loaded OBJ_ID and
 * rebuilds the tree with loadTree; a miss raises. The tree is owned through m_root, and
 * DeleteCtrl, FindByFld and FindBySId work only on that tree.
 */
#include "client/catalog/Crd.h"

#include "client/catalog/FirstRow.h"
#include "client/catalog/NestedSet.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <functional>

TCrd::TCrd(TObj *AObj) : m_obj(nullptr)
{
    // The pairs come from the catalog entry of CRD first, so SetObj has an OBJ_ID pair to write
    // into.
    AddAllFld(*ObjList().GetObjByTable(QStringLiteral("CRD")));
    SetObj(AObj);
}

TCrd::~TCrd() = default;

void TCrd::SetObj(TObj *AObj)
{
    m_obj = AObj;
    Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::null());
}

QString TCrd::objName() const
{
    return m_obj ? m_obj->Name() : QString();
}

bool TCrd::loadRow(const QStringList &lines, const QString &sidParam)
{
    // A parameter name is passed only when a non-null sid is given (LoadBySId); a null sid leaves
    // the select unparameterised. On a miss nothing is copied, so the pairs, m_obj and the tree
    // stay as they were.
    if (!LoadFirstRow(*this, lines, sidParam.isNull() ? QString() : QStringLiteral("CRD_SID"), sidParam))
        return false;
    const Variant objId = ObjId();
    // m_obj follows the row just read, not the object the query was built from; an empty OBJ_ID
    // gives a card with no object.
    m_obj = objId.isEmpty() ? nullptr : ObjList().GetObjById(objId.toInt());
    loadTree();
    return true;
}

void TCrd::LoadById(qint64 AId)
{
    if (!loadRow({QStringLiteral("select C.*"), QStringLiteral("from CRD C"),
                  QStringLiteral("where C.CRD_ID = ") + QString::number(AId)}))
        RaiseErrFmt(QStringLiteral("Карточка с кодом \"%d\" не найдена."), {AId});
}

void TCrd::LoadBySId(const QString &ASId)
{
    QStringList lines{QStringLiteral("select C.*"), QStringLiteral("from CRD C"),
                      QStringLiteral("where C.CRD_SID = :CRD_SID")};
    lines << (m_obj ? QStringLiteral("and C.OBJ_ID = ") + QString::number(m_obj->Id())
                    : QStringLiteral("and C.OBJ_ID is NULL "));
    // Several rows can match; only the first in CRD_DEV order is kept.
    lines << QStringLiteral("order by C.CRD_DEV");
    if (!loadRow(lines, ASId))
        RaiseErrFmt(QStringLiteral("Для объекта \"%s\" карточка с идентификатором \"%s\" не найдена."),
                    {objName(), ASId});
}

void TCrd::LoadByUser(qint64 AUserId)
{
    // objName() is empty here because m_obj is null.
    if (!m_obj)
        RaiseErrFmt(QStringLiteral("Для объекта \"%s\" карточка не найдена."), {objName()});
    const QString objId = QString::number(m_obj->Id());
    // The user's own choice in CRDUSR is tried first, then the object's card with CRD_DEF = 1; a
    // failed first attempt leaves m_obj untouched, so the second query uses the same object id.
    if (loadRow({QStringLiteral("select C.*"), QStringLiteral("from CRDUSR U"),
                 QStringLiteral("join CRD C on C.CRD_ID = U.CRD_ID"), QStringLiteral("where C.OBJ_ID = ") + objId,
                 QStringLiteral("and U.USR_ID = ") + QString::number(AUserId)}))
        return;
    if (loadRow({QStringLiteral("select C.*"), QStringLiteral("from CRD C"), QStringLiteral("where C.OBJ_ID = ") + objId,
                 QStringLiteral("and C.CRD_DEF = 1")}))
        return;
    RaiseErrFmt(QStringLiteral("Для объекта \"%s\" карточка не найдена."), {objName()});
}

void TCrd::loadTree()
{
    // Reloading discards the previous tree and frees all its controls.
    m_root.reset();
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select * from CTRL C where C.CRD_ID = %1 order by C.CTRL_LFT").arg(Id()));
    // Ordering by CTRL_LFT puts every parent before its descendants (root 1, its child 2,
    // grandchild 3), so the first row becomes the root and each later row's parent is already in
    // the tree.
    for (q->execQuery(); !q->eof(); q->next()) {
        TCtrl *parent = nullptr;
        if (m_root) {
            parent = NestedSetParent(m_root.get(), q->field(QStringLiteral("CTRL_LFT")).toInt());
            // A later row with no parent found means the nested-set numbers do not form one tree,
            // and loading stops with an error.
            if (!parent)
                RaiseErrFmt(QStringLiteral("Обнаружено нарушение структуры дерева для карточки \"%s\" (объект: \"%s\")."),
                            {Name(), objName()});
        }
        auto ctrl = std::make_unique<TCtrl>();
        ctrl->CopyDataFrom(*q);
        const Variant fldId = ctrl->FldId();
        if (!fldId.isEmpty()) {
            // Resolving FLD_ID needs the card's object, so a bound control on a card without an
            // object raises.
            if (!m_obj)
                RaiseErrFmt(QStringLiteral("Обнаружено нарушение структуры дерева для карточки \"%s\" (объект: \"%s\")."),
                            {Name(), objName()});
            ctrl->SetFld(m_obj->GetFldById(fldId.toInt()));
        }
        if (parent)
            parent->AddChild(std::move(ctrl));
        else
            m_root = std::move(ctrl);
    }
}

void TCrd::DeleteCtrl(TCtrl *ADelCtrl)
{
    // The root has no Parent, so it is never removed.
    if (!ADelCtrl || !ADelCtrl->Parent)
        return;
    // Only a control of this card's tree is removed.
    for (TCtrl *p = ADelCtrl->Parent; p; p = p->Parent)
        if (p == m_root.get()) {
            ADelCtrl->Parent->RemoveChild(ADelCtrl);
            return;
        }
}

namespace {
// Depth-first, a control before its children and the children in list order; the first match is
// returned.
TCtrl *findCtrl(TCtrl *at, const std::function<bool(const TCtrl *)> &match)
{
    if (!at)
        return nullptr;
    if (match(at))
        return at;
    for (TCtrl *c : at->Children())
        if (TCtrl *hit = findCtrl(c, match))
            return hit;
    return nullptr;
}
} // namespace

TCtrl *TCrd::FindByFld(const TFld *AFld) const
{
    // A null AFld matches the first control with no field bound, which can be the root.
    return findCtrl(m_root.get(), [AFld](const TCtrl *c) { return c->Fld() == AFld; });
}

TCtrl *TCrd::FindBySId(const QString &ASId) const
{
    return findCtrl(m_root.get(), [&ASId](const TCtrl *c) { return c->SId() == ASId; });
}
