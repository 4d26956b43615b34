/*
 * Builds one tab and one notice grid per field pair of TNotice, each opened for the current user.
 * The grids are kept in PnTblList so they can be refreshed together and their columns saved on
 * close.
 */
#include "client/output/MDINotice.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/DB.h"
#include "client/output/PnTblNotice.h"
#include "client/outputcore/Notice.h"
#include "client/workspace/Align.h"
#include "client/workspace/PageCon.h"

TMDINotice::TMDINotice(TNotice *ANotice, QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtNotice;
    setWindowTitle(QStringLiteral("Напоминания"));
    resize(600, 400);
    m_pageCon = new TPageCon(this, TBevelEdges(0));
    ::SetAlign(m_pageCon, TAlign::alClient);
    for (const auto &pair : ANotice->FldPairList) {
        TObj *obj = pair->DateFld->Obj();
        // The tab caption is the object name, ">", then the date field's name, for example
        // "Заказы>Срок".
        TTabSh *sheet = m_pageCon->AddTabSh(obj->Name() + QStringLiteral(">") + pair->DateFld->Name());
        auto *pn = new TPnTblNotice(sheet, pair.get());
        ::SetAlign(pn, TAlign::alClient);
        pn->InitByUser(obj, nullptr, DB().CurrentUserId);
        pn->Open();
        PnTblList.push_back(pn);
    }
    // With no pairs there is no tab, so activation and focus are skipped.
    if (!PnTblList.empty()) {
        m_pageCon->SetActiveTabShIndex(0);
        PnTblList.front()->SetFocus();
    }
}

void TMDINotice::RefreshAll()
{
    for (TPnTblNotice *pn : PnTblList) {
        pn->Close();
        pn->Open();
    }
}

void TMDINotice::FormClose()
{
    for (TPnTblNotice *pn : PnTblList)
        pn->SaveUserColumns();
}

void RegisterMDINotice(TNotice *ANotice)
{
    // The factory captures the ANotice pointer, so every window it creates reads that same
    // notice's pairs.
    RegisterMDIFactory(TMDIType::mtNotice, [ANotice](TObj *) -> TMDI * { return new TMDINotice(ANotice); });
}
