#pragma once

#include "client/workspace/MDI.h"
#include "foundation/Variant.h"

#include <functional>

class TPageCon;
class TPnCrdDesig;
class TPnObjTreeChkTbl;
class TPnTbl;
class TPnTblDefRow;
class TPnTblDepChild;
class TPnTblDepParent;
class TPnTblFld;
class TPnTblObj;
class TPnTblTbl;
class TWinDetCheckList;

// The configurator: the objects on the left and, for the focused object, tabs with its fields, its child links
// (with the views of the focused link and their columns), the links in which it is the child, its cards (with the
// card designer), its views (with their columns) and its detail books (with their tabs). Every list is a grid over a
// catalog table with the focused object as parent; changes go through the catalog cards. Closing stores the user
// columns of all its grids. OnObjChangeData is called with the object's key whenever the object grid changed a row
// (the main window rebuilds its "Данные" menu).
class TMDIConf : public TMDI
{
    Q_OBJECT
public:
    explicit TMDIConf(QWidget *AParent = nullptr);
    ~TMDIConf() override;

    TPnTblObj *PnTblObj = nullptr;
    TPnTblFld *PnTblFld = nullptr;
    TPnTblDepChild *PnTblDepChildObj = nullptr;
    TPnTblTbl *PnTblChildTbl = nullptr;
    TPnObjTreeChkTbl *PnChildTbl = nullptr;
    TPnTblDepParent *PnTblDepParent = nullptr;
    TPnTblDefRow *PnTblCrd = nullptr;
    TPnCrdDesig *PnCrdDesig = nullptr;
    TPnTblTbl *PnTblTbl = nullptr;
    TPnObjTreeChkTbl *PnObjTbl = nullptr;
    TPnTblDefRow *PnTblDetBk = nullptr;
    TWinDetCheckList *WinDetCheckList = nullptr;
    TPageCon *pc = nullptr;
    std::function<void(qint64 AObjId)> OnObjChangeData;

    // The focused object, null when none.
    TObj *CurrentObj() const;
    void Refresh();

protected:
    void FormClose() override;

private:
    void ObjFocusChanged();
    void ObjChangeData();
    void DepFocusChanged();
    QList<TPnTbl *> Grids() const;
    void SetTblId(TPnObjTreeChkTbl *AEditor, const Variant &ATblId);
};

// Registers the configurator as the window of the "Настройки" menu's configurator item; AOnObjChangeData is given
// to every window it makes.
void RegisterMDIConf(std::function<void(qint64 AObjId)> AOnObjChangeData);
