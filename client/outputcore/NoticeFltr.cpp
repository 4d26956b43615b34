/*
 * Builds the due-reminder filter and the select around it that the reminder count runs. The moment
 * node is handed back so callers can move the moment before each opening.
 */
#include "client/outputcore/NoticeFltr.h"

#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/SQL.h"
#include "client/catalog/Fld.h"
#include "foundation/DateSerial.h"

#include <QDateTime>

std::unique_ptr<TFltr> NoticeFltrNew(const TFldPair &APair, qint64 AUserId, TFltrIt *&AMomentNode)
{
    auto f = std::make_unique<TFltr>();
    TFltrIt *parent = nullptr;
    if (APair.OwnFld) {
        // With an owner field, an "and" node becomes the root and both conditions hang under it;
        // without one, parent stays null and the moment node is itself the root.
        parent = f->AddChildAnd(nullptr);
        f->AddChild(parent, Variant::null(), APair.OwnFld, nullptr, false, fitEqual, fitvConst, AUserId, fifNone,
                    nullptr, Variant::null());
    }
    AMomentNode = f->AddChild(parent, Variant::null(), APair.DateFld, nullptr, false, fitLessEqual, fitvConst,
                              NoticeNow(), fifNone, nullptr, Variant::null());
    return f;
}

Variant NoticeNow()
{
    return Variant::fromDateTime(DateSerial::fromDateTime(QDateTime::currentDateTime()));
}

TNoticeSelect NoticeSelectNew(TSQL &ASQL, const TFldPair &APair, qint64 AUserId)
{
    TNoticeSelect sel;
    ASQL.SetObj(APair.DateFld->Obj());
    sel.DateCol = ASQL.AddFld(APair.DateFld);
    sel.Fltr = NoticeFltrNew(APair, AUserId, sel.Moment);
    ASQL.AddFltr(sel.Fltr.get());
    ASQL.AddHideFltrs();
    return sel;
}
