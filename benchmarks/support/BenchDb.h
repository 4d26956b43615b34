#pragma once

#include <QString>

class TDB;

// Helpers of the benchmarks that build a large database once and keep it between runs.

// A file in the folder "bench-data" beside the build's bin folder (created when missing).
QString BenchDataPath(const QString &AFileName);
// Opens the database at APath inside this process, as the tests do, and makes the gateway DB().
void OpenBenchDb(TDB &ADB, const QString &APath);
// Runs one statement (PSQL blocks allowed) in a change transaction of its own and commits it.
void ExecCommitted(TDB &ADB, const QString &ASql);
