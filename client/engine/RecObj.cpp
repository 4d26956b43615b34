/*
 * Overrides of the object record's hooks. Each one runs the base TRec step first and then adjusts
 * OBJ items. Loading a key copies that object's value-template list from the catalog, and defaults
 * empty the list. Assigning a new key settles the table name, and a changed OBJ_REF may clear
 * OBJ_HASTREE.
 */
#include "client/engine/RecObj.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"

namespace {

TRecItem *itemOf(const TRec &ARec, const char *AField)
{
    return ARec.RecItemByField(QString::fromLatin1(AField));
}

} // namespace

void TRecObj::SetRecId(qint64 AId)
{
    TRec::SetRecId(AId);
    // Cleared first, so a key with no matching object in the catalog leaves an empty list rather
    // than the previous object's entries.
    TmplFldList.Clear();
    for (TObj *o : ObjList())
        if (o->Id() == AId) {
            TmplFldList.Assign(o->TmplFldList);
            break;
        }
    // A freshly loaded list counts as unchanged.
    TmplFldList.Modified = false;
}

void TRecObj::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TRec::SetDefaultValues(ADep, AParentId);
    TmplFldList.Clear();
    TmplFldList.Modified = false;
    TRecItem *tmpl = itemOf(*this, "OBJ_TMPL");
    // Only an empty template is replaced, so a value set by the base defaults is kept.
    if (tmpl->Value().isEmpty())
        tmpl->InitValue(QStringLiteral("%s"), true);
}

void TRecObj::AssignNewId()
{
    TRec::AssignNewId();
    TRecItem *table = itemOf(*this, "OBJ_TABLE");
    // OBJ_ID is read after the base step has run. For example, " tbl_a " becomes "TBL_A", and an
    // empty name with OBJ_ID 42 gives "TBL42".
    const QString name = table->AsString().trimmed().toUpper();
    table->InitValue(name.isEmpty() ? QStringLiteral("TBL") + QString::number(itemOf(*this, "OBJ_ID")->AsInteger()) : name,
                     true);
}

void TRecObj::RecItemChanged(TRecItem *ARecItem)
{
    TRec::RecItemChanged(ARecItem);
    if (NoEvents || ARecItem->Fld->Field() != QLatin1String("OBJ_REF"))
        return;
    // An empty OBJ_REF leaves OBJ_HASTREE alone. SetValue here counts as a user change, so the
    // record recomputes what depends on it.
    if (!ARecItem->Value().isEmpty() && !ARecItem->AsBoolean())
        itemOf(*this, "OBJ_HASTREE")->SetValue(false);
}
