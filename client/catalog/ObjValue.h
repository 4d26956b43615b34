#pragma once

#include "client/catalog/FldList.h"
#include "client/catalog/SObj.h"

#include <memory>

class TFld;
class TObj;
class TObjList;

// One field of an object's value template (one row of OBJVALUE): the field whose value fills one "%s" of the
// object's Tmpl, reached from the object through Path when HasPath. Owned by the object's TmplFldList.
class TObjValue : public TSObj
{
public:
    // A new entry: the pairs of the catalog entry of OBJVALUE.
    explicit TObjValue(const TObjList &ACatalog);
    explicit TObjValue(const TSObjShape &AShape);
    ~TObjValue() override;

    // A copy with the same pairs, Obj and Fld, and a copy of the Path references.
    std::unique_ptr<TObjValue> Clone() const;

    qint64 Id() const { return IntOf(QStringLiteral("OBJVALUE_ID")); }
    void SetId(qint64 AId);
    qint64 ObjId() const { return IntOf(QStringLiteral("OBJ_ID")); }
    TObj *Obj() const { return m_obj; }
    void SetObj(TObj *AObj);
    qint64 FldId() const { return IntOf(QStringLiteral("FLD_ID")); }
    TFld *Fld() const { return m_fld; }
    void SetFld(TFld *AFld);
    bool HasPath() const { return BoolOf(QStringLiteral("OBJVALUE_HASPATH")); }
    void SetHasPath(bool AValue) { Set(QStringLiteral("OBJVALUE_HASPATH"), AValue); }

    // The link fields from Obj to the object that holds Fld, in OBJVALPT_ID order.
    TFldList Path;

protected:
    bool IsKeyColumn(const QString &AField) const override;

private:
    friend class TObjList; // the loaders attach what they read (the row already holds the ids)
    TObj *m_obj = nullptr;
    TFld *m_fld = nullptr;
};
