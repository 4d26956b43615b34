#pragma once

#include <QList>
#include <QString>

class TDB;
enum TFldType : int;

// The database side of the change history. An object with the switch OBJ_HIST has one trigger, HIST_<object key>,
// after insert, update and delete of its table, that writes one HIST row per changed field in the changing
// transaction: the moment (the database's clock), the person (on a person's own server account, that account's
// user; on other accounts the attachment's context variable UserContext, set at sign-in, else the account), the
// object, the row's key, the field, the old and new value as exact
// text (texts as they are, numbers with all their decimals, dates as YYYY-MM-DD) and the kind: "I" insert, "U"
// update, "D" delete (whole rows: one HIST row per filled field), "T" a summary field changed by its trigger.
//
// The trigger is made from the object's FLD rows as the change transaction sees them; the columns it names must be
// committed, so callers remake it after the commit that adds a column, and before the statement that drops one.
// Every operation runs at once on the gateway's change transaction, which the caller starts and ends. Raises
// ExceptionPos with the server's text.
//
//   THistTrigger::Create(db, ordersId);      // create or alter trigger HIST_16 for ORD ...
class THistTrigger
{
public:
    static constexpr const char *UserContext = "NX_USER";

    struct Column
    {
        qint64 FldId = 0;
        QString Field;
        TFldType Type;
        int Len = 0;
        bool ByTrigger = false; // a summary destination: its changes are the database's, not a person's
    };

    static QString Name(qint64 AObjId);
    static QString Text(qint64 AObjId, const QString &ATable, const QString &AKeyField, const QList<Column> &AColumns);
    // Creates or replaces the trigger of the object; AExceptFldId leaves out a field about to be dropped.
    static void Create(TDB &ADB, qint64 AObjId, qint64 AExceptFldId = 0);
    // Drops the trigger when there is one; the history already written stays.
    static void Drop(TDB &ADB, qint64 AObjId);
    // Whether the object's switch is on (false while the catalog has no OBJ_HIST column).
    static bool On(TDB &ADB, qint64 AObjId);
    // The person the triggers record for this attachment's changes from now on (a sign-in's login; empty: none).
    static void SetUser(TDB &ADB, const QString &ALogin);
};
