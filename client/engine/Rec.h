#pragma once

#include "client/engine/RecItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FbStatement;
class FbTransaction;
class QObject;
class TCurrRateTable;
class TDep;
class TFldValueList;
class TFltr;
class TFrmlIt;
class TObj;
class TSObj;
class TSQL;
enum TAcc : int;

// A record: one row of one object in memory while it is shown, edited, created or copied; the only way the client
// writes user data (and most catalog data). It owns one item per field of the object (TRecItem), in the object's
// field order, a statement builder shared by its statements, a rate cache for its formulas and its two statements:
// the select (on the read transaction, or on the change transaction when created with ASelectInChangeTrans) and the
// change statement (on the gateway's change transaction, or on the one given).
//
//   TRec rec;
//   rec.SetObj(orders);
//   rec.SetDefaultValues(linkToClient, clientId);   // a new row: defaults, the parent's key, formulas
//   rec.RecItemByField("ORD_NUM")->SetValue("2024-005");
//   DB().StartTransaction();
//   rec.Post();                                     // insert; the record never commits by itself
//   DB().CommitTransaction();
//   rec.RefreshArgFlieds();                         // the fields summary triggers changed
//
// A record loads itself by key (SetRecId), fills defaults for a new row (SetDefaultValues), recomputes formulas as
// values change, checks mandatory fields and rights and writes itself with one generated insert or update. UI
// thread only. Errors are ExceptionPos with the messages of each operation; a mandatory field left empty is an
// ERecItemException. A failed Post leaves the items as they were; a failed load leaves the previous values.
class TRec
{
public:
    explicit TRec(bool ASelectInChangeTrans = false, FbTransaction *AChangeTr = nullptr);
    virtual ~TRec();
    TRec(const TRec &) = delete;
    TRec &operator=(const TRec &) = delete;

    int Count() const { return int(m_items.size()); }
    TRecItem *operator[](int AIndex) const { return m_items[size_t(AIndex)].get(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    TObj *Obj() const { return FObj; }
    // Rebuilds the items: one per field, each with a copy of the field's formula.
    void SetObj(TObj *AObj);
    // The key of the loaded or last inserted row.
    qint64 RecId() const { return FRecId; }

    // A new row (set by SetDefaultValues, cleared by SetRecId; an insert leaves it set).
    bool New = false;
    // Held for the card, which ignores control events while it is set.
    bool NoEvents = false;
    // SetRecId records the key without reading the row.
    bool NoSelect = false;
    // The next select is built without access joins (then this is cleared); while set, Post skips the edit right.
    bool NoAcc = false;
    // Initial values of a new row; not owned.
    TFldValueList *DefaultValues = nullptr;
    // The select also applies the user's hidden permanent filters.
    bool InclHideFltrs = false;
    // Inserting copies the child rows of the template rows this row links to (by copy group).
    bool CopyChilds = false;
    // The record edits an existing row: every user change also recomputes the formulas of fields marked UpdFrml.
    bool UpdForChange = false;

    // Loads the row (formulas prepared without a link). Raises "Запись объекта \"%s\" не найдена или у вас нет к
    // ней доступа." when the row is missing or hidden from the user.
    virtual void SetRecId(qint64 AId);
    // A new row: formulas prepared with the link ADep (a parent-id formula takes the parent's value), every item
    // initialised (0 for fields with Def0, else Null), DefaultValues and the parent's key AParentId in the link's
    // field, all formulas computed.
    virtual void SetDefaultValues(TDep *ADep, const Variant &AParentId);
    void SetDefaultValues();
    // Inserts a new row or updates the changed fields of an existing one, inside the caller's change transaction.
    virtual void Post();
    // Deletes the row (no right is tested here).
    virtual void Delete();

    // The item of a field (null when it has none); of a column (a miss raises the object's lookup message).
    TRecItem *RecItemByFld(const TFld *AFld) const;
    TRecItem *RecItemByField(const QString &AField) const;
    void AddToSelect(const QStringList &AFields);
    void AddAllToSelect();
    // Every field but the summary destinations becomes a column of the next insert (duplicating a row).
    void SetAllForInsert();
    void SetModifiedFalse();
    // Every pair of the stored object into the item of that column, as a user write.
    void CopyDataFrom(const TSObj &ASObj);
    // Item values into the stored object's pairs of the same columns: all, or the modified ones only.
    void CopyDataTo(TSObj &ASObj, bool AAllFields) const;

    // The value of a formula node for this record's current values (the formula is not validated).
    Variant Calc(const TFrmlIt *ANode);
    // Recomputes every formula, or with AUpdFrmlDblOnly those of fields marked UpdFrmlDbl and what depends on them.
    void CalcRecItems(bool AUpdFrmlDblOnly);
    // Re-reads the fields summary triggers maintain (after a save), as user writes, so that formulas follow.
    void RefreshArgFlieds();

    // The current user's right on the loaded row, from its owner and the detailed levels its select read.
    bool CanAcc(TAcc AAcc) const;
    // Raises, positioned at AWinControl, "У вас нет доступа видеть карточку этой записи объекта \"%s\"." (aReadCrd),
    // "У вас нет доступа редактировать эту запись объекта \"%s\"." (aEdit) or "Нет доступа" (other levels).
    void CheckAcc(TAcc AAcc, QObject *AWinControl) const;

    FbStatement &IBSQLS() const { return *m_ibsqls; }
    FbStatement &IBSQLC() const { return *m_ibsqlc; }

protected:
    // Gives a new row a key from the object's sequence when its key item is Null (a record that inserts many rows
    // reserves keys in blocks of up to 64).
    virtual void AssignNewId();
    // A value write of an item (not an initialisation): recomputes the formulas that depend on it.
    virtual void RecItemChanged(TRecItem *ARecItem);
    virtual void CheckInsert();
    virtual void CheckUpdate();
    virtual std::unique_ptr<TRecItem> NewRecItem();
    // Binds the parameter named after the item's column.
    virtual void SetParam(TRecItem *ARecItem);

private:
    friend class TRecCalc;
    // Validates the formulas of the object's fields and marks ForFrml the items they read (the load selects them).
    void MarkFrmlItems();
    void PrepareFrml(TDep *ADep);
    void CalcRecItem(TRecItem *ARecItem);
    void MarkDependents(TRecItem *ARecItem);
    void RunCalc(const std::function<void()> &AWork);
    bool BuildSelect(bool ASummaryOnly, std::vector<int> &APositions);
    void ExecChange();
    void CopyChildRows();

    TObj *FObj = nullptr;
    qint64 FRecId = 0;
    bool Calcing = false;
    std::vector<std::unique_ptr<TRecItem>> m_items;
    std::unique_ptr<TSQL> m_sql;
    std::unique_ptr<TFltr> m_pkFltr;
    std::unique_ptr<TCurrRateTable> m_currRateTable;
    std::unique_ptr<FbStatement> m_ibsqls;
    std::unique_ptr<FbStatement> m_ibsqlc;
    std::unique_ptr<FbStatement> m_genId;
    // Keys taken from the sequence and not used yet (m_nextId .. m_lastId), and the size of the next block.
    qint64 m_nextId = 1, m_lastId = 0, m_idBlock = 1;
    // The columns of the insert IBSQLC holds, while it holds one.
    std::vector<const TFld *> m_insertColumns;
    FbTransaction *m_changeTr = nullptr;
    // The owner, group-level and user-level access values the last select read (Null when it had none).
    Variant m_own = Variant::null(), m_grp = Variant::null(), m_usr = Variant::null();
};
