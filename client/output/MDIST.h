#pragma once

#include "client/workspace/MDI.h"
#include "foundation/Variant.h"

class TPnST;
class TPnTbl;

// The reports window: the saved pivot reports (a table panel of ST) on the left, the report panel on the right.
// The focused report is loaded into the panel; its read-only rules follow the user's rights on that row (or, with no
// row focused, the right to add reports). A report saved for the first time gets its row through the table panel's
// card.
class TMDIST : public TMDI
{
    Q_OBJECT
public:
    explicit TMDIST(QWidget *AParent = nullptr);

    TPnTbl *PnTbl() const { return m_pnTbl; }
    TPnST *PnST() const { return m_pnST; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void RowFocusChanged();
    Variant NeedId();

    TPnTbl *m_pnTbl = nullptr;
    TPnST *m_pnST = nullptr;
    bool m_adding = false;
};

// Makes ShowMDI open reports windows (TMDIType::mtST).
void RegisterMDIST();
