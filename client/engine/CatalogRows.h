#pragma once

#include <QString>

class TDep;
class TFld;
class TObj;

// Single catalog rows read into the in-memory catalog after the configurator committed them, so that a new object,
// field or link is usable without reloading the catalog. Each reads through the read transaction and raises when
// the row is missing.
namespace CatalogRows {

// The OBJ row with its fields, value template and the current user's rights, appended to the object list.
TObj *AddObj(qint64 AObjId);
// The FLD row appended to its object's fields (the object's key field when it is of the key type).
TFld *AddFld(TObj *AObj, qint64 AFldId);
// The DEP row appended to its parent's child links and to the child field's object's parent links; the child
// field's link data (target, rule) follow.
TDep *AddDep(qint64 ADepId);
// Takes the link out of the child object's parent links and frees it (from the parent's child links).
void RemoveDep(TDep *ADep);

} // namespace CatalogRows
