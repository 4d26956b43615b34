#include "client/app/ReportFltrEditor.h"

#include "client/admin/FmAdvFltr.h"
#include "client/engine/Fltr.h"
#include "client/output/PnST.h"

void RegisterReportFltrEditor()
{
    TPnST::AdvFltrEditor() = [](TPnST *APnST, TFltr &AResult) {
        auto *fm = APnST->findChild<TFmAdvFltr *>(QString(), Qt::FindDirectChildrenOnly);
        // An editor made for another object (the report's object changed, or another report was loaded) goes.
        if (fm && fm->Obj != APnST->Obj()) {
            delete fm;
            fm = nullptr;
        }
        if (!fm) {
            fm = new TFmAdvFltr(APnST->Obj(), APnST->AdvFltrFld());
            fm->setParent(APnST, fm->windowFlags());
        }
        // A new report gets its key when it is saved.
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
