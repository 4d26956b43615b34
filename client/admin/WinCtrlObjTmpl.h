#pragma once

#include "client/workspace/WinCtrlEdBt.h"

#include <functional>

class TObj;
class TObjValueList;

// The value template of an object on the object card: the box edits the template text ("%s", "№ %s от %s"), the
// button opens the editor of the template's fields (TWinObjValue) on a copy of the list; OK there copies the list
// back and marks it modified. Read-only hides the button, and so does a filter card (ShowTmplButton false). The
// card wires it to its record: List gives the list being edited, Obj the object whose fields may be chosen (null
// while the object is not saved yet: its fields do not exist then).
class TWinCtrlObjTmpl : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;

    std::function<TObjValueList &()> List;
    std::function<TObj *()> Obj;
    // Called after the list was changed in the editor.
    std::function<void()> OnListChange;
    // Off in a filter card: there is no template to edit.
    void SetShowTmplButton(bool AValue);

    void ButtonClick() override;
    void SetReadOnly(bool AValue) override;

protected:
    void CreateControl(QWidget *AParent) override;

private:
    bool FShowTmplButton = true;
};
