#pragma once

#include <QStringList>

class TUOA;

// Writes a user's rights on one object through a record of UOA: an existing row (Id set) is loaded and changed, an
// unsaved one is inserted with the defaults of UOA and takes the new key as its Id. A level of aNoAcc is written as
// Null. Columns named in ALeave are not written (another editor owns them). Runs inside the caller's change
// transaction.
void SaveUOA(TUOA &AUOA, const QStringList &ALeave = {});
