#pragma once

#include "foundation/Variant.h"

#include <QString>
#include <QStringList>

// Running the administrator's tool in-process and reading a test database with plain SQL, for the tests of its
// commands and of the windows that share their logic.
//
//   const DbAdminResult r = RunDbAdmin({"rows", path, "TBL7", "--as", "admin"});
//   EXPECT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
//   EXPECT_EQ(QueryValue(path, "select count(*) from TBL7").toInt(), 3);

struct DbAdminResult
{
    int code;
    QString out, err;
};

// Runs dbadmin with AArgs as its command line, adding the password of the test databases.
DbAdminResult RunDbAdmin(const QStringList &AArgs);

// The first column of the first row ASql returns on the database at APath; Null when it returns no row.
Variant QueryValue(const QString &APath, const QString &ASql);

// Runs one statement on the database at APath in its own transaction and commits it.
void ExecSql(const QString &APath, const QString &ASql);
