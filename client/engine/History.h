#pragma once

#include "foundation/Variant.h"

#include <QHash>
#include <QList>
#include <QString>

class TDB;
class TFld;
class TObj;

// One change of one field as the history shows it: the texts formatted as the grid shows values (links by the value
// template of the linked row), and what "Вернуть" needs.
struct THistChange
{
    qint64 Id = 0;        // HIST_ID
    qint64 RowId = 0;     // the row's key
    double Moment = 0;    // day serial of the database clock
    QString When;         // the moment as the grid shows date-times
    QString Who;          // the person's name (the login or database account when no user has it)
    QChar Kind;           // 'I' insert, 'U' update, 'D' delete, 'T' a summary field changed by its trigger
    QString KindText;     // "Добавление", "Изменение", "Удаление", "Триггер"
    TFld *Fld = nullptr;
    QString Caption;      // the field's name
    QString Was, Became;  // formatted; empty for Null
    Variant OldValue;     // typed, Null when there was none
};

// A row of the object that was deleted and whose key is free again: what "Удаленные записи" lists.
struct THistDeleted
{
    qint64 RowId = 0;
    QString When, Who;
    QString Title; // the deleted row's value template filled from its last values
};

// The change history of one object's rows, read from HIST (written by the object's history trigger, TDB) for the
// current user: only rows whose card the user may read (all rows when NoAcc), only fields the user can see on cards
// (no secret fields). "Вернуть" (Revert) and "Восстановить" (Restore) write through a record, so rights, formulas
// and summary triggers apply and the write is itself recorded. The windows and dbadmin history share it.
//
//   THistory h(orders);
//   for (const THistChange &c : h.Changes(orderId)) ...   // newest first
//   h.Revert(change.Id);
//
// Each write runs in a change transaction of its own (rolled back and the error passed on when it fails). Errors
// are ExceptionPos in the system's words. UI thread only.
class THistory
{
public:
    explicit THistory(TObj *AObj);

    TObj *Obj() const { return m_obj; }
    // Read as the database owner: no row or field rights (dbadmin without --as).
    bool NoAcc = false;

    // The changes of one row, newest first, from ASince on (a day serial; 0 for all). Raises the record's access
    // message when the user may not read the row's card.
    QList<THistChange> Changes(qint64 ARowId, double ASince = 0);
    // The changes of every row the user may read, newest first.
    QList<THistChange> AllChanges(double ASince = 0);
    // Puts the old value of the change back through the row's record. Raises when the change is not a person's
    // edit of an existing row, the field is gone, or the user may not edit the row.
    void Revert(qint64 AHistId);
    // Rows deleted and not restored, newest deletion first.
    QList<THistDeleted> Deleted();
    // Inserts the deleted row again with its key and last values. Raises, changing nothing, when the key is taken,
    // a row it links to no longer exists, or the user may not add rows.
    void Restore(qint64 ARowId);

    // Brings the object's history trigger in line with its switch and fields, in a transaction of its own.
    static void SyncTrigger(qint64 AObjId);
    // Deletes history rows older than ABefore (a day serial), ABatch rows per transaction; returns how many.
    static qint64 Purge(TDB &ADB, double ABefore, int ABatch = 10000);

private:
    QList<THistChange> read(const QString &AWhere, qint64 ARowId, double ASince);
    bool visible(const TFld *AFld) const;
    bool mayRead(qint64 ARowId);
    QString whoOf(const QString &ALogin);
    QString textOf(const TFld *AFld, const Variant &AValue);
    Variant valueOf(const TFld *AFld, const Variant &AText);
    // The last values of a deleted row by field, from its latest deletion.
    QHash<qint64, Variant> deletedValues(qint64 ARowId, QString *AWhen = nullptr, QString *AWho = nullptr);
    bool rowExists(const TObj *AObj, qint64 AId);

    TObj *m_obj;
    QHash<QString, QString> m_names;
    QHash<qint64, bool> m_readable;
};
