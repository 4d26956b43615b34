#pragma once

#include "foundation/Variant.h"

#include <QStringList>

class TUOA;

// Writes a user's rights on one object through a record of UOA: an existing row (Id set) is loaded and changed, an
// unsaved one is inserted with the defaults of UOA and takes the new key as its Id. A level of aNoAcc is written as
// Null. Columns named in ALeave are not written (another editor owns them). Runs inside the caller's change
// transaction.
void SaveUOA(TUOA &AUOA, const QStringList &ALeave = {});

// Called inside a catch block around a write of UOA: when the error is another administrator's save of the same
// user's rights on the same object at the same moment (the unique key UK_UOA on user and object, or the row
// locked by that save), raises "Права этого пользователя на объект \"%s\" в это же время сохраняет другой
// администратор. ..." instead; any other error is passed on as it was.
[[noreturn]] void RethrowUOAConflict(const Variant &AObjId);
