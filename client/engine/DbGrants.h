#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TDB;

// The SQL privileges of the users' own database accounts, derived from the rights as they are stored, so that the
// database itself refuses what a person may not do (row levels stay with the client):
// - a data object the user may read in any way (a level on rows, or a detailed level for some owner or group)
//   gives SELECT on its table, and on the tables of the objects it links to (their values show in its rows);
//   a level that allows editing some rows gives UPDATE, deleting some rows DELETE, the add right INSERT and the
//   use of the table's sequence; the tree right on a grouped object gives its hierarchy table in full;
// - catalog tables are readable by every account and writable only with the configurator right, which also gives
//   the database's administrator role RDB$ADMIN (asked for at attach) for the schema changes;
// - the user's own settings (chosen views, cards, column widths, saved filters and reports) are writable by all;
// - the rights tables are readable and writable only with the rights-window right (the filter-rights tables also
//   with the filters-window right); everyone else reads them and the users without the password digest (view
//   USRPUB); USR itself, with USR_PAS, is readable only with the rights-window right;
// - templates and the configuration's parameters are writable with their menu rights;
// - the change history HIST is readable by all (the client shows a person only the history of the objects and
//   fields that person may read) and written only by the history triggers, which have their own grants;
// - every trigger gets what its body uses (summary and cascade triggers keep working for a person who may only
//   insert child rows).
//
//   TDbGrants g(DB());
//   const QStringList sql = g.UserStatements(usrId, account);   // the statements of one account
//   g.ApplyUser(usrId, account);                                // revoke everything, then grant (caller commits)
class TDbGrants
{
public:
    explicit TDbGrants(TDB &ADb);

    // Statements are built from the rights and catalog as the gateway's change transaction sees them when one runs,
    // else as the read transaction does; the catalog part is read once per object.
    // "REVOKE ALL ON ALL FROM" the account, then its grants; the account name is used as given (a plain
    // identifier, TDbAccounts::AccountName).
    QStringList UserStatements(qint64 AUsrId, const QString &AAccount);
    // The grants of every trigger of the database on the tables and sequences its body uses.
    QStringList TriggerStatements();

    // Run the statements on the gateway's change transaction, which the caller starts and commits.
    void ApplyUser(qint64 AUsrId, const QString &AAccount);
    void ApplyTriggers();

    // Tables every account may write (the user's own settings and saved filters and reports).
    static const QStringList &PersonalTables();
    // The rights tables (written by the rights window).
    static const QStringList &RightsTables();

private:
    struct ObjRow
    {
        qint64 Id = 0;
        QString Table;
        QString Seq; // the sequence of its key
        bool Meta = false;
        bool Tree = false;
    };
    void LoadCatalog();
    void Exec(const QStringList &AStatements);

    TDB &m_db;
    bool m_loaded = false;
    bool m_hist = false; // the database keeps a change history (table HIST)
    QList<ObjRow> m_objs;
    QHash<qint64, QList<qint64>> m_parents; // object -> the objects its link fields point to
};
