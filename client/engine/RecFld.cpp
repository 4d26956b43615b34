/*
 * Keeps a field record's formula, link target and delete rule in its virtual items, and applies
 * the field card's rules when an item changes. SetRecId copies the formula and link from the
 * in-memory field with InitValue, so they start unmodified. SetFrml and ClearFrml both go through
 * FrmlChanged, which marks FrmlModified and writes the formula's text into FLD_FRML_V.
 * RecItemChanged keeps FLD_HASFRML in step with that item. AssignNewId completes a new field's
 * column name once its key is known.
 */
#include "client/engine/RecFld.h"

#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

namespace {

// The item of a column the catalog entry may lack in an older layout: null then.
TRecItem *findItem(const TRec &ARec, const QString &AField)
{
    // A linear scan over the record's items by exact column name; the first match wins.
    for (const auto &item : ARec)
        if (item->Fld->Field() == AField)
            return item.get();
    return nullptr;
}

void setIfPresent(const TRec &ARec, const char *AField, const Variant &AValue)
{
    // A column the layout lacks is skipped silently, so the card's rules work on either layout.
    if (TRecItem *item = findItem(ARec, QString::fromLatin1(AField)))
        item->SetValue(AValue);
}

} // namespace

void TRecFld::SetFrml(const TFrml &AFrml)
{
    Frml.Assign(AFrml);
    FrmlChanged();
}

void TRecFld::ClearFrml()
{
    Frml.Clear();
    FrmlChanged();
}

void TRecFld::FrmlChanged()
{
    // The flag is set before FLD_FRML_V is written, so it is already true when that change is
    // handled.
    FrmlModified = true;
    // An empty formula shows as null, not as an empty string.
    RecItemByField(QStringLiteral("FLD_FRML_V"))->SetValue(Frml.IsEmpty() ? Variant::null() : Variant(Frml.Text()));
}

TObj *TRecFld::TargetObj() const
{
    const Variant id = RecItemByField(QStringLiteral("OBJ_ID_V"))->Value();
    return id.isEmpty() ? nullptr : ObjList().GetObjById(id.toInt());
}

void TRecFld::SetRecId(qint64 AId)
{
    TRec::SetRecId(AId);
    TFld *fld = ObjList().GetFldById(AId);
    // Frml is filled from the field's formula. FrmlModified is reset because the copy matches the
    // loaded one.
    Frml.Assign(fld->Frml);
    FrmlModified = false;
    RecItemByField(QStringLiteral("FLD_FRML_V"))->InitValue(Frml.IsEmpty() ? Variant::null() : Variant(Frml.Text()),
                                                            false);
    // Only a non-virtual link field with a known target shows a target and rule; every other field
    // gets nulls.
    const bool link = fld->FldType() == ftFK && !fld->Virt() && fld->FKObj();
    RecItemByField(QStringLiteral("OBJ_ID_V"))->InitValue(link ? Variant(fld->FKObj()->Id()) : Variant::null(), false);
    RecItemByField(QStringLiteral("FKRULE_ID_V"))->InitValue(link ? fld->FKRuleId() : Variant::null(), false);
    // Cleared so that a name loaded from the row is never taken for a proposal and replaced when
    // the target changes.
    LastFldName.clear();
}

void TRecFld::AssignNewId()
{
    TRec::AssignNewId();
    TRecItem *field = RecItemByField(QStringLiteral("FLD_FIELD"));
    // The key is read after the base assigns it. For example, a typed " amount " becomes "AMOUNT",
    // while an empty column with key 57 becomes "FLD57".
    const QString name = field->AsString().trimmed().toUpper();
    // InitValue with true keeps the column for insert without counting it as a user change.
    field->InitValue(name.isEmpty() ? QStringLiteral("FLD") + QString::number(RecItemByField(QStringLiteral("FLD_ID"))->AsInteger())
                                    : name,
                     true);
}

void TRecFld::RecItemChanged(TRecItem *ARecItem)
{
    TRec::RecItemChanged(ARecItem);
    // The base handling runs even with events off; only the card's rules below are skipped.
    if (NoEvents)
        return;
    TDB &db = DB();
    const QString field = ARecItem->Fld->Field();
    if (field == QLatin1String("FLDTYPE_ID")) {
        const TFldType type = db.CodeToFldType(ARecItem->Value());
        if (type != ftFK) {
            RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(Variant::null());
            RecItemByField(QStringLiteral("FKRULE_ID_V"))->SetValue(Variant::null());
        }
        // ftNone clears the length; every other type takes the database's default length for that
        // type.
        RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(type == ftNone ? Variant::null() : db.FldTypeToLen(type));
        if (type == ftNone || type == ftPK) {
            if (!Frml.IsEmpty())
                ClearFrml();
        }
        if (type == ftBool) {
            // An existing formula is kept. Only an empty one gets the constant 0, built as a
            // single integer formula item.
            if (Frml.IsEmpty()) {
                // New rows of a Boolean field start false.
                TFrml zero;
                auto root = std::make_unique<TFrmlIt>(ObjList());
                root->SetFldType(ftInteg);
                root->SetValue(0);
                zero.SetRootFrmlIt(std::move(root));
                SetFrml(zero);
            }
        } else {
            // The three-state flag applies only to Boolean fields.
            setIfPresent(*this, "FLD_BOOL3", false);
        }
        // The notice flag applies only to date and date-time fields.
        if (type != ftDateTime && type != ftDate)
            setIfPresent(*this, "FLD_NOTICE", false);
    } else if (field == QLatin1String("OBJ_ID_V")) {
        TRecItem *name = RecItemByField(QStringLiteral("FLD_NAME"));
        if (TObj *target = TargetObj()) {
            // The name is replaced only while the user has not typed over the last proposal. For
            // example, choosing target A proposes A's name; switching to B replaces it with B's
            // name, unless the name was edited in between.
            if (name->Value().isEmpty() || name->AsString() == LastFldName) {
                LastFldName = target->Name();
                name->SetValue(LastFldName);
            }
            RecItemByField(QStringLiteral("FKRULE_ID_V"))->SetValue(db.FKRuleToCode(target->Ref() ? fkNoAction : fkSetNull));
            if (target->Table() == QLatin1String("USR"))
                setIfPresent(*this, "FLD_ACC", false);
        } else {
            // Clearing the target removes the name only if it is still the proposal; an edited
            // name stays.
            if (!name->Value().isEmpty() && name->AsString() == LastFldName)
                name->SetValue(Variant::null());
            RecItemByField(QStringLiteral("FKRULE_ID_V"))->SetValue(Variant::null());
            setIfPresent(*this, "FLD_ACC", false);
            setIfPresent(*this, "FLD_COPYCHLD", false);
        }
    } else if (field == QLatin1String("FLD_FRML_V")) {
        RecItemByField(QStringLiteral("FLD_HASFRML"))->SetValue(!Frml.IsEmpty());
    } else if (field == QLatin1String("FLD_VIRT")) {
        // An empty FLD_VIRT counts as false and leaves the length alone.
        if (!ARecItem->Value().isEmpty() && ARecItem->AsBoolean())
            RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(0);
    }
}
