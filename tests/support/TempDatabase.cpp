/*
 * Creates an embedded database file in a temporary folder at construction and keeps one attachment
 * to it that db() reopens on demand. Each exec runs one statement in its own write transaction and
 * commits it. InfoTableScript builds a statement list of the kind exec(QStringList) runs.
 */
#include "tests/support/TempDatabase.h"

#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

TempDatabase::TempDatabase(const QString &fileName)
    : m_dirPath(m_dir.path()), m_path(m_dir.filePath(fileName)), m_db(std::make_unique<FbDatabase>())
{
    m_db->setDatabaseName(m_path);
    m_db->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                     QStringLiteral("lc_ctype=UTF8")});
    m_db->createDatabase();
}

TempDatabase::~TempDatabase() = default;

const QString &TempDatabase::dir() const
{
    return m_dirPath;
}

FbDatabase &TempDatabase::db()
{
    // Reopens after close(), so exec and db() work again once the test has closed its own
    // attachment.
    if (!m_db->connected())
        m_db->open();
    return *m_db;
}

void TempDatabase::exec(const QString &sql)
{
    FbTransaction tr(db(), {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
    // g.commit is reached only when execQuery returns normally; if the statement throws, the
    // transaction is left uncommitted.
    FbTransactionGuard g(tr);
    FbStatement q(db(), &tr);
    // Without the parameter check, a colon inside a statement is not taken as a parameter marker.
    q.setParamCheck(false);
    q.setSQL(sql);
    q.execQuery();
    g.commit();
}

void TempDatabase::exec(const QStringList &script)
{
    for (const QString &sql : script)
        exec(sql);
}

void TempDatabase::close()
{
    m_db->close();
}

QStringList InfoTableScript(const QString &dbver, const QString &updateStatus, const QString &guid,
                            bool withUpdateStatus)
{
    QStringList s{
        QStringLiteral("create table INFO (INFO_ID integer not null primary key, INFO_SID varchar(50), "
                       "INFO_VALUE varchar(250))"),
        QStringLiteral("insert into INFO values (1, 'dbver', '%1')").arg(dbver),
        QStringLiteral("insert into INFO values (2, 'guid', '%1')").arg(guid),
    };
    // Without the UpdateStatus row the table holds only the dbver and guid rows, with ids 1 and 2.
    if (withUpdateStatus)
        s << QStringLiteral("insert into INFO values (3, 'UpdateStatus', '%1')").arg(updateStatus);
    return s;
}
