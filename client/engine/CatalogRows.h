#pragma once

#include "foundation/Variant.h"

#include <QList>
#include <QPair>
#include <QString>

class TDep;
class TFld;
class TObj;
class TRecItem;
enum TFldType : int;

// Single catalog rows: written by the configurator's saves inside their change transaction, and read into the
// in-memory catalog after the commit, so that a new object, field or link is usable without reloading the catalog.
namespace CatalogRows {

// Column name and value of a row to write.
using TValues = QList<QPair<QString, Variant>>;

// A new row of a catalog table written through a record of it: the table's default values, then AValues; returns
// its key. Inside the caller's change transaction.
qint64 InsertRow(const QString &ATable, const TValues &AValues);

// A new FLD row of the object AObjId written through a field record with its rules off (nothing is proposed): type,
// name and the type's default length, then AValues; its column is named by the record ("FLD" + key unless
// FLD_FIELD is given). Inside the caller's change transaction.
struct TNewFld
{
    qint64 Id = 0;
    QString Field;
    bool NotNull = false;
    bool Def0 = false;
};
TNewFld PostFld(qint64 AObjId, TFldType AType, const QString &AName, const TValues &AValues = {});

// A name typed for a catalog item (OBJ_NAME, OBJ_NAME2, FLD_NAME): the blanks around it are dropped; an empty one
// raises the item's mandatory message (unless AMandatory is false), one longer than its column "Значение поля \"%s\" длиннее %d символов." (both
// ERecItemException of the item), so that nothing is shown or written under a name other than the one typed.
// AColumn is the catalog field the name is written to when that is not the item's own (a virtual item).
void CheckName(TRecItem *AItem, bool AMandatory = true, const TFld *AColumn = nullptr);
// Two fields of one object never share a name (an import column or a formula names a field by it): raises "В объекте
// \"%s\" уже есть поле с названием \"%s\"." at AName, the field AOwnId (0 for a new one) excepted.
void CheckFldName(const TObj *AObj, TRecItem *AName, qint64 AOwnId);

// Called in a catch block of a catalog change: passes the error being handled on, but a conflict with another
// connection's change not yet committed (the same catalog rows or table, a table in use) in the system's words:
// "Эти же данные каталога сейчас изменяет другой пользователь. Повторите позже." or "Таблица объекта сейчас
// используется другим подключением. Повторите позже.".
[[noreturn]] void RethrowInOwnWords();

// Reading after the commit: each reads through the read transaction and raises when the row is missing.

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
