/*
 * Shows a TObjValueList as a one-column list and edits it. Add and Delete change List first, then
 * ShowList rebuilds the whole model from it, so after each rebuild model row i is List[i]. Focused
 * and Focus depend on that match. Insert and Delete pressed in the tree are caught by eventFilter
 * and run the same commands as the toolbar buttons.
 */
#include "client/admin/WinObjValue.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/workspace/App.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/FmSelFld.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/SPanel.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"

#include <QKeyEvent>
#include <QStandardItemModel>

TWinObjValue::TWinObjValue(TObj *AObj) : TForm(nullptr), FObj(AObj)
{
    FormInit(this, true);
    resize(300, 300);
    // The window is titled with the name of the OBJVALUE object.
    setWindowTitle(ObjList().GetObjByTable(QStringLiteral("OBJVALUE"))->Name());
    auto *panel = new TSPanel(this);
    ::SetAlign(panel, TAlign::alClient);
    FMyToolBar = new TMyToolBar(panel);
    // After any toolbar button, the keyboard returns to the tree.
    FMyToolBar->OnBtnClick = [this](QObject *) { Fvt->setFocus(); };
    FMyToolBar->AddBtn(TBtnType::btAdd, QStringLiteral("Добавить"), [this](QObject *) { Add(); });
    FMyToolBar->AddBtn(TBtnType::btDel, QStringLiteral("Удалить"), [this](QObject *) { Delete(); });
    Fvt = VTCreate(panel, TVT::vkTree, TAlign::alClient, beTop);
    FModel = new QStandardItemModel(this);
    Fvt->setModel(FModel);
    Fvt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fvt->setRootIsDecorated(false);
    // Removed again in the destructor.
    Fvt->installEventFilter(this);
    FPnBotBtns = new TPnBotBtns(this);
    // The handlers do nothing: Execute judges the result only by ShowModal returning mrOk.
    FPnBotBtns->AddOkCancel([](QObject *) {}, [](QObject *) {});
}

TWinObjValue::~TWinObjValue() { Fvt->removeEventFilter(this); }

QString TWinObjValue::Text(const TObjValue &AValue)
{
    QString text;
    // Example: path [Клиент] with field Название gives "Клиент>Название". With no field, the text
    // ends with the last ">".
    for (TFld *f : AValue.Path)
        text += f->Name() + QLatin1Char('>');
    return text + (AValue.Fld() ? AValue.Fld()->Name() : QString());
}

bool TWinObjValue::Execute(QWidget *AParentPosition)
{
    ShowList();
    // On an empty list Focus ignores row 0, so no row is current.
    Focus(0);
    CenterForm(AParentPosition, this);
    Fvt->setFocus();
    return ShowModal() == mrOk;
}

void TWinObjValue::ShowList()
{
    FModel->clear();
    for (TObjValue *v : List)
        FModel->appendRow(new QStandardItem(Text(*v)));
}

TObjValue *TWinObjValue::Focused() const
{
    const int row = Fvt->currentIndex().row();
    // With no current row the row is -1, which gives nullptr.
    return row >= 0 && row < List.Count() ? List[row] : nullptr;
}

void TWinObjValue::Focus(int ARow)
{
    if (ARow >= 0 && ARow < FModel->rowCount())
        Fvt->setCurrentIndex(FModel->index(ARow, 0));
}

void TWinObjValue::Add()
{
    TFmSelFld dlg;
    dlg.Init(FObj);
    if (!dlg.Execute(Fvt))
        return;
    auto value = std::make_unique<TObjValue>(ObjList());
    value->SetObj(FObj);
    value->SetFld(dlg.Fld());
    // HasPath is set only when the chosen field was reached through at least one link.
    value->SetHasPath(!dlg.Path().IsEmpty());
    value->Path.Assign(dlg.Path());
    List.Add(std::move(value));
    ShowList();
    Focus(List.Count() - 1);
}

void TWinObjValue::Delete()
{
    TObjValue *value = Focused();
    if (!value)
        return;
    if (MsgDlg(QStringLiteral("Удалить поле?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    // The row is read before the delete. Focus then stays on the same index, or moves to the new
    // last row: with 3 rows, deleting row 2 focuses row 1. Deleting the only row calls Focus(-1),
    // which does nothing.
    const int row = Fvt->currentIndex().row();
    List.Delete(value);
    ShowList();
    Focus(row < List.Count() ? row : List.Count() - 1);
}

bool TWinObjValue::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == Fvt && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            // Errors are shown here instead of leaving the event filter.
            try {
                key == Qt::Key_Insert ? Add() : Delete();
            } catch (...) {
                ShowCurrentException(Fvt);
            }
            // The key is consumed, so the tree does not handle it as well.
            return true;
        }
    }
    return TForm::eventFilter(AWatched, AEvent);
}
