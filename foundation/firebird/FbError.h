#pragma once

#include "foundation/ExceptionPos.h"

#include <QVector>

// An error reported by the Firebird client or server. The message is the server's own text (several lines joined
// by "\n", as Firebird formats them, e.g. "violation of FOREIGN KEY constraint \"FK_X\" on table \"T\""), so that
// callers can show it unchanged or recognise it.
class EFbError : public ExceptionPos
{
public:
    EFbError(QString message, QVector<qint64> gdsCodes, QString sql, std::exception_ptr inner);

    // The ISC error codes of the status vector, in order (isc_arg_gds entries only).
    const QVector<qint64> &gdsCodes() const { return m_codes; }
    bool hasGdsCode(qint64 code) const { return m_codes.contains(code); }
    // The statement was stopped by FbDatabase::cancelOperation.
    bool cancelled() const;
    // Whether another connection's change, not yet committed, stands in the way: a locked row, a deadlock or an
    // update conflict. Callers turn it into their own "someone else is changing this" message.
    bool isLockConflict() const;
    // Whether a table is in use by another connection (a schema change waits for it).
    bool isObjectInUse() const;
    // The statement text that failed, when the error came from a statement.
    const QString &sql() const { return m_sql; }

private:
    QVector<qint64> m_codes;
    QString m_sql;
};
