#pragma once

#include <QString>

#include <functional>

class TDB;

// Helpers of the benchmarks that build a large database once and keep it between runs.

// A file in the folder "bench-data" beside the build's bin folder (created when missing).
QString BenchDataPath(const QString &AFileName);
// Opens the database at APath inside this process, as the tests do, and makes the gateway DB().
void OpenBenchDb(TDB &ADB, const QString &APath);
// Opens the database at APath as DB() the way a client does after a login: the catalog loaded, the administrator
// signed in (so that the history triggers record the person) and the administrator's rights read.
void OpenAsAdmin(TDB &ADB, const QString &APath);
// Gives the signed-in user full rights and the right to add on an object (committed); reload the rights after.
void GrantFull(TDB &ADB, const QString &ATable);
// Rows per second of ARows rows written by AWrite in one change transaction, from its start to its commit.
double RowsPerSecond(TDB &ADB, int ARows, const std::function<void()> &AWrite);
// Runs one statement (PSQL blocks allowed) in a change transaction of its own and commits it.
void ExecCommitted(TDB &ADB, const QString &ASql);
// The database of a benchmark in bench-data, built once: AFill gets a fresh version-20 database opened as DB(); the
// result is marked with INFO ASId = AVersion and only then takes its name, so that a missing, older or half-built
// database is built again on the next run. Returns its path.
QString BenchData(const QString &AFileName, const QString &ASId, const QString &AVersion,
                  const std::function<void(TDB &)> &AFill);
