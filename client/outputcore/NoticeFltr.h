#pragma once

#include "client/outputcore/FldPair.h"
#include "foundation/Variant.h"

#include <memory>

class TFltr;
class TFltrIt;
class TSQL;

// The filter of the due reminders of one notice field: with an owner field, a root "and" of "owner field equal to
// AUserId" and "notice field less than or equal to" a moment; without one, that second node alone. AMomentNode is
// the node whose value is the moment (set it before each opening: now, by the local clock).
std::unique_ptr<TFltr> NoticeFltrNew(const TFldPair &APair, qint64 AUserId, TFltrIt *&AMomentNode);
// The present moment by the local clock, as a date-time value (reminders follow the machine's clock, not the
// service's).
Variant NoticeNow();

// The select of the due reminders of one notice field as the user's grid of its object would list them: bound to
// the object (the user's row rights), with the reminder filter of NoticeFltrNew and the hidden filters of the
// object. Shared by the reminders' count (TNoticeThread) and `dbadmin notices`, so both count the same rows.
struct TNoticeSelect
{
    std::unique_ptr<TFltr> Fltr;  // added to the statement, which refers to it: keep it while the statement lives
    TFltrIt *Moment = nullptr;    // the node whose value is the moment
    int DateCol = -1;             // the column of the notice field
};
TNoticeSelect NoticeSelectNew(TSQL &ASQL, const TFldPair &APair, qint64 AUserId);
