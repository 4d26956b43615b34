#pragma once

#include <QString>
#include <QStringList>

// Databases made from the shipped template, for tests of every layer that needs a real catalog. Each call writes
// a new file at `path` (which must not exist); the first call of a test program builds the template database once
// and later calls copy it, so a fresh database costs a file copy.
//
//   TempDir dir;                       // any temporary folder
//   CreateV20Database(dir.filePath("t.fdb"));
//   TDB db; db.SetDatabaseName(...); db.Connect();

// The connection parameters the tests use for embedded databases.
QStringList TestDbParams();

// A database at version 1, exactly as the template ships it.
void CreateV1Database(const QString &path);
// A database raised by the catalog upgrade from version 1 to `version` (2 .. 20).
void CreateDatabaseAtVersion(const QString &path, int version);
// A database at the current version 20.
void CreateV20Database(const QString &path);

// The value of an INFO row, or an empty text when the row is missing.
QString InfoValue(const QString &path, const QString &sid);
