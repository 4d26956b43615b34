#pragma once

#include "client/catalog/DepList.h"
#include "client/catalog/FldList.h"
#include "client/catalog/ObjValueList.h"
#include "client/catalog/SObj.h"
#include "client/catalog/UOA.h"

#include <memory>

class FbStatement;
class TObjList;

// An object (a user or system table): one row of OBJ with its fields, links and value template. Owns its fields
// (FldList), the links it is the parent of (ChildList), its template entries (TmplFldList) and the current user's
// rights on it (UOA); ParentList refers to the links that other objects own. Lives in a TObjList until the next
// login. UI thread only.
class TObj : public TSObj
{
public:
    // A new object: the pairs of the catalog entry of OBJ, empty lists and an empty UOA.
    explicit TObj(const TObjList &ACatalog);
    // The statement's result columns, empty lists and no UOA (the catalog load gives it one).
    explicit TObj(FbStatement &AIBSQL);
    explicit TObj(const TSObjShape &AShape);
    ~TObj() override;

    qint64 Id() const { return IntOf(QStringLiteral("OBJ_ID")); }
    void SetId(qint64 AId);
    QString Table() const { return StrOf(QStringLiteral("OBJ_TABLE")); }
    void SetTable(const QString &ATable);
    QString Name() const { return StrOf(QStringLiteral("OBJ_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("OBJ_NAME"), AName); }
    QString Name2() const { return StrOf(QStringLiteral("OBJ_NAME2")); }
    void SetName2(const QString &AName) { Set(QStringLiteral("OBJ_NAME2"), AName); }
    bool Meta() const { return BoolOf(QStringLiteral("OBJ_META")); }
    void SetMeta(bool AValue) { Set(QStringLiteral("OBJ_META"), AValue); }
    bool Ref() const { return BoolOf(QStringLiteral("OBJ_REF")); }
    void SetRef(bool AValue) { Set(QStringLiteral("OBJ_REF"), AValue); }
    bool Sys() const { return BoolOf(QStringLiteral("OBJ_SYS")); }
    void SetSys(bool AValue) { Set(QStringLiteral("OBJ_SYS"), AValue); }
    QString Tmpl() const { return StrOf(QStringLiteral("OBJ_TMPL")); }
    void SetTmpl(const QString &ATmpl) { Set(QStringLiteral("OBJ_TMPL"), ATmpl); }
    bool HasTree() const { return BoolOf(QStringLiteral("OBJ_HASTREE")); }
    void SetHasTree(bool AValue) { Set(QStringLiteral("OBJ_HASTREE"), AValue); }
    bool Tree() const { return BoolOf(QStringLiteral("OBJ_TREE")); }
    void SetTree(bool AValue) { Set(QStringLiteral("OBJ_TREE"), AValue); }
    bool NoMenu() const { return BoolOf(QStringLiteral("OBJ_NOMENU")); }
    void SetNoMenu(bool AValue) { Set(QStringLiteral("OBJ_NOMENU"), AValue); }
    // The copy group (column OBJ_COPYGRP).
    QString CopyGrd() const { return StrOf(QStringLiteral("OBJ_COPYGRP")); }
    void SetCopyGrd(const QString &AGroup) { Set(QStringLiteral("OBJ_COPYGRP"), AGroup); }
    bool FetchAll() const { return BoolOf(QStringLiteral("OBJ_FETCHALL")); }
    void SetFetchAll(bool AValue) { Set(QStringLiteral("OBJ_FETCHALL"), AValue); }
    // The switch "Вести историю" (OBJ_HIST): the object's changes are kept by its history trigger. False in a
    // catalog without the column.
    bool Hist() const { return IndexOf(QStringLiteral("OBJ_HIST")) >= 0 && BoolOf(QStringLiteral("OBJ_HIST")); }

    // The field of type ftPK (the last one read when there are several); its column names the object's sequence.
    TFld *PKFld = nullptr;
    TOwnedFldList FldList;
    // Links in which a field of this object is the child field (owned by their parent objects).
    TDepList ParentList;
    // Links in which this object is the parent. Freeing one leaves it in the child object's ParentList: whoever
    // removes a link removes it there too.
    TOwnedDepList ChildList;
    TObjValueList TmplFldList;
    std::unique_ptr<TUOA> UOA;

    // For every non-virtual foreign-key field: FKObj and FKRule from its link in ParentList. A field without a link
    // raises "TObj.SetFldFKData: Для поля-ссылки \"%s\" объекта \"%s\" связь не найдена.".
    void SetFldFKData();
    // The next value of the object's sequence (named like PKFld's column) advanced by AInc; restarting it.
    qint64 GetGenId(int AInc);
    void SetGenId(qint64 AValue);

    // Never null: a miss raises "TObj.GetFldBy...: В объекте \"%s\" поле с ... не найдено.".
    TFld *GetFldById(qint64 AFldId) const;
    TFld *GetFldByField(const QString &AField) const;
    TFld *GetFldBySId(const QString &ASId) const;
    // The first link of ParentList whose parent object is a hierarchy.
    TDep *GetObjTreeLink() const;

    // Rights of the current user (DB().CurrentUserId) on the object's rows (client/catalog/ObjAcc.cpp).
    // Reloads UOA from the database (TObjList::LoadUOA), so that a changed right applies to the next query.
    void ReadAcc();
    // The owner field: the first field of FldList with Acc set (a link to USR holding the row's owner), or null.
    TFld *GetAccFld() const;
    // Whether the current user has at least AAcc on a row, given the row's owner (AOwn) and the group- and
    // user-level codes the statement builder's access joins read for it (ACC keys, Null when absent). Catalog
    // objects pass every test.
    bool CanAcc(const Variant &AOwn, const Variant &AGrp, const Variant &AUsr, TAcc AAcc) const;
    // Unless the object is a catalog object or the user may add rows (UOA AddNew), raises "У вас нет доступа
    // добавлять записи в объект \"%s\"." with the object's name.
    void CheckAdd() const;

protected:
    bool IsKeyColumn(const QString &AField) const override;

private:
    QString PKField() const;
};
