#pragma once

#include "client/workspace/SPanel.h"

#include <functional>
#include <memory>

class TFltrIt;
class TWinCtrl;
class TWinCtrlComboBox;
class TWinCtrlObjEditBtn;
class TWinTitle;

// The parameters of the focused condition of the filter editor: negation, condition type, value kind, the value
// (one control per field type, or the function list) and the lag of a date function. The lists offer what
// FltrItChoices gives for the node; every change is written back into the node at once (a lag of 0 as Null) and
// reported through OnChange. A group shows its type only; no node shows everything empty and read-only. UI thread
// only.
class TPnPar : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnPar(QWidget *AOwner);
    ~TPnPar() override;

    // Creates the controls (once).
    void Init();
    TFltrIt *FltrIt() const { return FFltrIt; }
    void SetFltrIt(TFltrIt *AFltrIt);
    // Focuses the value control shown now.
    void SetValueFocus();
    std::function<void()> OnChange;

    TWinTitle *WinTitle = nullptr;
    std::unique_ptr<TWinCtrl> wcNot, wcLag, wcStr, wcD, wcDT, wc182, wc183, wc184, wcInt, wcCB;
    std::unique_ptr<TWinCtrlObjEditBtn> wcFK;
    std::unique_ptr<TWinCtrlComboBox> wcType, wcTypeOfValue, wcFn;
    TWinCtrl *CurValueWC = nullptr;

private:
    void SetCurrentControl();
    void SetReadOnly();
    void Change(TWinCtrl *ASender);
    TWinCtrl *ValueControlFor(const TFltrIt &AIt) const;

    TFltrIt *FFltrIt = nullptr;
    bool FSetting = false;
};
