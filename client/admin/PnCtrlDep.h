#pragma once

#include "client/workspace/PnCtrl.h"

class TRecDep;

// The controls of the link card over a link record (TRecDep): the child object is chosen among the objects; an
// existing link keeps its child object and field (the foreign key is made once).
class TPnCtrlDep : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TRecDep *RecDep() const;
    void SetRecId(qint64 AId) override;

protected:
    std::unique_ptr<TRec> CreateRec() override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;
};
