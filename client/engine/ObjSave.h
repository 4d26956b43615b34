#pragma once

#include <functional>

class TObj;
class TRecObj;

// Saving and deleting objects (the object card and the objects grid of the configurator, and dbadmin).
//
//   TRecObj rec;
//   rec.SetObj(ObjList().GetObjByTable("OBJ"));
//   rec.SetDefaultValues();
//   rec.RecItemByField("OBJ_NAME")->SetValue("Склад");
//   rec.RecItemByField("OBJ_NAME2")->SetValue("Склады");
//   TObj *obj = SaveObj(rec);          // table TBL<key>, key column FLD<key of the key field>
//
// SaveObj writes the OBJ row (through APost when given, so that the card can point at a control; else Post), for a
// new object its key field and table, a changed value template, and switches the hierarchy on or off when
// OBJ_HASTREE changed - all in one change transaction that it starts, commits, or rolls back and passes the error
// on. Only after the commit is the in-memory catalog brought up to date: the returned object is usable at once.
// A new hierarchy then gets its root row ("Корень", bounds 1 and 2) in a transaction of its own. Raises before
// writing anything: the mandatory items (CheckMand is the card's; SaveObj checks the names), the hierarchy still in
// use ("Иерархия не может быть удалена по следующим причинам:" and the places), a name too long for the statement
// builder's column aliases. AOnDropTree runs inside the transaction just before a hierarchy is dropped (the
// configurator lets go of the hierarchy's views there). UI thread only.
TObj *SaveObj(TRecObj &ARec, const std::function<void()> &APost = {}, const std::function<void()> &AOnDropTree = {});

// Raises "Системный объект удалить нельзя." for a built-in object, or "Объект не может быть удален по следующим
// причинам:" followed by one line per reason (child links, fields shown in link views or document templates, used
// by summary triggers).
void CheckDeleteObj(TObj *AObj);
// Inside the caller's change transaction: the formula rows of its fields, the OBJ row, the table and its sequence,
// a hierarchy with its table, and the links its fields held. What the grid's delete runs.
void DeleteObj(TObj *AObj);
// After the commit: the object (and its hierarchy) leave the in-memory catalog and the links they were part of.
// AObj is freed.
void AfterDeleteObj(TObj *AObj);
// CheckDeleteObj, DeleteObj in a transaction of its own, AfterDeleteObj (dbadmin drop-object).
void DropObj(TObj *AObj);

// Called after SaveObj and AfterDeleteObj brought the in-memory catalog up to date (an object was added, renamed,
// changed or deleted): the main window lists its data menu anew, so a new object is there at once. Empty by default.
std::function<void()> &ObjListChanged();
