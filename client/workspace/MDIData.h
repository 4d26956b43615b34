#pragma once

#include "client/workspace/MDI.h"

class TPnGrpTbl;

// The data window of one object: its grid with the group tree, captioned with the object's plural name. Closing
// stores the user's columns.
class TMDIData : public TMDI
{
    Q_OBJECT
public:
    explicit TMDIData(TObj *AObj, QWidget *AParent = nullptr);

    TPnGrpTbl *PnGrpTbl() const { return m_pnGrpTbl; }
    // "Data_" and the object's table.
    QString LayoutKey() const override;
    // The grid.
    void FocusWork() override;

protected:
    void FormClose() override;

private:
    TPnGrpTbl *m_pnGrpTbl = nullptr;
};

// Makes ShowMDI open data windows (TMDIType::mtData).
void RegisterMDIData();
