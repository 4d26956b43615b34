#pragma once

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
