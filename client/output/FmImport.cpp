/*
 * Hosts an import panel, created with its close button, in a modal dialog. The panel's close
 * request ends the dialog through done, which leaves the dialog open while the panel refuses.
 */
#include "client/output/FmImport.h"

#include "client/engine/Tbl.h"
#include "client/output/PnImport.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/PnTbl.h"

#include <QTreeView>

TFmImport::TFmImport() : TForm(nullptr)
{
    FormInit(this, true);
    setWindowTitle(QStringLiteral("Импорт"));
    resize(384, 400);
    m_pnImport = new TPnImport(this, true);
    m_pnImport->OnClose = [this] { done(mrOk); };
}

void TFmImport::done(int r)
{
    if (!m_pnImport->CanClose())
        return;
    TForm::done(r);
}

bool TFmImport::Execute(TPnTbl *APnTbl)
{
    TFmImport fm;
    TPnImport *pn = fm.PnImport();
    pn->DefaultValues = &APnTbl->DefaultValues();
    // A grid with a Dep imports under its parent row. Any other grid imports straight into its
    // object.
    if (TDep *dep = APnTbl->Tbl()->Dep())
        pn->Init(dep, APnTbl->ParentId());
    else
        pn->Init(APnTbl->Obj());
    CenterForm(APnTbl->Grid(), &fm);
    fm.ShowModal();
    return pn->Imported;
}

void RegisterTblImport()
{
    TPnTbl::ImportEditor() = [](TPnTbl *APnTbl) { return TFmImport::Execute(APnTbl); };
}
