#pragma once

#include <functional>

// Runs after every commit of the gateway's change transaction (TDB::CommitTransaction), on the UI thread. The main
// window asks the reminders for a new count there, so that a record saved as due already is counted at once.
// Empty by default; one handler per process.
std::function<void()> &AfterCommit();
