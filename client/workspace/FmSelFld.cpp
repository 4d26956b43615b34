/*
 * Lets the user pick one field from a TPnObjTree; Init must give it the object before Execute runs
 * the dialog. The OK button runs Ok, which copies the tree's current field into FFld, so Fld stays
 * null unless OK succeeded. A double click goes through the same OK button, and so through the
 * same check.
 */
#include "client/workspace/FmSelFld.h"

#include "client/workspace/CenterForm.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"

TFmSelFld::TFmSelFld() : TForm(nullptr)
{
    FormInit(this, true);
    setWindowTitle(QStringLiteral("Выбор поля"));
    resize(300, 300);
    FPnObjTree = new TPnObjTree(this);
    ::SetAlign(FPnObjTree, TAlign::alClient);
    FPnBotBtns = new TPnBotBtns(this);
    FPnBotBtns->AddOkCancel([this](QObject *) { Ok(); }, [](QObject *) {});
    FPnObjTree->OnDblClick = [this] {
        // Only a field node counts; a double click on any other node does nothing.
        if (FPnObjTree->Fld())
            if (TBotBtn *ok = FPnBotBtns->GetButton(TBotBtnType::bbtOk))
                ok->Click();
    };
}

TFmSelFld::~TFmSelFld() = default;

void TFmSelFld::Init(TObj *AObj) { FPnObjTree->SetObj(AObj); }

const TFldList &TFmSelFld::Path() const { return FPnObjTree->Path(); }

void TFmSelFld::Ok()
{
    // RaiseErr is handed the tree, so the message names the control to fix.
    if (!FPnObjTree->Fld())
        RaiseErr(QStringLiteral("Нужно выделить поле."), FPnObjTree);
    FFld = FPnObjTree->Fld();
}

bool TFmSelFld::Execute(QWidget *AParentPosition)
{
    CenterForm(AParentPosition, this);
    FPnObjTree->vt()->setFocus();
    return ShowModal() == mrOk;
}
