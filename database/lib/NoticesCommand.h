#pragma once

struct DbAdminArgs;
class QTextStream;

// dbadmin notices LOCATION --as LOGIN: the user's due reminders, as the notices window lists them: for every notice
// field (object > field) the records the user may see whose moment has come (by this machine's clock), owned by the
// user when the object has an owner field, newest first; then the total. Returns the exit code.
int NoticesCommand(const DbAdminArgs &AArgs, QTextStream &AOut, QTextStream &AErr);
