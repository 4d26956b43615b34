/*
 * Runs the administrator tool in-process and captures its exit code and both output streams as
 * text. QueryValue and ExecSql share runStatement, which opens a fresh attachment and transaction
 * for each statement.
 */
#include "tests/support/database/DbAdminRun.h"

#include "database/lib/DbAdmin.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/database/TemplateDb.h"

#include <QTextStream>

DbAdminResult RunDbAdmin(const QStringList &AArgs)
{
    DbAdminResult r{0, {}, {}};
    QTextStream out(&r.out), err(&r.err);
    // The password pair is appended after the caller's own arguments.
    r.code = DbAdmin::Run(AArgs + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")}, out, err);
    return r;
}

namespace {

void runStatement(const QString &APath, const QString &ASql, bool AWrite, Variant *AValue)
{
    FbDatabase db;
    db.setParams(TestDbParams());
    db.setDatabaseName(APath);
    db.open();
    // Reads use a read-only transaction that is never committed; writes are committed only after
    // the statement has run and been closed without an exception.
    FbTransaction tr(db, {AWrite ? QStringLiteral("write") : QStringLiteral("read"), QStringLiteral("read_committed"),
                          QStringLiteral("rec_version")});
    FbTransactionGuard g(tr);
    FbStatement q(db, &tr);
    // Test statements are literal: a colon in a trigger body or a string is not a parameter.
    q.setParamCheck(false);
    q.setSQL(ASql);
    q.execQuery();
    if (AValue)
        *AValue = q.eof() ? Variant::null() : q.field(0);
    q.close();
    if (AWrite)
        g.commit();
}

} // namespace

Variant QueryValue(const QString &APath, const QString &ASql)
{
    Variant v;
    runStatement(APath, ASql, false, &v);
    return v;
}

void ExecSql(const QString &APath, const QString &ASql)
{
    runStatement(APath, ASql, true, nullptr);
}
