#pragma once

#include "client/workspace/Form.h"

class TPnImport;
class TPnTbl;

// The modal import dialog of a table panel: "Импорт", client area 384 × 400, an import panel with "Импорт" and
// "Закрыть". Every way of closing asks the panel first (a running import is aborted, unsaved links confirmed).
class TFmImport : public TForm
{
    Q_OBJECT
public:
    TFmImport();

    TPnImport *PnImport() const { return m_pnImport; }

    // Imports into the grid's object, or under its parent row for a link's grid, starting from the grid's default
    // values; true when something was imported (the grid then reloads).
    static bool Execute(TPnTbl *APnTbl);

    void done(int r) override;

private:
    TPnImport *m_pnImport = nullptr;
};

// Gives table panels their "Импорт" command (TPnTbl::ImportEditor).
void RegisterTblImport();
