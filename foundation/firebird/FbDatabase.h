#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace Firebird { class IAttachment; }

class FbTransaction;
class FbStatement;

// One attachment to a Firebird database. The location follows the Firebird client: a file path opens the file
// in this process (embedded, no server); "host:path" or "host/port:path" goes to a server.
//
// Connection parameters are given as "name=value" texts, as the system configures them:
//   "user_name=SYSDBA", "password=...", "lc_ctype=UTF8" (also "sql_role_name=...").
// The password is kept only to attach and is never written to any message.
//
// Transactions and statements created on a database register with it; closing the database rolls back their
// work and releases their handles first, so no handle outlives its attachment. Not thread-safe: one thread uses
// one FbDatabase and everything created on it; cancelOperation alone is meant for another thread.
class FbDatabase
{
public:
    FbDatabase();
    ~FbDatabase();
    FbDatabase(const FbDatabase &) = delete;
    FbDatabase &operator=(const FbDatabase &) = delete;

    void setDatabaseName(const QString &location) { m_name = location; }
    const QString &databaseName() const { return m_name; }
    void setParams(const QStringList &params) { m_params = params; }
    const QStringList &params() const { return m_params; }

    void open();
    void close();
    bool connected() const { return m_att != nullptr; }

    // Creates the database file named by databaseName() with the connection parameters and leaves it open.
    // Its default character set is UTF8.
    void createDatabase(int pageSize = 8192);
    // Deletes the open database (for tests and tools).
    void dropDatabase();

    // The user names of every attachment to this database, this one included (the database-information call).
    QStringList attachedUsers();

    Firebird::IAttachment *attachment() const;

    // Stops the statement that the thread using this attachment is running (Firebird's cancel with
    // fb_cancel_raise): that call fails with EFbError whose cancelled() holds, and the attachment stays usable.
    // Called from another thread, which must make sure the attachment is neither closed nor destroyed meanwhile.
    // Returns false when nothing was running; raises EFbError on other failures and when not connected.
    bool cancelOperation();

    // Registration of dependents; called by FbTransaction and FbStatement.
    void attach(FbTransaction *t);
    void detach(FbTransaction *t);
    void attach(FbStatement *s);
    void detach(FbStatement *s);
    // Called by a transaction before it ends: statements with an open cursor on it close the cursor.
    void transactionEnding(FbTransaction *t);

private:
    QByteArray buildDpb(bool create, int pageSize) const;
    void releaseDependents();

    QString m_name;
    QStringList m_params;
    Firebird::IAttachment *m_att = nullptr;
    std::vector<FbTransaction *> m_transactions;
    std::vector<FbStatement *> m_statements;
};
