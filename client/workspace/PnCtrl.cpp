/*
 * Builds and drives the controls of a card. Init creates the record once, drops any earlier
 * control tree and builds one TWinCtrl per card control through CreateControls, binding each
 * control of a field to the record's item for that field. The other methods walk the tree
 * depth-first, parents before children, to apply read-only rules, check mandatory fields, commit
 * typed text, clear values or find a control. FitLabels shifts controls right where captions
 * overlap them, and Post and PostBy turn record-item errors into errors placed on the matching
 * control.
 */
#include "client/workspace/PnCtrl.h"

#include "client/catalog/Crd.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/engine/Rec.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinCtrlEdBtLinks.h"
#include "client/workspace/WinCtrlObjComboBox.h"
#include "client/workspace/WinCtrlObjEditBtn.h"
#include "foundation/ExceptionPos.h"

#include <QLabel>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Depth-first from ARoot (the root included); the first control for which APred holds.
TWinCtrl *findWinCtrl(TWinCtrl *ARoot, const std::function<bool(TWinCtrl *)> &APred)
{
    if (!ARoot)
        return nullptr;
    if (APred(ARoot))
        return ARoot;
    for (int i = 0; i < ARoot->Count(); ++i)
        if (TWinCtrl *w = findWinCtrl(ARoot->Items(i), APred))
            return w;
    return nullptr;
}

// Visits ARoot before its children, in item order; a null root visits nothing.
void forEachWinCtrl(TWinCtrl *ARoot, const std::function<void(TWinCtrl *)> &AFn)
{
    if (!ARoot)
        return;
    AFn(ARoot);
    for (int i = 0; i < ARoot->Count(); ++i)
        forEachWinCtrl(ARoot->Items(i), AFn);
}

} // namespace

TPnCtrl::TPnCtrl(QWidget *AParent) : TSPanel(AParent) {}

TPnCtrl::~TPnCtrl()
{
    // The controls go before the record their items belong to and before the panel's child widgets.
    FRootWinCtrl.reset();
}

std::unique_ptr<TRec> TPnCtrl::CreateRec() { return std::make_unique<TRec>(); }

// Control types with a class of their own; every other type gets the plain TWinCtrl.
std::unique_ptr<TWinCtrl> TPnCtrl::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    switch (ACtrl->CtrlType()) {
    case ctStrSkype: return TWinCtrl::Make<TWinCtrlEdBtSkype>(AParent, ACtrl);
    case ctStrFile: return TWinCtrl::Make<TWinCtrlEdBtFile>(AParent, ACtrl);
    case ctStrSite: return TWinCtrl::Make<TWinCtrlEdBtSite>(AParent, ACtrl);
    case ctStrEmail: return TWinCtrl::Make<TWinCtrlEdBtEmail>(AParent, ACtrl);
    case ctStrPhone: return TWinCtrl::Make<TWinCtrlEdBtPhone>(AParent, ACtrl);
    case ctObjEditBtn: return TWinCtrl::Make<TWinCtrlObjEditBtn>(AParent, ACtrl);
    case ctObjComboBox: return TWinCtrl::Make<TWinCtrlObjComboBox>(AParent, ACtrl);
    default: return TWinCtrl::Make<TWinCtrl>(AParent, ACtrl);
    }
}

void TPnCtrl::Init(TCrd *ACrd)
{
    // The record is made only on the first Init; a later Init reuses it with the new card's
    // object.
    if (!FRec)
        FRec = CreateRec();
    // The old tree is freed before FCrd changes and before a new tree is built.
    FRootWinCtrl.reset();
    FCrd = ACrd;
    if (ACrd->Obj())
        FRec->SetObj(ACrd->Obj());
    // A card without a root control leaves the panel with no controls, the record still being set
    // up.
    if (!ACrd->RootCtrl())
        return;
    FRootWinCtrl = CreateWinCtrl(this, ACrd->RootCtrl());
    // The root is built alone; its children go through CreateControls, which binds fields and
    // recurses.
    for (TCtrl *c : ACrd->RootCtrl()->Children())
        CreateControls(FRootWinCtrl.get(), c);
}

namespace {

// The controls and captions of one container (the card, a tab).
struct TLabelRoom
{
    std::vector<std::pair<QLabel *, QWidget *>> Pairs;
    std::vector<QWidget *> Widgets;
};

void collectLabels(TWinCtrl *AWinCtrl, std::map<QWidget *, TLabelRoom> &ARooms)
{
    for (int i = 0; i < AWinCtrl->Count(); ++i) {
        TWinCtrl *w = AWinCtrl->Items(i);
        QWidget *c = w->WinControl();
        QLabel *l = w->LabelControl();
        const TCtrlType t = w->CtrlType();
        // Tab widgets are not moved themselves; their contents are moved inside them.
        if (c && t != ctTab && c->parentWidget())
            ARooms[c->parentWidget()].Widgets.push_back(c);
        if (l && l->parentWidget()) {
            ARooms[l->parentWidget()].Widgets.push_back(l);
            // A caption and a control pair up only in the same container; label controls are never
            // targets.
            if (c && t != ctLabel && c->parentWidget() == l->parentWidget())
                ARooms[l->parentWidget()].Pairs.emplace_back(l, c);
        }
        collectLabels(w, ARooms);
    }
}

} // namespace

int TPnCtrl::FitLabels()
{
    if (!FRootWinCtrl)
        return 0;
    constexpr int Gap = 6;
    std::map<QWidget *, TLabelRoom> rooms;
    collectLabels(FRootWinCtrl.get(), rooms);
    int widen = 0;
    for (auto &[container, room] : rooms) {
        // Per column (the controls' left edge): how far its controls must move.
        std::map<int, int> shift;
        for (const auto &[label, control] : room.Pairs) {
            const QRect lr = label->geometry(), cr = control->geometry();
            // Same row means the two rectangles overlap vertically; only captions left of their
            // control count.
            const bool sameRow = lr.top() < cr.bottom() && lr.bottom() > cr.top();
            if (!sameRow || lr.left() >= cr.left())
                continue;
            // Caption at x 8 wanting 100 pixels, Gap 6, control at x 104: need = 8 + 100 + 6 − 104
            // = 10, rounded up to 16.
            const int need = lr.left() + label->sizeHint().width() + Gap - cr.left();
            // Cards are laid out in 8-pixel steps.
            if (need > 0)
                shift[cr.left()] = std::max(shift[cr.left()], (need + 7) / 8 * 8);
        }
        if (shift.empty())
            continue;
        // The total is how far this container's contents grow to the right.
        int total = 0;
        for (const auto &s : shift)
            total += s.second;
        for (QWidget *w : room.Widgets) {
            int by = 0;
            // A widget moves by the sum of the shifts of every column at or left of it: with 16 at
            // x 104 and 8 at x 300, a widget at x 320 moves 24, one at x 200 moves 16, one at x 50
            // stays.
            for (const auto &[left, s] : shift)
                if (w->x() >= left)
                    by += s;
            if (by)
                w->move(w->x() + by, w->y());
        }
        // A tab's page control widens with its controls.
        if (container != FRootWinCtrl->WinControl() && container != this)
            for (QWidget *p = container->parentWidget(); p && p != this && p != FRootWinCtrl->WinControl();
                 p = p->parentWidget())
                if (p->parentWidget() == FRootWinCtrl->WinControl() || p->parentWidget() == this) {
                    // The climb stops at the ancestor lying directly inside the card, the page
                    // control holding this tab, which alone is widened.
                    p->resize(p->width() + total, p->height());
                    break;
                }
        // Each container is widened on its own, so the card needs the largest total, not the sum.
        widen = std::max(widen, total);
    }
    return widen;
}

TWinCtrl *TPnCtrl::CreateControls(TWinCtrl *AParentWinCtrl, TCtrl *ACtrl)
{
    // The new widget's parent is the parent control's widget, so children of page controls and
    // tabs land inside them.
    TWinCtrl *w = AParentWinCtrl->Add(CreateWinCtrl(AParentWinCtrl->WinControl(), ACtrl));
    if (TFld *fld = ACtrl->Fld())
        if (TRecItem *item = FRec->Obj() ? FRec->RecItemByFld(fld) : nullptr) {
            item->ForCrd = true;
            // The item calls back into this control when its value changes, so the control follows
            // the record.
            item->OnChangeForWinCtrl = [w](TRecItem *i) { w->RecItemChange(i); };
            w->SetRecItem(item);
            w->Rec = FRec.get();
        }
    // Children of other control types are not built here.
    if (ACtrl->CtrlType() == ctPageCon || ACtrl->CtrlType() == ctTab)
        for (TCtrl *c : ACtrl->Children())
            CreateControls(w, c);
    return w;
}

void TPnCtrl::DeleteWinCtrl(TWinCtrl *AWinCtrl)
{
    // The root has no parent and is left alone.
    if (TWinCtrl *parent = AWinCtrl->ParentWinCtrl())
        parent->Remove(AWinCtrl);
}

// 0 before Init.
qint64 TPnCtrl::RecId() const { return FRec ? FRec->RecId() : 0; }

void TPnCtrl::SetRecId(qint64 AId)
{
    // Needs the record, so Init must have run.
    FRec->SetRecId(AId);
    ApplyReadOnly();
}

void TPnCtrl::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    FRec->SetDefaultValues(ADep, AParentId);
    ApplyReadOnly();
}

void TPnCtrl::ApplyReadOnly()
{
    const bool isNew = FRec->New;
    // A new record, or one without an object, is editable as far as rights go; otherwise the edit
    // right decides.
    const bool canEdit = isNew || !FRec->Obj() || FRec->CanAcc(aEdit);
    forEachWinCtrl(FRootWinCtrl.get(), [&](TWinCtrl *w) {
        // The root control stands for the whole card and keeps its state.
        if (w == FRootWinCtrl.get())
            return;
        const TFld *fld = w->Fld();
        // Primary keys and links to tree objects stay read-only in every state.
        const bool locked = fld && (fld->FldType() == ftPK || (fld->FKObj() && fld->FKObj()->Tree()));
        const TCtrl *c = w->Ctrl();
        // New records follow ROAdd; existing ones follow ROEdt and the edit right.
        w->SetReadOnly(isNew ? locked || c->ROAdd() : locked || c->ROEdt() || !canEdit);
    });
}

void TPnCtrl::CheckMand()
{
    forEachWinCtrl(FRootWinCtrl.get(), [](TWinCtrl *w) {
        // The first empty mandatory control in depth-first order raises, which ends the walk.
        if (w->Ctrl()->Mand())
            w->CheckEmpty();
    });
}

void TPnCtrl::CommitTyped()
{
    // A box whose text is no value raises and ends the walk; boxes after it are not committed.
    forEachWinCtrl(FRootWinCtrl.get(), [](TWinCtrl *w) { w->CommitText(); });
}

void TPnCtrl::Post()
{
    PostBy([this] { FRec->Post(); });
}

void TPnCtrl::PostBy(const std::function<void()> &AWrite)
{
    try {
        AWrite();
    } catch (const ERecItemException &e) {
        // Errors without an item, or whose field has no control on this card, pass on unchanged.
        TWinCtrl *w = e.RecItem ? GetWinCtrlByFld(e.RecItem->Fld) : nullptr;
        if (!w)
            throw;
        w->ShowWC();
        // The message and inner error are kept; the new error carries the widget to focus.
        throw ExceptionPos(e.message(), w->WinControl(), e.inner());
    }
}

bool TPnCtrl::Modified() const
{
    // The card is modified when any control in it is.
    return findWinCtrl(FRootWinCtrl.get(), [](TWinCtrl *w) { return w->Modified(); }) != nullptr;
}

void TPnCtrl::DisableNotFltrFields()
{
    forEachWinCtrl(FRootWinCtrl.get(), [](TWinCtrl *w) {
        if (w->Fld() && w->Fld()->Virt())
            w->SetReadOnly(true);
    });
}

void TPnCtrl::ClearValues()
{
    forEachWinCtrl(FRootWinCtrl.get(), [](TWinCtrl *w) {
        // Virtual fields keep their values.
        if (w->Fld() && !w->Fld()->Virt())
            w->SetValue(Variant::null());
    });
}

void TPnCtrl::RefreshArgFlieds() { FRec->RefreshArgFlieds(); }

void TPnCtrl::SetAllowGrayed(bool AValue)
{
    forEachWinCtrl(FRootWinCtrl.get(), [AValue](TWinCtrl *w) {
        if (w->CtrlType() == ctCheckBx)
            w->SetAllowGrayed(AValue);
    });
}

// Needs the record, so Init must have run.
bool TPnCtrl::NoEvents() const { return FRec->NoEvents; }
void TPnCtrl::SetNoEvents(bool AValue) { FRec->NoEvents = AValue; }

TWinCtrl *TPnCtrl::GetWinCtrlByCtrl(const TCtrl *ACtrl) const
{
    return findWinCtrl(FRootWinCtrl.get(), [ACtrl](TWinCtrl *w) { return w->Ctrl() == ACtrl; });
}

TWinCtrl *TPnCtrl::GetWinCtrlByFld(const TFld *AFld) const
{
    // The Fld check keeps controls without a field from matching a null AFld.
    return findWinCtrl(FRootWinCtrl.get(), [AFld](TWinCtrl *w) { return w->Fld() && w->Fld() == AFld; });
}

TWinCtrl *TPnCtrl::GetWinCtrlByField(const QString &AField) const
{
    return findWinCtrl(FRootWinCtrl.get(), [&AField](TWinCtrl *w) { return w->Fld() && w->Fld()->Field() == AField; });
}

TWinCtrl *TPnCtrl::GetWinCtrlByCtrlSId(const QString &ASId) const
{
    return findWinCtrl(FRootWinCtrl.get(), [&ASId](TWinCtrl *w) { return w->Ctrl()->SId() == ASId; });
}
