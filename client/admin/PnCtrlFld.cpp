/*
 * Builds the field card's controls over a TRecFld record and keeps their read-only state in step
 * with it. CreateWinCtrl puts in the formula editor and trigger controls, binds the formula editor
 * to the record's formula through callbacks, and hooks the type, link target, formula and not-null
 * controls to ApplyRules. ApplyRules also runs after a record is loaded and after defaults are
 * set. It derives each control's read-only flag from the control's own ROAdd or ROEdt flag and
 * from the current type, target and formula.
 */
#include "client/admin/PnCtrlFld.h"

#include "client/admin/WinCtrlFrml.h"
#include "client/admin/WinCtrlTri.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/RecFld.h"
#include "client/workspace/WinCtrlObjEditBtn.h"

TRecFld *TPnCtrlFld::RecFld() const { return static_cast<TRecFld *>(FRec.get()); }

std::unique_ptr<TRec> TPnCtrlFld::CreateRec() { return std::make_unique<TRecFld>(); }

std::unique_ptr<TWinCtrl> TPnCtrlFld::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    const QString field = ACtrl->Fld() ? ACtrl->Fld()->Field() : QString();
    std::unique_ptr<TWinCtrl> w;
    if (field == QLatin1String("FLD_FRML_V")) {
        auto frml = TWinCtrl::Make<TWinCtrlFrml>(AParent, ACtrl);
        FWinCtrlFrml = frml.get();
        // The formula control keeps no copy: these callbacks go through RecFld() on every call, so
        // they follow whichever record FRec holds at that moment.
        frml->Frml = [this]() -> const TFrml & { return RecFld()->Frml; };
        frml->SetFrml = [this](const TFrml &AFrml) { RecFld()->SetFrml(AFrml); };
        frml->ClearFrml = [this] { RecFld()->ClearFrml(); };
        // The object is looked up again on each call from the record's OBJ_ID value; an empty id
        // gives null.
        frml->Obj = [this]() -> TObj * {
            const Variant id = FRec->RecItemByField(QStringLiteral("OBJ_ID"))->Value();
            return id.isEmpty() ? nullptr : ObjList().GetObjById(id.toInt());
        };
        w = std::move(frml);
    } else if (field == QLatin1String("FLD_TRIDST") || field == QLatin1String("FLD_TRISRC") ||
               field == QLatin1String("FLD_TRISRC2")) {
        // The counts open the lists of the field's summary triggers.
        w = TWinCtrl::Make<TWinCtrlTri>(AParent, ACtrl);
    } else {
        w = TPnCtrl::CreateWinCtrl(AParent, ACtrl);
    }
    // The link's target and rule are virtual: their controls are told what they choose among.
    if (auto *edBt = dynamic_cast<TWinCtrlObjEditBtn *>(w.get())) {
        if (field == QLatin1String("OBJ_ID_V"))
            edBt->Obj = ObjList().GetObjByTable(QStringLiteral("OBJ"));
        else if (field == QLatin1String("FKRULE_ID_V"))
            edBt->Obj = ObjList().GetObjByTable(QStringLiteral("FKRULE"));
    }
    // Changing any of these four fields reruns ApplyRules, since each feeds a rule below (type,
    // link target, formula, three states).
    if (field == QLatin1String("FLDTYPE_ID") || field == QLatin1String("OBJ_ID_V") ||
        field == QLatin1String("FLD_FRML_V") || field == QLatin1String("FLD_NOTNULL"))
        w->OnChange = [this](TWinCtrl *) { ApplyRules(); };
    return w;
}

void TPnCtrlFld::SetRecId(qint64 AId)
{
    TPnCtrl::SetRecId(AId);
    ApplyRules();
}

void TPnCtrlFld::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TPnCtrl::SetDefaultValues(ADep, AParentId);
    ApplyRules();
}

void TPnCtrlFld::ApplyRules()
{
    // Nothing is set until there is a record with an object and a root control.
    if (!FRec || !FRec->Obj() || !FRootWinCtrl)
        return;
    const bool isNew = FRec->New;
    // Finds a field's value by scanning the record's items by field name; a field missing from the
    // record gives Null rather than failing.
    auto value = [this](const char *AField) {
        const QString f = QString::fromLatin1(AField);
        for (const auto &item : *FRec)
            if (item->Fld->Field() == f)
                return item->Value();
        return Variant::null();
    };
    // Empty counts as false, so an unset flag is treated as off.
    auto flag = [&](const char *AField) {
        const Variant v = value(AField);
        return !v.isEmpty() && v.toBool();
    };
    const Variant typeCode = value("FLDTYPE_ID");
    const TFldType type = typeCode.isEmpty() ? ftNone : DB().CodeToFldType(typeCode);
    TObj *target = RecFld()->TargetObj();
    const bool hasFrml = !RecFld()->Frml.IsEmpty();
    const bool numeric = type == ftInteg || type == ftNum182 || type == ftNum183 || type == ftNum184;

    auto rule = [&](const char *AField, bool AAllowed) {
        TWinCtrl *w = GetWinCtrlByField(QString::fromLatin1(AField));
        if (!w)
            return;
        const TCtrl *c = w->Ctrl();
        // The control's own flag for the current mode still wins, so a rule can only add
        // read-only. For example, FLD_LEN on an ftInteg field stays read-only even when ROEdt is
        // false.
        const bool base = isNew ? c->ROAdd() : c->ROEdt();
        w->SetReadOnly(base || !AAllowed);
    };
    rule("FLDTYPE_ID", isNew);
    rule("FLD_VIRT", isNew);
    rule("OBJ_ID_V", isNew && type == ftFK);
    rule("FKRULE_ID_V", isNew && type == ftFK);
    rule("FLD_LEN", type == ftStr);
    rule("FLD_FRML_V", type != ftNone && type != ftPK);
    // A new Boolean field may always set three states; an existing one only while FLD_NOTNULL is
    // off.
    rule("FLD_BOOL3", type == ftBool && (isNew || !flag("FLD_NOTNULL")));
    // The shipped card keeps the reminder flag read-only while a field is added; a new date field can be a
    // reminder at once (the save starts counting it).
    if (TWinCtrl *w = GetWinCtrlByField(QStringLiteral("FLD_NOTICE")))
        w->SetReadOnly((!isNew && w->Ctrl()->ROEdt()) || !(type == ftDate || type == ftDateTime));
    rule("FLD_ACC", target && target->Table() == QLatin1String("USR"));
    rule("FLD_COPYCHLD", target != nullptr);
    // Without a formula, both recompute flags are switched off before they are locked below, so a
    // true value is not left where it can no longer be cleared.
    if (!hasFrml)
        for (const char *f : {"FLD_UPDFRML", "FLD_UPDFRMLDBL"})
            if (TWinCtrl *w = GetWinCtrlByField(QString::fromLatin1(f)); w && flag(f))
                w->SetValue(false);
    rule("FLD_UPDFRML", hasFrml);
    rule("FLD_UPDFRMLDBL", hasFrml);
    // The counts are never typed: their button (the trigger list) is there for a stored field of a type triggers
    // can use, whatever the control's read-only flags say.
    auto tri = [&](const char *AField, bool AAllowed) {
        // Read-only for every new record whatever the type, and ROAdd or ROEdt are not consulted.
        if (TWinCtrl *w = GetWinCtrlByField(QString::fromLatin1(AField)))
            w->SetReadOnly(isNew || !AAllowed);
    };
    tri("FLD_TRIDST", numeric);
    tri("FLD_TRISRC", numeric || type == ftBool);
    tri("FLD_TRISRC2", numeric || type == ftBool);
}
