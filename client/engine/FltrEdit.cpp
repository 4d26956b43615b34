/*
 * Turns filter-editor gestures into edits on a TFltr condition tree, and derives what the editor
 * shows for a node. FltrDropField and FltrDeleteNode change the tree's shape through
 * TFltr::AddChild, TFltr::Clear and each node's FltrItList, keeping every Parent pointer in step.
 * FltrItChoices and FltrItText only read a node. Type, function and value names come from the DB()
 * singleton.
 */
#include "client/engine/FltrEdit.h"

#include "client/catalog/Fld.h"
#include "client/catalog/FldList.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"

#include <memory>

namespace {

// And and Or are the node types treated as groups; every other type is a condition.
bool IsGroup(const TFltrIt &AIt)
{
    return AIt.Type_() == fitAnd || AIt.Type_() == fitOr;
}

bool LinksToUsers(const TFld *AFld)
{
    // FKObj is checked before its table is read, so a link with no resolved object counts as not
    // linking to the users.
    return AFld->FldType() == ftFK && AFld->FKObj() && AFld->FKObj()->Table() == QLatin1String("USR");
}

} // namespace

TFltrIt *FltrDropField(TFltr &AFltr, TFltrIt *ATarget, TFld *AFld, const TFldListBase &APath, const QDateTime &ANow,
                       TFltrIt **ANewParent)
{
    // These defaults stay for the types that the switch leaves alone: Equal, a null value and no
    // function.
    TFltrItType type = fitEqual;
    Variant value = Variant::null();
    TFltrItFn fn = fifNone;
    switch (AFld->FldType()) {
    case ftStr: type = fitContaining; break;
    case ftFK:
        if (LinksToUsers(AFld))
            fn = fifCurU;
        break;
    case ftPK: case ftInteg: case ftNum182: case ftNum183: case ftNum184: break;
    case ftBool: value = false; break;
    case ftDate:
        value = Variant::fromDateTime(DateSerial::fromDate(ANow.date()));
        fn = fifCurD;
        break;
    case ftDateTime:
        // The time is cut to whole minutes: for example, ANow at 14:37:52 gives 14:37:00 on the
        // same day.
        value = Variant::fromDateTime(
            DateSerial::fromDateTime(ANow.date(), QTime(ANow.time().hour(), ANow.time().minute())));
        fn = fifCurDT;
        break;
    default:
        RaiseErrFmt(QStringLiteral("Поле \"%s\" нельзя использовать в фильтре."), {AFld->Name()});
    }
    TFltrIt *parent = nullptr;
    if (TFltrIt *root = AFltr.Root()) {
        parent = ATarget ? ATarget : root;
        if (!IsGroup(*parent)) {
            // The condition becomes a group holding a copy of itself.
            TFltrIt *copy = AFltr.AddChild(parent);
            copy->Assign(*parent);
            // The group type alternates with its parent's type. For example, dropping onto
            // condition A inside an And group turns A into an Or group holding A's copy and the
            // new condition.
            parent->SetType_(parent == root || parent->Parent->Type_() == fitOr ? fitAnd : fitOr);
            // Every condition attribute is reset, so the new group keeps none of the copied field,
            // value, function, lag, negation or path.
            parent->SetTypeOfValue(fitvNone);
            parent->SetValue(Variant::null());
            parent->SetFn(fifNone);
            parent->SetFldValue(nullptr);
            parent->RefValue.clear();
            parent->SetLag(Variant::null());
            parent->SetNo(false);
            parent->SetFld(nullptr);
            parent->Path.Clear();
            parent->SetHasPath(false);
        }
    }
    if (ANewParent)
        *ANewParent = parent;
    return AFltr.AddChild(parent, Variant::null(), AFld, &APath, false, type, fitvConst, value, fn, nullptr,
                          Variant::null());
}

TFltrIt *FltrDeleteNode(TFltr &AFltr, TFltrIt *ANode)
{
    // Nothing is left to repaint once the whole filter is cleared.
    if (ANode == AFltr.Root()) {
        AFltr.Clear();
        return nullptr;
    }
    TFltrIt *parent = ANode->Parent;
    // Take gives up ownership and reset frees the node; the node's own list deletes its subtree.
    parent->FltrItList.Take(ANode).reset();
    // A group left with no children also stays as it is: only a count of exactly one collapses it.
    // For example, deleting B from Or(A, B) leaves one child, so A replaces the group.
    if (parent->FltrItList.Count() != 1)
        return parent;
    // The group takes its only child's place.
    TFltrIt *child = parent->FltrItList[0];
    // Assign copies content but not children, so the child's children are moved over one at a
    // time.
    parent->Assign(*child);
    while (!child->FltrItList.IsEmpty()) {
        // Always taking index 0 keeps the grandchildren in their order, and resetting Parent keeps
        // the back links right.
        std::unique_ptr<TFltrIt> grandchild = child->FltrItList.Take(child->FltrItList[0]);
        grandchild->Parent = parent;
        parent->FltrItList.Add(std::move(grandchild));
    }
    // The child goes last, once empty, so freeing it frees none of the moved nodes.
    parent->FltrItList.Take(child).reset();
    return parent;
}

TFltrItChoices FltrItChoices(const TFltrIt &ANode)
{
    TFltrItChoices c;
    if (IsGroup(ANode)) {
        c.Types = {fitAnd, fitOr};
        return c;
    }
    const TFld *fld = ANode.Fld();
    // compare is shared by several field types; starts holds the period-start functions offered
    // for dates.
    const QList<TFltrItType> compare{fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual};
    const QList<TFltrItFn> starts{fifBegW, fifBegTd, fifBegM, fifBegQ, fifBegHy, fifBegY};
    // A condition without a field maps to ftNone and gets three empty lists.
    switch (fld ? fld->FldType() : ftNone) {
    case ftNone: break;
    case ftPK:
        c.Types = compare;
        c.Kinds = {fitvConst};
        break;
    case ftStr:
        c.Types = {fitEmpty, fitEqual, fitContaining, fitGreater, fitGreaterEqual, fitLess, fitLessEqual};
        c.Kinds = {fitvConst};
        break;
    case ftFK:
        c.Types = {fitEmpty, fitEqual};
        c.Kinds = {fitvConst};
        if (LinksToUsers(fld)) {
            c.Kinds << fitvFunc;
            c.Fns = {fifCurU};
        }
        break;
    case ftBool:
        c.Types = {fitEmpty, fitEqual};
        c.Kinds = {fitvConst};
        break;
    case ftInteg: case ftNum182: case ftNum183: case ftNum184:
        c.Types = QList<TFltrItType>{fitEmpty} + compare;
        c.Kinds = {fitvConst};
        break;
    case ftDate:
        c.Types = QList<TFltrItType>{fitEmpty} + compare;
        c.Kinds = {fitvConst, fitvFunc};
        c.Fns = QList<TFltrItFn>{fifCurD} + starts;
        break;
    case ftDateTime:
        c.Types = QList<TFltrItType>{fitEmpty} + compare;
        c.Kinds = {fitvConst, fitvFunc};
        // Date-time conditions also offer BegD, giving CurDT, BegD, BegW, BegTd, BegM, BegQ,
        // BegHy, BegY in that order.
        c.Fns = QList<TFltrItFn>{fifCurDT, fifBegD} + starts;
        break;
    default:
        // fld is non-null here, because a missing field took the ftNone case.
        RaiseErrFmt(QStringLiteral("TPnPar.SetFltrIt: Неизвестный тип поля \"%s\""),
                    {DB().FldTypeToName(fld->FldType())});
    }
    return c;
}

QString FltrItText(const TFltrIt &ANode)
{
    TDB &db = DB();
    const TFltrItType type = ANode.Type_();
    if (IsGroup(ANode))
        return db.FltrItTypeToName(type);
    const QString fld = ANode.PathFld();
    // The short name depends on negation and is lowercased for the tree.
    const QString op = db.FltrItTypeToShortName(ANode.No(), type).toLower();
    if (type == fitEmpty)
        return Format(QStringLiteral("%s %s"), {fld, op});
    if (ANode.TypeOfValue() == fitvFunc) {
        QString lag;
        if (!ANode.Lag().isEmpty()) {
            const qint64 n = ANode.Lag().toInt();
            // The sign is written apart from the magnitude: a lag of -3 gives " - 3", a lag of 0
            // gives " + 0", and an empty lag adds nothing.
            lag = n >= 0 ? QStringLiteral(" + %1").arg(n) : QStringLiteral(" - %1").arg(-n);
        }
        return Format(QStringLiteral("%s %s %s%s"), {fld, op, db.FltrItFnToName(ANode.Fn()), lag});
    }
    const TFldType fldType = ANode.Fld() ? ANode.Fld()->FldType() : ftNone;
    if (fldType == ftStr)
        return Format(QStringLiteral("%s %s '%s'"), {fld, op, db.VarToStrByFldType(ANode.Value(), fldType, true)});
    // Links show the kept display text, not the stored key.
    if (fldType == ftFK)
        return Format(QStringLiteral("%s %s '%s'"), {fld, op, ANode.RefValue});
    return Format(QStringLiteral("%s %s %s"), {fld, op, db.VarToStrByFldType(ANode.Value(), fldType, true)});
}
