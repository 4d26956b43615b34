#pragma once

#include "client/outputcore/FldPair.h"
#include "foundation/Variant.h"

#include <memory>

class TFltr;
class TFltrIt;

// The filter of the due reminders of one notice field: with an owner field, a root "and" of "owner field equal to
// AUserId" and "notice field less than or equal to" a moment; without one, that second node alone. AMomentNode is
// the node whose value is the moment (set it before each opening: now, by the local clock).
std::unique_ptr<TFltr> NoticeFltrNew(const TFldPair &APair, qint64 AUserId, TFltrIt *&AMomentNode);
// The present moment by the local clock, as a date-time value (reminders follow the machine's clock, not the
// service's).
Variant NoticeNow();
