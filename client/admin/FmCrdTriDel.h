#pragma once

#include "client/workspace/FmCrd.h"

class TWinCtrl;

// The confirmation before a summary trigger is deleted (card "Del" of TRI, custom mode, captioned
// "Подтверждение"): its one check box, checked at start, asks whether the existing data is recalculated (the
// trigger's contribution taken away). OK only runs the mandatory check.
class TFmCrdTriDel : public TFmCrd
{
    Q_OBJECT
public:
    explicit TFmCrdTriDel(TObj *ATriObj);

    void Init() override;
    void Save() override;
    // The check box "Пересчитать существующие данные".
    TWinCtrl *wcRecalc() const;
    bool Recalc() const;
};
