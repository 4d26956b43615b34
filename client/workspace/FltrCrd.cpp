/*
 * Turns the values entered on a filter card into a filter. It walks the card's control tree depth
 * first and adds one condition for each modified field control with a non-empty value, all under a
 * single AND root. Strings match by containing, and the listed key, logical, numeric and date
 * types match by equality; any other field type raises at APos.
 */
#include "client/workspace/FltrCrd.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"

#include <functional>

void FltrCrdToFltr(TFmCrd &ACrd, TFltr &AFltr, QObject *APos)
{
    AFltr.Clear();
    TFltrIt *root = AFltr.AddChildAnd(nullptr);
    bool any = false;
    std::function<void(TWinCtrl *)> walk = [&](TWinCtrl *wc) {
        const TCtrl *ctrl = wc->Ctrl();
        TFld *fld = ctrl ? ctrl->Fld() : nullptr;
        // Only controls the user changed count, so the card's default values do not filter.
        if (fld && wc->Modified()) {
            const Variant value = wc->Value();
            if (!value.isEmpty()) {
                TFltrItType type = fitEqual;
                switch (fld->FldType()) {
                case ftStr:
                    type = fitContaining;
                    break;
                case ftPK: case ftFK: case ftBool: case ftInteg: case ftNum182: case ftNum183: case ftNum184:
                case ftDate: case ftDateTime:
                    type = fitEqual;
                    break;
                default:
                    RaiseErr(QStringLiteral("TPnTbl.btFltrClick: Неизвестный тип поля."), APos);
                }
                AFltr.AddChild(root, Variant::null(), fld, nullptr, false, type, fitvConst, value, fifNone, nullptr,
                               Variant::null());
                any = true;
            }
        }
        // Children are walked whether or not the control itself has a field.
        for (int i = 0; i < wc->Count(); ++i)
            walk(wc->Items(i));
    };
    if (TWinCtrl *rootCtrl = ACrd.PnCtrl()->RootWinCtrl())
        walk(rootCtrl);
    // With no condition added the filter is cleared, leaving no empty AND group.
    if (!any)
        AFltr.Clear();
}
