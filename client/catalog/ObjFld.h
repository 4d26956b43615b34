#pragma once

#include "foundation/Variant.h"

#include <QString>

// One column/value pair of a stored object (TSObj): a view onto the object's storage, valid while the object lives
// and gets no new pairs. `Value` is writable: obj.FldByField("OBJ_NAME").Value = "Клиенты".
//
// The conversions follow the variant rules of the catalog: Null and Unassigned read as an empty text; Unassigned
// reads as 0 and false; a Null integer or Boolean raises "Variant is null".
class TObjFld
{
public:
    TObjFld(const QString &AField, Variant &AValue) : Field(AField), Value(AValue) {}

    const QString &Field;
    Variant &Value;

    QString AsString() const { return AsString(Value); }
    qint64 AsInteger() const { return AsInteger(Value); }
    bool AsBoolean() const { return AsBoolean(Value); }

    static QString AsString(const Variant &v);
    static qint64 AsInteger(const Variant &v);
    static bool AsBoolean(const Variant &v);
};
