/*
 * Writes catalog rows through TDB::InsRow and then creates the matching schema object. Each public
 * call runs in a transaction that is committed on success; on any exception it is rolled back and
 * the exception is rethrown. ObjId finds an object by its table name, and InsFld adds a FLD row;
 * both run in the caller's transaction. AddObj uses two transactions, because the ObjId lookup
 * made for the key field must see the committed OBJ row.
 */
#include "tests/support/database/TestConfigurator.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"

#include <QStringList>

qint64 TestConfigurator::ObjId(const QString &table)
{
    // SelVals selects OBJ_ID from the OBJ row whose OBJ_TABLE equals table, and the result is
    // converted with toInt.
    return m_db.SelVals(QStringLiteral("OBJ_ID"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_TABLE")}, {table}).toInt();
}

qint64 TestConfigurator::InsFld(const QString &table, const QString &field, TFldType type, const QString &name,
                           bool notNull, int length, bool acc)
{
    // Only string fields keep the given length; every other type stores 1, so an ftInt field gets
    // FLD_LEN 1 whatever length says. An empty name falls back to the field name, and the flags
    // are stored as 1 or 0.
    return m_db.InsRow(QStringLiteral("FLD"),
                       {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_FIELD"), QStringLiteral("FLDTYPE_ID"),
                        QStringLiteral("FLD_LEN"), QStringLiteral("FLD_NOTNULL"), QStringLiteral("FLD_NAME"),
                        QStringLiteral("FLD_ACC")},
                       {ObjId(table), field, m_db.FldTypeToCode(type), type == ftStr ? length : 1, notNull ? 1 : 0,
                        name.isEmpty() ? field : name, acc ? 1 : 0},
                       true);
}

qint64 TestConfigurator::AddObj(const QString &table, const QString &name)
{
    m_db.StartTransaction();
    try {
        const qint64 id = m_db.InsRow(QStringLiteral("OBJ"),
                                      {QStringLiteral("OBJ_TABLE"), QStringLiteral("OBJ_NAME"),
                                       QStringLiteral("OBJ_NAME2"), QStringLiteral("OBJ_META")},
                                      {table, name, name, 0}, true);
        // The table's key column is the table name plus _ID, so CITY gets CITY_ID.
        m_db.CreateTable(table, table + QStringLiteral("_ID"));
        m_db.CommitTransaction();
        // The key field needs the object row committed for ObjId, which reads through the read transaction.
        m_db.StartTransaction();
        InsFld(table, table + QStringLiteral("_ID"), ftPK, QStringLiteral("Код"), true, 1, false);
        m_db.CommitTransaction();
        return id;
    } catch (...) {
        // A failure can come between the first commit and the second start, when no transaction is
        // open, so the rollback is tried only when one is active.
        if (m_db.ActiveTransaction())
            m_db.RollbackTransaction();
        throw;
    }
}

qint64 TestConfigurator::AddFld(const QString &table, const QString &field, TFldType type, const QString &name,
                           bool notNull, int length)
{
    m_db.StartTransaction();
    try {
        const qint64 id = InsFld(table, field, type, name, notNull, length, false);
        m_db.CreateField(table, field, notNull, false, type, length);
        m_db.CommitTransaction();
        return id;
    } catch (...) {
        m_db.RollbackTransaction();
        throw;
    }
}

qint64 TestConfigurator::AddLink(const QString &table, const QString &field, const QString &parentTable, bool notNull,
                            const QString &name, bool acc, TFKRule rule)
{
    m_db.StartTransaction();
    try {
        const qint64 id = InsFld(table, field, ftFK, name, notNull, 1, acc);
        // The DEP row ties the new field to the parent object, using the code of the chosen rule.
        m_db.InsRow(QStringLiteral("DEP"),
                    {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"), QStringLiteral("FKRULE_ID")},
                    {ObjId(parentTable), id, m_db.FKRuleToCode(rule)}, true);
        m_db.CreateField(table, field, notNull, false, ftFK, 1);
        // The foreign key points at the parent's key column, parentTable plus _ID, which is the
        // name AddObj gives it.
        m_db.CreateFK(table, parentTable, field, parentTable + QStringLiteral("_ID"), rule);
        m_db.CommitTransaction();
        return id;
    } catch (...) {
        m_db.RollbackTransaction();
        throw;
    }
}
