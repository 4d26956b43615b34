#pragma once

#include <QString>
#include <QStringList>

class TDB;

// Signing a person in to a database on a server as their own account (TDbAccounts::AccountName), so that the server
// checks the password and refuses what the person's grants do not allow. The attachment before the login card is
// the installation's catalog reader ("client.ini" [Database] ReaderUser, ReaderPassword), which reads the catalog
// and the users' logins through the view USRPUB and nothing else. A database opened in the program itself (a file
// path) has no accounts: there the password is checked against the stored digest (TDB::Login) as always.
//
//   db.Database().setParams(TSignIn::BeforeLoginParams());
//   db.Connect(); db.Load();                      // the catalog, read as the reader
//   if (!TSignIn::SignIn(db, login, password))    // attaches as the person; the reader stays on a refusal
//       ...                                        // "Неправильный логин или пароль."
//
// Runs on the thread of the gateway it is given. Errors other than a refused password are raised as ExceptionPos.
class TSignIn
{
public:
    // Whether persons sign in as their own accounts: the database is on a server.
    static bool PersonAccounts(const QString &ALocation);
    // The credentials before the login card: the catalog reader's when the settings name one, else the database
    // credentials of the settings.
    static QStringList BeforeLoginParams();
    // Whether the attachment before the login card is the catalog reader's (it cannot upgrade the database).
    static bool ReaderConfigured();

    // The person with this login as the open attachment sees them in USRPUB: key, name and whether they attach
    // with the administrator role (the configurator or rights-window right). False for an unknown login and for a
    // login several users share (either could be meant).
    struct TPerson
    {
        qint64 UsrId = 0;
        QString Name;
        bool Admin = false;
        bool Acc = false;
    };
    static bool FindPerson(TDB &ADb, const QString &ALogin, TPerson &APerson);
    // The connection parameters of the person's own account with this password (and the role RDB$ADMIN for
    // APerson.Admin).
    static QStringList PersonParams(TDB &ADb, const TPerson &APerson, const QString &APassword);

    // Attaches the gateway as the person's account with the typed password and makes them the current user; false
    // (the attachment before it kept) for an unknown login, an empty password or one the server refuses.
    static bool SignIn(TDB &ADb, const QString &ALogin, const QString &APassword);
};
