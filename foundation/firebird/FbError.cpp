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
