/*
 * Builds the link card's controls over a TRecDep record. The child-object picker is given the
 * objects table to choose from, and once a record is loaded by id, its child object and field
 * controls become read-only.
 */
#include "client/admin/PnCtrlDep.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/engine/RecDep.h"
#include "client/workspace/WinCtrlObjEditBtn.h"

TRecDep *TPnCtrlDep::RecDep() const { return static_cast<TRecDep *>(FRec.get()); }

std::unique_ptr<TRec> TPnCtrlDep::CreateRec() { return std::make_unique<TRecDep>(); }

std::unique_ptr<TWinCtrl> TPnCtrlDep::CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl)
{
    std::unique_ptr<TWinCtrl> w = TPnCtrl::CreateWinCtrl(AParent, ACtrl);
    // Only a control over OBJ_ID_V that the base made as an object edit button gets the OBJ object
    // as its list; any other control is returned unchanged.
    if (ACtrl->Fld() && ACtrl->Fld()->Field() == QLatin1String("OBJ_ID_V"))
        if (auto *edBt = dynamic_cast<TWinCtrlObjEditBtn *>(w.get()))
            edBt->Obj = ObjList().GetObjByTable(QStringLiteral("OBJ"));
    return w;
}

void TPnCtrlDep::SetRecId(qint64 AId)
{
    TPnCtrl::SetRecId(AId);
    // Applied after the base call; a field with no control on the card gives null and is skipped.
    for (const char *f : {"OBJ_ID_V", "FLD_FIELD_V", "FLD_NOTNULL_V"})
        if (TWinCtrl *w = GetWinCtrlByField(QString::fromLatin1(f)))
            w->SetReadOnly(true);
}
