/*
 * Classifies a Firebird error by looking for given ISC codes among the gds codes stored with it.
 * Each check is a membership test, so a code counts wherever it sits in the vector.
 */
#include "foundation/firebird/FbError.h"

#include "foundation/firebird/FbApi.h"

EFbError::EFbError(QString message, QVector<qint64> gdsCodes, QString sql, std::exception_ptr inner)
    : ExceptionPos(std::move(message), nullptr, std::move(inner)), m_codes(std::move(gdsCodes)), m_sql(std::move(sql))
{
}

bool EFbError::cancelled() const
{
    return hasGdsCode(isc_cancelled);
}

bool EFbError::isLockConflict() const
{
    constexpr qint64 lockConflict = 335544345, deadlock = 335544336, updateConflict = 335544451;
    return hasGdsCode(lockConflict) || hasGdsCode(deadlock) || hasGdsCode(updateConflict);
}

bool EFbError::isObjectInUse() const
{
    constexpr qint64 objInUse = 335544453;
    return hasGdsCode(objInUse);
}
