/*
 * Installs the panel's advanced-filter callback, which finds or builds a TFmAdvFltr as a direct
 * child of the panel, runs it modally, refills the filter menu when saved filters changed and
 * copies the filter out only on OK.
 */
#include "client/admin/AdvFltrEditor.h"

#include "client/admin/FmAdvFltr.h"
#include "client/engine/Fltr.h"
#include "client/workspace/PnTbl.h"

void RegisterAdvFltrEditor()
{
    TPnTbl::AdvFltrEditor() = [](TPnTbl *APnTbl, TFltr &AResult) {
        // FindDirectChildrenOnly limits the search to this panel's own editor, so an editor
        // belonging to a nested panel is never reused.
        auto *fm = APnTbl->findChild<TFmAdvFltr *>(QString(), Qt::FindDirectChildrenOnly);
        if (!fm) {
            fm = new TFmAdvFltr(APnTbl->Obj(), APnTbl->AdvFltrFld());
            fm->setParent(APnTbl, fm->windowFlags());
            fm->SetFldValue(APnTbl->AdvFltrFldValue());
        }
        const bool ok = fm->Execute(APnTbl);
        if (fm->UpdatedFltrList) {
            fm->UpdatedFltrList = false;
            APnTbl->RefillFltrMenu();
        }
        if (ok)
            AResult.Assign(fm->Fltr());
        return ok;
    };
}
