/*
 * Builds the object card's controls over a TRecObj record. The OBJ_TMPL control reaches the
 * template list and the open record's object through callbacks, and hides its template button in
 * filter mode. OBJ_REF changes rerun ApplyRules, which also runs after loading and after defaults
 * and decides whether OBJ_HASTREE is editable. Modified also counts template list changes.
 */
#include "client/admin/PnCtrlObj.h"

#include "client/admin/WinCtrlObjTmpl.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/engine/RecObj.h"
#include "client/workspace/WinCtrl.h"

TRecObj *TPnCtrlObj::RecObj() const { return static_cast<TRecObj *>(FRec.get()); }

std::unique_ptr<TRec> TPnCtrlObj::CreateRec() { return std::make_unique<TRecObj>(); }

std::unique_ptr<TWinCtrl> TPnCtrlObj::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    if (ACtrl->Fld() && ACtrl->Fld()->Field() == QLatin1String("OBJ_TMPL")) {
        auto tmpl = TWinCtrl::Make<TWinCtrlObjTmpl>(AParent, ACtrl);
        FWinCtrlObjTmpl = tmpl.get();
        tmpl->SetShowTmplButton(!FltrMode);
        tmpl->List = [this]() -> TObjValueList & { return RecObj()->TmplFldList; };
        // Looks the object up on each call by matching the record id against ObjList; a new record
        // or no record gives null.
        tmpl->Obj = [this]() -> TObj * {
            if (!FRec || FRec->New)
                return nullptr;
            for (TObj *o : ObjList())
                if (o->Id() == FRec->RecId())
                    return o;
            return nullptr;
        };
        return tmpl;
    }
    std::unique_ptr<TWinCtrl> w = TPnCtrl::CreateWinCtrl(AParent, ACtrl);
    if (ACtrl->Fld() && ACtrl->Fld()->Field() == QLatin1String("OBJ_REF"))
        w->OnChange = [this](TWinCtrl *) {
            // Skipped while the record suppresses events.
            if (!FRec->NoEvents)
                ApplyRules();
        };
    return w;
}

void TPnCtrlObj::SetRecId(qint64 AId)
{
    TPnCtrl::SetRecId(AId);
    ApplyRules();
}

void TPnCtrlObj::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TPnCtrl::SetDefaultValues(ADep, AParentId);
    ApplyRules();
}

void TPnCtrlObj::ApplyRules()
{
    TWinCtrl *hasTree = GetWinCtrlByField(QStringLiteral("OBJ_HASTREE"));
    // Without the tree control or an object there is nothing to set.
    if (!hasTree || !FRec->Obj())
        return;
    const Variant ref = FRec->RecItemByField(QStringLiteral("OBJ_REF"))->Value();
    const bool isRef = !ref.isEmpty() && ref.toBool();
    // Only an existing record over the USR table counts; a new record never does.
    const bool users = !FRec->New && FRec->RecItemByField(QStringLiteral("OBJ_TABLE"))->AsString() == QLatin1String("USR");
    const TCtrl *c = hasTree->Ctrl();
    const bool base = FRec->New ? c->ROAdd() : c->ROEdt();
    // Editable only when the control's own flag allows it, the object is a reference, and it is
    // not the users' table.
    hasTree->SetReadOnly(base || !isRef || users);
}

// Template list edits count as changes alongside the base panel's own.
bool TPnCtrlObj::Modified() const { return TPnCtrl::Modified() || RecObj()->TmplFldList.Modified; }
