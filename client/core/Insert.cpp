/*
 * Holds one prepared insert whose key is either a named parameter, filled from the table's
 * sequence on each call, or gen_id written into the text. Each call binds the values by field
 * name.
 */
#include "client/core/Insert.h"

#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

TInsert::TInsert(TDB &db, const QString &ATable, const QStringList &AFields, bool AReturnID)
    : m_db(db), IBSQL(db.CreateIBSQLC()), m_fields(AFields), m_returnId(AReturnID),
      m_pkField(ATable + QStringLiteral("_ID"))
{
    if (AFields.isEmpty())
        RaiseErr(QStringLiteral("TInsert: Не заданы поля."));
    // The key field and its sequence are both named <table>_ID: for ORD the key is ":ORD_ID" or
    // "gen_id(ORD_ID,1)".
    const QString key = AReturnID ? QStringLiteral(":") + m_pkField
                                  : QStringLiteral("gen_id(") + m_pkField + QStringLiteral(",1)");
    IBSQL->setSQL(TDB::InsRowText(ATable, AFields, key));
}

TInsert::~TInsert() = default;

QString TInsert::SQLText() const
{
    return IBSQL->sql();
}

qint64 TInsert::Insert(const QList<Variant> &AValues)
{
    // Values pair with AFields by position, so a count mismatch raises before anything is bound.
    if (AValues.size() != m_fields.size())
        RaiseErrFmt(QStringLiteral("TInsert.Insert: Число полей (%d) не совпадает с числом значений (%d)."),
                    {m_fields.size(), AValues.size()});
    qint64 id = -1;
    if (m_returnId) {
        id = m_db.GetGenId(m_pkField, 1);
        IBSQL->setParam(m_pkField, id);
    }
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        IBSQL->setParam(m_fields[i], AValues[i]);
    IBSQL->execQuery();
    return id;
}
