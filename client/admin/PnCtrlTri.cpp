/*
 * Builds the trigger card's controls and keeps pointers to the type, link, three field selectors,
 * position and recalc controls; changes of type and link go to TypeChanged and DepChanged, which
 * end in ApplyRules. SetRecId and SetDefaultValues raise SettingRecId around the base load, so
 * those handlers ignore events fired while values are filled in. A loaded trigger is then made
 * read-only, while a new one gets its defaults and the rules. ApplyRules acts only on a new
 * record: it decides which selectors are editable, clears the ones that no longer apply and sets
 * which object each field selector lists. Spec gathers the record into a TTriSpec, which CheckMand
 * hands to TriMissing.
 */
#include "client/admin/PnCtrlTri.h"

#include "client/admin/WinCtrlDepSD.h"
#include "client/admin/WinCtrlFldSD.h"
#include "client/admin/WinCtrlTriTypeSD.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/WinCtrl.h"

std::unique_ptr<TWinCtrl> TPnCtrlTri::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    // A control without a field gets an empty name here and so falls through to the base control.
    const QString field = ACtrl->Fld() ? ACtrl->Fld()->Field() : QString();
    std::unique_ptr<TWinCtrl> w;
    if (field == QLatin1String("TRITYPE_ID")) {
        auto t = TWinCtrl::Make<TWinCtrlTriTypeSD>(AParent, ACtrl);
        t->FldTri = FldTri;
        t->Fld = Fld;
        wcTriType = t.get();
        w = std::move(t);
        w->OnChange = [this](TWinCtrl *) { TypeChanged(); };
    } else if (field == QLatin1String("DEP_ID")) {
        auto d = TWinCtrl::Make<TWinCtrlDepSD>(AParent, ACtrl);
        d->FldTri = FldTri;
        // The link selector is given the object of the card's field, or Null when the card has no
        // field.
        d->ObjId = Fld ? Variant(Fld->ObjId()) : Variant::null();
        wcDep = d.get();
        w = std::move(d);
        w->OnChange = [this](TWinCtrl *) { DepChanged(); };
    } else if (field == QLatin1String("DFLD_ID") || field == QLatin1String("SFLD_ID") ||
               field == QLatin1String("S2FLD_ID")) {
        auto f = TWinCtrl::Make<TWinCtrlFldSD>(AParent, ACtrl, field == QLatin1String("DFLD_ID"));
        (field == QLatin1String("DFLD_ID") ? wcDFld : field == QLatin1String("SFLD_ID") ? wcSFld : wcS2Fld) = f.get();
        w = std::move(f);
    } else {
        w = TPnCtrl::CreateWinCtrl(AParent, ACtrl);
        if (field == QLatin1String("TRI_POS"))
            wcPos = w.get();
        // Recalc is matched by the control's SId rather than by field, so it is found even when it
        // has no field.
        if (ACtrl->SId() == QLatin1String("Recalc"))
            wcRecalc = w.get();
    }
    return w;
}

void TPnCtrlTri::SetRecId(qint64 AId)
{
    SettingRecId = true;
    try {
        // The flag is reset on the exception path as well, so a failed load does not leave
        // TypeChanged and DepChanged muted.
        TPnCtrl::SetRecId(AId);
    } catch (...) {
        SettingRecId = false;
        throw;
    }
    SettingRecId = false;
    const Variant dep = FRec->RecItemByField(QStringLiteral("DEP_ID"))->Value();
    // DepChanged was muted during the load, so Dep is read back from DEP_ID here; an empty value
    // gives nullptr.
    Dep = dep.isEmpty() ? nullptr : ObjList().GetDepById(dep.toInt());
    // A stored trigger is not changed: everything is shown read-only.
    for (TWinCtrl *w : {static_cast<TWinCtrl *>(wcTriType), static_cast<TWinCtrl *>(wcDep),
                        static_cast<TWinCtrl *>(wcDFld), static_cast<TWinCtrl *>(wcSFld),
                        static_cast<TWinCtrl *>(wcS2Fld), wcPos, wcRecalc})
        if (w)
            w->SetReadOnly(true);
}

void TPnCtrlTri::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    SettingRecId = true;
    try {
        TPnCtrl::SetDefaultValues(ADep, AParentId);
    } catch (...) {
        SettingRecId = false;
        throw;
    }
    SettingRecId = false;
    // Recalc starts checked, and its modified mark is cleared right after.
    if (wcRecalc) {
        wcRecalc->SetValueNoOnChange(true);
        wcRecalc->SetModified(false);
    }
    TRecItem *ver = FRec->RecItemByField(QStringLiteral("TRI_VER"));
    ver->InitValue(1, true);
    // Dep is reset rather than taken from ADep: a new trigger starts without a chosen link.
    Dep = nullptr;
    ApplyRules();
}

bool TPnCtrlTri::TriType(TTriType &AType) const
{
    const Variant code = FRec->RecItemByField(QStringLiteral("TRITYPE_ID"))->Value();
    // With no type chosen, AType is left untouched, which is why callers preset it to ttAddSum.
    if (code.isEmpty())
        return false;
    AType = DB().CodeToTriType(code.toInt());
    return true;
}

TWinCtrl *TPnCtrlTri::Selector(const QString &AField) const { return GetWinCtrlByField(AField); }

void TPnCtrlTri::Clear(TWinCtrl *AWinCtrl)
{
    // Null is written only when the control holds a value.
    if (AWinCtrl && !AWinCtrl->Value().isEmpty())
        AWinCtrl->SetValue(Variant::null());
}

void TPnCtrlTri::TypeChanged()
{
    if (SettingRecId)
        return;
    TTriType type = ttAddSum;
    const bool has = TriType(type);
    // When a chosen type has no link but a link was set, the link is cleared and DepChanged is
    // rerun, so Dep and the dependent field selectors are reset before the rules run.
    if (has && !TriHasLink(type) && Dep) {
        Clear(wcDep);
        DepChanged();
    }
    ApplyRules();
}

void TPnCtrlTri::DepChanged()
{
    if (SettingRecId)
        return;
    const Variant dep = FRec->RecItemByField(QStringLiteral("DEP_ID"))->Value();
    Dep = dep.isEmpty() ? nullptr : ObjList().GetDepById(dep.toInt());
    // In the destination role the sources list the link's child object and are cleared. In the
    // source roles the destination lists the link's parent object and is cleared instead.
    if (FldTri == TTriRole::Dst) {
        Clear(wcSFld);
        Clear(wcS2Fld);
    } else {
        Clear(wcDFld);
    }
    ApplyRules();
}

void TPnCtrlTri::ApplyRules()
{
    // A loaded trigger keeps the read-only state that SetRecId gave it.
    if (!FRec || !FRec->New)
        return;
    TTriType type = ttAddSum;
    const bool has = TriType(type);
    auto editable = [](TWinCtrl *w, bool AOn) {
        if (w)
            w->SetReadOnly(!AOn);
    };
    const bool link = has && TriHasLink(type);
    editable(wcDep, link);
    if (!link)
        Clear(wcDep);
    // In the destination role the two sources are editable only for a chosen type that is not a
    // count; the destination is the card's own field and stays read-only.
    if (FldTri == TTriRole::Dst) {
        const bool sources = has && !TriIsCnt(type);
        for (TWinCtrl *w : {static_cast<TWinCtrl *>(wcSFld), static_cast<TWinCtrl *>(wcS2Fld)}) {
            editable(w, sources);
            if (!sources)
                Clear(w);
        }
        editable(wcDFld, false);
    } else {
        // For example, in the Src role the destination and S2FLD_ID open once a type is chosen,
        // while SFLD_ID, the card's own field, stays read-only.
        TWinCtrl *other = FldTri == TTriRole::Src ? static_cast<TWinCtrl *>(wcS2Fld) : static_cast<TWinCtrl *>(wcSFld);
        TWinCtrl *own = FldTri == TTriRole::Src ? static_cast<TWinCtrl *>(wcSFld) : static_cast<TWinCtrl *>(wcS2Fld);
        for (TWinCtrl *w : {static_cast<TWinCtrl *>(wcDFld), other}) {
            editable(w, has);
            if (!has)
                Clear(w);
        }
        editable(own, false);
    }
    // Which object each field selector lists.
    const Variant own = Fld ? Variant(Fld->ObjId()) : Variant::null();
    // Without a link, both parent and child fall back to the card field's object. With a link, a
    // destination in a source role lists the parent object's fields, and the sources list the
    // child object's fields.
    const Variant parent = Dep ? Variant(Dep->ParentObj()->Id()) : own;
    const Variant child = Dep ? Variant(Dep->ChildFld()->Obj()->Id()) : own;
    if (wcDFld)
        wcDFld->ObjId = FldTri == TTriRole::Dst ? own : parent;
    if (wcSFld)
        wcSFld->ObjId = child;
    if (wcS2Fld)
        wcS2Fld->ObjId = child;
    const bool pos = has && TriHasPos(type, Dep);
    editable(wcPos, pos);
    // The order is reset to 0 when it does not apply, unless it is already 0.
    if (!pos && wcPos && wcPos->Value() != Variant(qint64(0)))
        wcPos->SetValue(0);
}

void TPnCtrlTri::CheckMand()
{
    TPnCtrl::CheckMand();
    // TriMissing names a field; Selector finds its control, and CheckEmpty reports it there.
    const QString missing = TriMissing(FldTri, Spec());
    if (!missing.isEmpty())
        if (TWinCtrl *w = Selector(missing))
            w->CheckEmpty();
}

TTriSpec TPnCtrlTri::Spec() const
{
    TTriSpec t;
    // The result is ignored: without a type, t.TriType keeps the TTriSpec default.
    TriType(t.TriType);
    auto fld = [this](const char *AField) -> TFld * {
        const Variant v = FRec->RecItemByField(QString::fromLatin1(AField))->Value();
        return v.isEmpty() ? nullptr : ObjList().GetFldById(v.toInt());
    };
    t.Dep = Dep;
    t.DFld = fld("DFLD_ID");
    t.SFld = fld("SFLD_ID");
    t.S2Fld = fld("S2FLD_ID");
    // The card's own field in its role.
    (FldTri == TTriRole::Dst ? t.DFld : FldTri == TTriRole::Src ? t.SFld : t.S2Fld) = Fld;
    const Variant pos = FRec->RecItemByField(QStringLiteral("TRI_POS"))->Value();
    t.Pos = pos.isEmpty() ? 0 : int(pos.toInt());
    // Recalc is false when the control is missing or empty.
    t.Recalc = wcRecalc && !wcRecalc->Value().isEmpty() && wcRecalc->Value().toBool();
    return t;
}
