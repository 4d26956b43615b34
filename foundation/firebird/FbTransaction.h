#pragma once

#include <QStringList>

namespace Firebird { class ITransaction; }

class FbDatabase;

// A transaction with explicit parameters, named as Firebird names them: "read", "write", "read_committed",
// "rec_version", "no_rec_version", "nowait", "wait", "concurrency", "consistency".
// Work not committed is rolled back when the transaction is destroyed or its database closes.
class FbTransaction
{
public:
    FbTransaction(FbDatabase &db, QStringList params);
    ~FbTransaction();
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    FbDatabase *database() const { return m_db; }
    const QStringList &params() const { return m_params; }

    void start();
    void commit();
    void rollback();
    // Commits and keeps the transaction context open.
    void commitRetaining();
    bool active() const { return m_tr != nullptr; }

    Firebird::ITransaction *handle() const;

    // Called by the database when it closes or is destroyed.
    void releaseHandles();
    void databaseGone();

private:
    QByteArray buildTpb() const;
    void end(bool commit);

    FbDatabase *m_db;
    QStringList m_params;
    Firebird::ITransaction *m_tr = nullptr;
};

// Commits on request; rolls back in its destructor otherwise. Starts the transaction when it is not active.
//
//   FbTransactionGuard g(tr);
//   ... statements on tr ...
//   g.commit();
class FbTransactionGuard
{
public:
    explicit FbTransactionGuard(FbTransaction &tr);
    ~FbTransactionGuard();
    FbTransactionGuard(const FbTransactionGuard &) = delete;
    FbTransactionGuard &operator=(const FbTransactionGuard &) = delete;
    void commit();

private:
    FbTransaction &m_tr;
    bool m_done = false;
};
