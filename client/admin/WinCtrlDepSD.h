#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/WinCtrlObjEditBtn.h"

#include <memory>

class TFltr;

// The link of a summary trigger: in the source roles the links in which the card field's object ObjId is the child
// (the source rows are that object's rows), in the destination role the links in which it is the parent.
class TWinCtrlDepSD : public TWinCtrlObjEditBtn
{
public:
    explicit TWinCtrlDepSD(TCtrl *ACtrl);
    ~TWinCtrlDepSD() override;

    TTriRole FldTri = TTriRole::Dst;
    Variant ObjId = Variant::null();

protected:
    void InitSelVal(TFmSelVal *AFmSelVal) override;

private:
    std::unique_ptr<TFltr> FFltr;
};
