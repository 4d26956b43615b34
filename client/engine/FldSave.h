#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFld;
class TRecFld;

// Saving and deleting fields (the field card and the fields grid of the configurator, and dbadmin).
//
//   TRecFld rec;
//   rec.SetObj(ObjList().GetObjByTable("FLD"));
//   rec.SetDefaultValues(fieldsLink, obj->Id());     // or set OBJ_ID yourself
//   rec.RecItemByField("FLD_NAME")->SetValue("Цена");
//   rec.RecItemByField("FLDTYPE_ID")->SetValue(DB().FldTypeToCode(ftNum182));
//   TFld *f = SaveFld(rec);                          // column FLD<key> in the object's table
//
// SaveFld, in one change transaction it starts and commits (rolling back and passing the error on): checks a new
// field's type, its link target for a link field and its length ("Длина поля \"%s\" должна быть больше нуля."),
// an existing field's length change ("Длину поля можно менять только у текстового поля.", "Длину поля можно
// только увеличить. Уменьшить нельзя."), the column name (see CheckFieldName); posts the FLD row (through APost
// when given); for a new stored field adds the column, and for a link field the DEP row and its foreign key;
// widens a text column; rewrites the formula when it changed. A new stored Boolean column is added not null, so
// that its existing rows read false within the same transaction; after the commit it drops the constraint unless
// the field is mandatory (a transaction of its own). Then the in-memory catalog follows: the returned field is
// usable at once. Also refused: an empty name, one longer than its column or one another field of the object has;
// a changed column name of an existing field; a formula on a key, a field kept by summary triggers or a built-in
// field. Length, name, link and formula errors are ERecItemException of the item concerned. UI thread
// only.
TFld *SaveFld(TRecFld &ARec, const std::function<void()> &APost = {});

// A column name the statement builder can alias ("T" + join number + column must fit Firebird's 31 characters):
// a plain identifier of at most MaxFieldNameLen characters. Raises "Имя поля \"%s\" длиннее %d символов." or
// "Имя поля \"%s\" недопустимо: ..." otherwise.
constexpr int MaxFieldNameLen = 28;
void CheckFieldName(const QString &AField);
// The foreign key of a link column is named "FK_" + table + "_" + column; raises "Имя внешнего ключа \"%s\" длиннее
// 31 символа." when that does not fit.
void CheckLinkName(const QString &ATable, const QString &AField);

// Raises "Системное поле удалить нельзя." for a built-in field, or "Поле не может быть удалено по следующим
// причинам:" followed by the places that still use the field (cards, pivot reports, views, filters, formulas,
// value templates, document templates, triggers).
void CheckDeleteFld(TFld *AFld);
// Inside the caller's change transaction: the column (unless virtual), and the FLD row.
void DeleteFld(TFld *AFld);
// After the commit: the field and its link leave the in-memory catalog. AFld is freed.
void AfterDeleteFld(TFld *AFld);
// CheckDeleteFld, DeleteFld in a transaction of its own, AfterDeleteFld (dbadmin drop-field).
void DropFld(TFld *AFld);

// The fields that produce reminders changed; whoever counts reminders (the main window) builds its list of notice
// fields anew. Called with ADropping false after a save gave a field FLD_NOTICE or took it away (the in-memory
// catalog already follows); with ADropping true inside a delete, just before the column or the table of a notice
// field is dropped: the counting must let go of it at once (a table read by another attachment cannot be dropped)
// and start again once the command has ended, whether the delete went through or not. Empty by default.
std::function<void(bool ADropping)> &NoticeFldsChanged();
