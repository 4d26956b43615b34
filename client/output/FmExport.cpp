/*
 * Puts an export panel in a modal dialog and feeds it either a table panel's open select or a
 * pivot grid. Execute gives the panel the grid's SQL with its filter parameters and a callback
 * that describes each column. ExecuteGrid switches the panel to grid export instead. The panel's
 * close request ends the dialog through done, which returns without closing while the panel
 * refuses.
 */
#include "client/output/FmExport.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/TblIt.h"
#include "client/engine/SQL.h"
#include "client/engine/SecretFld.h"
#include "client/output/PnExport.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/TblModel.h"
#include "foundation/firebird/FbStatement.h"

#include <QTreeView>

TFmExport::TFmExport(const QString &AFileName, const QString &ACaption) : TForm(nullptr)
{
    FormInit(this, true);
    setWindowTitle(ACaption);
    resize(384, 104);
    m_pnExport = new TPnExport(this, AFileName);
    m_pnExport->OnClose = [this] { done(mrOk); };
}

void TFmExport::done(int r)
{
    if (!m_pnExport->CanClose())
        return;
    TForm::done(r);
}

void TFmExport::Execute(TPnTbl *APnTbl)
{
    TFmExport fm(APnTbl->Obj()->Name2());
    TPnExport *pn = fm.PnExport();
    pn->IBSQLS->setSQL(APnTbl->SelectSQL().GetSelectSQL(true, false));
    APnTbl->SelectSQL().SetFltrParams(*pn->IBSQLS);
    pn->vt = APnTbl->Grid();
    TTblModel *model = APnTbl->Model();
    // The callback captures the model rather than the panel. It maps a logical column to its
    // caption, column number and field type (ftStr for a column without a field), and to whether
    // the field is secret.
    pn->TblColumn = [model](int ALogical) {
        TTblIt *it = model->Column(ALogical);
        return TExportColumn{it->Capt(), it->ColNum, it->Fld() ? it->Fld()->FldType() : ftStr, IsSecretFld(it->Fld())};
    };
    CenterForm(APnTbl->Grid(), &fm);
    fm.ShowModal();
}

void TFmExport::ExecuteGrid(QTreeView *AGrid, const QString &AFileName, const QString &ACaption)
{
    TFmExport fm(AFileName, ACaption);
    TPnExport *pn = fm.PnExport();
    pn->ExportType = TExportType::etVT;
    pn->vt = AGrid;
    CenterForm(AGrid, &fm);
    fm.ShowModal();
}

void RegisterTblExport()
{
    TPnTbl::ExportEditor() = [](TPnTbl *APnTbl) { TFmExport::Execute(APnTbl); };
}
