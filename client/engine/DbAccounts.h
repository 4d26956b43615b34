#pragma once

#include <QList>
#include <QString>

class TDB;
class TRecUsr;

// The Firebird accounts of the users of a database on a server: each user signs in as an account of their own,
// named after the user's key ("NX" + the database's account tag + "_" + USR_ID; the tag, INFO "AccTag", keeps the
// names of several databases on one server apart, and logins may be Cyrillic), whose password is the user's and
// whose privileges follow the user's rights (TDbGrants). A database opened in the program itself (a file path)
// has no accounts: everything here does nothing there.
//
// Managing accounts needs the server's user-administrator right: the database owner of an installation has it
// (made so by the set-up script) and uses it through the role RDB$ADMIN, asked for at attach.
//
//   TDbAccounts accounts(DB());
//   DB().StartTransaction();
//   rec.Post();                                   // the USR row (TRecUsr hashes the password into USR_PAS)
//   accounts.SetPassword(usrId, password);        // creates or changes the account, brings its grants in step
//   DB().CommitTransaction();                     // both or neither: account changes follow the transaction
class TDbAccounts
{
public:
    explicit TDbAccounts(TDB &ADb);

    // Whether the database is on a server (accounts are kept) rather than opened in this process.
    bool Enabled() const;
    // The account name of a user. Raises when the database has no account tag (older than the current version).
    QString AccountName(qint64 AUsrId);
    // Whether the account exists on the server (as far as this attachment may see the server's users).
    bool Exists(const QString &AAccount);

    // Creates the user's account with this password, or gives the existing one this password, and brings its
    // grants in step. An empty password leaves the user without an account (the server refuses empty ones).
    // Runs on the gateway's change transaction, which the caller starts and ends.
    void SetPassword(qint64 AUsrId, const QString &APassword);
    // Brings the grants of the user's account in step with the rights as stored, if the account exists.
    void SyncGrants(qint64 AUsrId);
    // Drops the user's account if it exists (its grants go with it).
    void Drop(qint64 AUsrId);

    // Grants follow every save of rights and catalog without the saver naming accounts: the users queued here have
    // their grants brought in step just before the change transaction commits (TDB::BeforeCommit), from the rights
    // and the catalog as that transaction leaves them, so a save that fails or is rolled back leaves the grants as
    // they were, and a grant that fails fails the save ("Права учетной записи ... не удалось изменить"). A user
    // without an account is passed over. Nothing happens on a database without accounts. Only the users named are
    // touched: a save of one person's rights costs one account's statements.
    static void SyncAtCommit(TDB &ADb, const QList<qint64> &AUsrIds);
    // A row of USR, UOA, UUA or UGA written or about to be deleted (TRec calls it for every row it writes): queues
    // the user the row's rights belong to. Other tables are passed over at once.
    static void RowChanged(TDB &ADb, const QString &ATable, qint64 AKey);
    // The users whose grants depend on the object's table and on what its rows link to: those with a rights row on
    // the object, or on an object whose rows link to it directly or through others (they read its linked values).
    // Read on the change transaction; empty on a database without accounts.
    static QList<qint64> Readers(TDB &ADb, qint64 AObjId);

    // One step for the user card and the tool: posts the record (a new or changed USR row; the password item as
    // typed, or unchanged) and, when APassword is given, sets the account's password, then commits; a failure of
    // either rolls back both. Returns the user's key.
    static qint64 SaveUser(TRecUsr &ARec, const QString *APassword);
    // Deletes the user's row and account in one step.
    static void DropUser(qint64 AUsrId);

private:
    bool Exists(const QString &AAccount, bool AInChange);
    QString Tag();
    void Exec(const QString &ASQL);

    TDB &m_db;
    QString m_tag;
};
