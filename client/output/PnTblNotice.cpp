/*
 * Shows one notice field's due records. The constructor attaches a user-bound extra filter, Open
 * sets its moment before each load, and AddColumn sorts by the date field.
 */
#include "client/output/PnTblNotice.h"

#include "client/catalog/TblIt.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/outputcore/NoticeFltr.h"

TPnTblNotice::TPnTblNotice(QWidget *AOwner, TFldPair *AFldPair) : TPnTbl(AOwner), FldPair(AFldPair)
{
    FltrNotice = NoticeFltrNew(*AFldPair, DB().CurrentUserId, m_moment);
    AddExtraFltr(FltrNotice.get());
}

TPnTblNotice::~TPnTblNotice()
{
    // Detached before FltrNotice frees the filter, so that the base grid keeps no pointer to it.
    RemoveExtraFltr(FltrNotice.get());
}

void TPnTblNotice::Open(const Variant &ASelId)
{
    m_moment->SetValue(NoticeNow());
    TPnTbl::Open(ASelId);
}

void TPnTblNotice::AddColumn(TTblIt *ATblIt)
{
    if (ATblIt->Fld() == FldPair->DateFld) {
        ATblIt->SetSortPos(0);
        ATblIt->SetDesc(true);
    } else {
        ATblIt->SetSortPos(Variant::null());
    }
    TPnTbl::AddColumn(ATblIt);
}
