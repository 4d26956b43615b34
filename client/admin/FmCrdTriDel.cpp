/*
 * Builds the delete confirmation from card "Del" of TRI. Its Recalc box starts checked without
 * firing its change handler and without marking the card modified. Recalc() returns false when the
 * box is missing or its value is empty.
 */
#include "client/admin/FmCrdTriDel.h"

#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"

TFmCrdTriDel::TFmCrdTriDel(TObj *ATriObj) : TFmCrd(ATriObj, cmCustom)
{
    NoDetail = true;
}

void TFmCrdTriDel::Init()
{
    InitBySId(QStringLiteral("Del"));
    setWindowTitle(QStringLiteral("Подтверждение"));
    if (TWinCtrl *w = wcRecalc()) {
        w->SetValueNoOnChange(true);
        w->SetModified(false);
    }
}

void TFmCrdTriDel::Save() { FPnCtrl->CheckMand(); }

TWinCtrl *TFmCrdTriDel::wcRecalc() const { return FPnCtrl->GetWinCtrlByCtrlSId(QStringLiteral("Recalc")); }

bool TFmCrdTriDel::Recalc() const
{
    TWinCtrl *w = wcRecalc();
    return w && !w->Value().isEmpty() && w->Value().toBool();
}
