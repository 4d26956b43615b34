#include "client/app/ReportFltrEditor.h"

#include "client/admin/FmAdvFltr.h"
#include "client/engine/Fltr.h"
#include "client/output/PnST.h"

void RegisterReportFltrEditor()
{
    TPnST::AdvFltrEditor() = [](TPnST *APnST, TFltr &AResult) {
        auto *fm = APnST->findChild<TFmAdvFltr *>(QString(), Qt::FindDirectChildrenOnly);
        // An editor made for another object or another report (one was loaded since) goes; a new report keeps its
        // editor when it is saved and gets its key.
        if (fm && (fm->Obj != APnST->Obj() || (!fm->FldValue().isEmpty() && fm->FldValue() != APnST->Id()))) {
            delete fm;
            fm = nullptr;
        }
        if (!fm) {
            fm = new TFmAdvFltr(APnST->Obj(), APnST->AdvFltrFld());
            fm->setParent(APnST, fm->windowFlags());
        }
        if (fm->FldValue() != APnST->Id())
            fm->SetFldValue(APnST->Id());
        const bool ok = fm->Execute(APnST);
        if (fm->UpdatedFltrList) {
            fm->UpdatedFltrList = false;
            APnST->RefillFltrMenu();
        }
        if (ok)
            AResult.Assign(fm->Fltr());
        return ok;
    };
}
