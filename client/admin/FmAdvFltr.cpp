/*
 * Builds the advanced filter form and wires its three panes. The field tree (PnFld) is the drag
 * source for the condition tree (PnCon), and the condition tree's current condition is edited in
 * the parameter pane (PnPar). The filter being edited lives in PnCon and is reached through
 * Fltr(). The tool bar commands load, save, rename and delete FLTR rows and rebuild the Open
 * submenu from FFltrSaveList. SetFldValue supplies both that list and the FFldValue that
 * ReloadList and SetHead reuse later.
 */
#include "client/admin/FmAdvFltr.h"

#include "client/admin/PnCon.h"
#include "client/admin/PnPar.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrItException.h"
#include "client/engine/FltrSave.h"
#include "client/engine/FltrSaveList.h"
#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/SPanel.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

namespace {

// Shown alone for an unsaved filter, and as the prefix before the quoted name of an opened one.
const QString Caption = QStringLiteral("Сложный фильтр");

} // namespace

TFmAdvFltr::TFmAdvFltr(TObj *AObj, TFld *AFld)
    : TForm(nullptr), Obj(AObj), Fld(AFld), FFltrSaveList(std::make_unique<TFltrSaveList>())
{
    FormInit(this, true);
    resize(560, 400);

    MyToolBar = new TMyToolBar(this);
    MyToolBar->AddBtn(TBtnType::btNew, QStringLiteral("Новый"), [this](QObject *) { New(); });
    tbOpen = MyToolBar->AddBtnSubmenu(TBtnType::btOpen, QStringLiteral("Открыть"), {});
    tbSave = MyToolBar->AddBtnSubmenu(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { Save(); },
                                      nullptr, true);
    MyToolBar->AddBtn(TBtnType::btSaveAs, QStringLiteral("Сохранить как"), [this](QObject *) { SaveAs(); }, tbSave);
    MyToolBar->AddBtn(TBtnType::btOther, QStringLiteral("Переименовать"), [this](QObject *) { Rename(); });
    MyToolBar->AddBtn(TBtnType::btOther, QStringLiteral("Удалить"), [this](QObject *) { Delete(); });

    PnBotBtns = new TPnBotBtns(this);
    PnBotBtns->AddOkCancel([this](QObject *) { Ok(); }, {});

    auto *left = new TSPanel(this);
    // setFixedWidth forces the width to 200; lifting the minimum and maximum afterwards keeps that
    // width but lets the splitter resize the panel.
    left->setFixedWidth(200);
    left->setMinimumWidth(0);
    left->setMaximumWidth(QWIDGETSIZE_MAX);
    left->resize(200, left->height());
    ::SetAlign(left, TAlign::alLeft);
    TWinTitle::CreateAll(left, QStringLiteral("Поля"));
    PnFld = new TPnObjTree(left);
    ::SetAlign(PnFld, TAlign::alClient);
    PnFld->SetObj(Obj);
    PnFld->SetDragMode(true);
    SplitterCreate(this, TAlign::alLeft, 201);

    auto *client = new TSPanel(this);
    ::SetAlign(client, TAlign::alClient);
    PnPar = new TPnPar(client);
    PnPar->SetBevelEdges(beBottom);
    ::SetAlign(PnPar, TAlign::alBottom);
    PnPar->Init();
    SplitterCreate(client, TAlign::alBottom, 0);
    PnCon = new TPnCon(client);
    ::SetAlign(PnCon, TAlign::alClient);
    PnCon->PnFld = PnFld;

    // Moving to another condition shows its parameters, dropping a field puts focus on the value
    // editor, and a parameter edit refreshes the current condition in the tree.
    PnCon->OnChange = [this] { PnPar->SetFltrIt(PnCon->FltrIt()); };
    PnCon->OnDrop = [this] { PnPar->SetValueFocus(); };
    PnPar->OnChange = [this] { PnCon->UpdateCurrent(); };
    UpdateCaption();
}

TFmAdvFltr::~TFmAdvFltr() = default;

TFltr &TFmAdvFltr::Fltr() const { return PnCon->Fltr(); }

void TFmAdvFltr::SetFldValue(const Variant &AValue)
{
    FFldValue = AValue;
    FFltrSaveList->Load(Fld, FFldValue);
    // A menu item that FltrMenuSave maps to no saved filter does nothing when clicked.
    FltrMenuFill(MyToolBar, tbOpen, *FFltrSaveList, false, false, [this](QObject *AItem) {
        if (const TFltrSave *s = FltrMenuSave(AItem))
            Open(s->Id);
    });
    CheckOpen();
    // Reading the list for a new grid value is not a change made in this run, so the caller is not
    // asked to refill its menu.
    UpdatedFltrList = false;
}

bool TFmAdvFltr::Execute(QWidget *AParent)
{
    UpdateCaption();
    CenterForm(AParent, this);
    PnCon->vt()->setFocus();
    return ShowModal() == mrOk;
}

void TFmAdvFltr::UpdateCaption()
{
    const TFltr &f = Fltr();
    // For a filter opened under the name N, the title is the caption, a space, then N in double
    // quotes.
    setWindowTitle(f.Id().isEmpty() ? Caption : QStringLiteral("%1 \"%2\"").arg(Caption, f.Name()));
}

void TFmAdvFltr::CheckOpen()
{
    TIntegerList ids;
    // Only the opened saved filter is checked; an unsaved filter, whose Id is empty, leaves no
    // item checked.
    if (!Fltr().Id().isEmpty())
        ids << Fltr().Id().toInt();
    FltrMenuSetChecks(tbOpen, ids);
}

void TFmAdvFltr::ReloadList()
{
    FFltrSaveList->Load(Fld, FFldValue);
    FltrMenuFill(MyToolBar, tbOpen, *FFltrSaveList, false, false, [this](QObject *AItem) {
        if (const TFltrSave *s = FltrMenuSave(AItem))
            Open(s->Id);
    });
    // Any save, rename or delete that reloads the list raises the flag the caller checks after
    // Execute.
    UpdatedFltrList = true;
}

void TFmAdvFltr::New()
{
    PnCon->Clear();
    // A null Id makes the next Save treat the filter as new and ask for a name.
    Fltr().SetId(Variant::null());
    Fltr().SetName(QString());
    UpdateCaption();
    CheckOpen();
}

void TFmAdvFltr::Open(qint64 AId)
{
    PnCon->LoadFltr(AId);
    UpdateCaption();
    CheckOpen();
}

void TFmAdvFltr::SetHead(const QString &AName)
{
    TFltr &f = Fltr();
    // Binding the filter to column Fld with value FFldValue is what puts it in this grid's saved
    // list.
    f.Set(Fld->Field(), FFldValue);
    f.SetUsrId(DB().CurrentUserId);
    f.SetName(AName);
}

void TFmAdvFltr::Save()
{
    TFltr &f = Fltr();
    // An already saved filter is written back under its Id and name, without asking.
    if (!f.Id().isEmpty()) {
        f.Save(false);
        return;
    }
    // With an empty ST_ID there is no report row to attach the filter to, so an error is raised
    // before any name is asked.
    if (Fld->Field() == QLatin1String("ST_ID") && FFldValue.isEmpty())
        RaiseErr(QStringLiteral("Перед сохранением фильтра нужно сохранить отчет."), this);
    QString name;
    // Cancelling the name dialog leaves the filter unsaved.
    if (!EditStrDlg(QStringLiteral("Сохранение фильтра"), name, this))
        return;
    SaveNew(name);
}

void TFmAdvFltr::SaveNew(const QString &AName)
{
    TFltr &f = Fltr();
    SetHead(AName);
    f.SetAccFId(DB().AccFToCode(afNoAcc));
    f.Save(false);
    ReloadList();
    UpdateCaption();
    CheckOpen();
}

void TFmAdvFltr::SaveAs()
{
    TFltr &f = Fltr();
    // An unsaved filter has nothing to copy, so Save As behaves as Save.
    if (f.Id().isEmpty()) {
        Save();
        return;
    }
    QString name = f.Name();
    if (!EditStrDlg(QStringLiteral("Сохранение фильтра как"), name, this))
        return;
    // Clearing the Id makes SaveNew store a copy; the opened row keeps its old name and
    // conditions.
    f.SetId(Variant::null());
    SaveNew(name);
}

void TFmAdvFltr::Rename()
{
    TFltr &f = Fltr();
    // Renaming an unsaved filter means naming it for the first time, which Save does.
    if (f.Id().isEmpty()) {
        Save();
        return;
    }
    QString name = f.Name();
    if (!EditStrDlg(QStringLiteral("Переименование фильтра"), name, this))
        return;
    SetHead(name);
    f.Save(true);
    ReloadList();
    UpdateCaption();
    CheckOpen();
}

void TFmAdvFltr::Delete()
{
    TFltr &f = Fltr();
    if (f.Id().isEmpty())
        return;
    if (MsgDlg(QStringLiteral("Удалить фильтр?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    TDB &db = DB();
    // The FLTR row is deleted inside a change transaction.
    InChangeTransaction(db, [&] { db.DelRows(QStringLiteral("FLTR"), {QStringLiteral("FLTR_ID")}, {f.Id()}); });
    // New runs first so the editor no longer points at the deleted Id, and then the menu is
    // rebuilt without that row.
    New();
    ReloadList();
}

void TFmAdvFltr::Ok()
{
    try {
        // Fltr().Check reports a failing condition by throwing EFltrItException carrying that
        // condition.
        Fltr().Check();
    } catch (const EFltrItException &e) {
        PnCon->SetFocusFltrIt(e.FltrIt());
        PnPar->SetValueFocus();
        // Before re-raising, focus goes to the failing condition and its value; the message is
        // then raised anchored at the condition tree.
        throw ExceptionPos(e.message(), PnCon);
    }
}
