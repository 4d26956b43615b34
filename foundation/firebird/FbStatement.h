#pragma once

#include "foundation/Variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class FbDatabase;
class FbTransaction;

// A statement prepared once and executed as often as needed. Parameters are written as ":NAME" in the text (the
// same name may occur several times) and bound by type, never pasted into the SQL. After execQuery a select is
// positioned on its first row (eof() tells whether there was one) and next() moves on; other statements report
// rowsAffected(). Columns are read as Variant by position or by name.
//
//   FbStatement q(db, &tr);
//   q.setSQL("select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN");
//   q.setParam("USR_LOGIN", login);
//   for (q.execQuery(); !q.eof(); q.next())
//       use(q.field("USR_ID").toInt(), q.field(1).toString());
//
// Errors are EFbError with the server's text and the statement text. Text blobs read and write as strings.
class FbStatement
{
public:
    explicit FbStatement(FbDatabase &db, FbTransaction *tr = nullptr);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    FbDatabase *database() const { return m_db; }
    FbTransaction *transaction() const { return m_tr; }
    void setTransaction(FbTransaction *tr);

    // Setting new text closes and unprepares the statement and forgets the parameter values.
    void setSQL(const QString &sql);
    const QString &sql() const { return m_sql; }
    // With parameter checking off (for PSQL bodies, where ":VAR" means a variable), the text goes to the server
    // unchanged and takes no parameters.
    void setParamCheck(bool on);

    void prepare();
    bool prepared() const;

    // The parameter name of each position, in upper case.
    const QStringList &paramNames() const;
    bool hasParam(const QString &name) const;
    // Binds every position with this name; an unknown name raises. Unassigned binds NULL.
    void setParam(const QString &name, const Variant &value);
    void setParamAt(int position, const Variant &value);
    void clearParams();

    void execQuery();
    bool next();
    bool eof() const { return m_eof; }
    void close();
    bool open() const;

    int fieldCount() const;
    QString fieldName(int index) const;
    // Index of the column with this name (case-insensitive), or -1.
    int fieldIndex(const QString &name) const;
    Variant field(int index) const;
    // Raises when the statement has no column of this name.
    Variant field(const QString &name) const;

    // Rows inserted, updated or deleted by the last execution.
    qint64 rowsAffected() const { return m_rowsAffected; }

    // Called by the database when it closes or is destroyed.
    void releaseHandles();
    void databaseGone();

private:
    struct Impl;
    void requireRow() const;

    FbDatabase *m_db;
    FbTransaction *m_tr;
    QString m_sql;
    bool m_paramCheck = true;
    bool m_eof = true;
    qint64 m_rowsAffected = -1;
    std::unique_ptr<Impl> d;
};
