#pragma once

#include "client/admin/MDISaving.h"

#include <memory>

class TFld;
class TFltr;
class TPageCon;
class TPnAccFltr;
class TPnObj;
class TPnTbl;
class TPnTblFltr;
class TPnUsr;

// The filters window "Фильтры": the saved filters of every object and link (tab "Данные") and of every pivot
// report (tab "Сводные таблицы"), narrowed by the owner chosen in the user tree and by the object, link or report,
// and on the right who may use the focused filter (TPnAccFltr). The rights are written when another filter is
// focused, when the window is deactivated and when it is closed; a failed write is shown.
class TMDIFltr : public TMDISaving
{
    Q_OBJECT
public:
    explicit TMDIFltr(QWidget *AParent = nullptr);
    ~TMDIFltr() override;

    TPnUsr *PnUsr = nullptr;
    TPnObj *PnObj = nullptr;
    TPnTbl *PnTblST = nullptr;
    TPnTblFltr *PnTblFltrDat = nullptr;
    TPnTblFltr *PnTblFltrST = nullptr;
    TPnAccFltr *PnAccFltr = nullptr;
    TPageCon *PC = nullptr;

    // Shows the rights of the filter focused in the grid of the active tab.
    void ShowFocusedFltr();
    // Writes the focused filter's rights; raises on failure.
    void SaveChanges() override;

private:
    // The two grid filters made anew from the current choices: the kind of filter, not for developers, and the
    // chosen owner, object or link, and report.
    void BuildFilters();
    void Reopen(TPnTbl *APnTbl);

    std::unique_ptr<TFltr> FltrDat, FltrST;
    TFld *FldObj = nullptr;
    TFld *FldDep = nullptr;
};

// Makes ShowMDI open the filters window (TMDIType::mtFltr).
void RegisterMDIFltr();
