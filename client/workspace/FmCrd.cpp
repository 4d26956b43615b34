/*
 * Builds and runs a record card. The constructor loads nothing: one of the Init functions loads
 * the card definition, and BuildForm lays out the control panel, the optional detail books under a
 * splitter and the bottom buttons. OK runs Save, which writes the record through WriteRecord and
 * PostRecord. Cancel and Esc run CancelCheck, which may raise Abort to keep the card open. While
 * visible, the form filters the whole application's key presses to map Enter and Esc to its
 * buttons and snaps the user's resizes to a grid; a registry of per-table factories lets CrdCreate
 * pick the card class.
 */
#include "client/workspace/FmCrd.h"

#include "client/catalog/Crd.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/FmCrdUsr.h"
#include "client/workspace/FmHist.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinDetBk.h"
#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolTip>

namespace {

// Fixed heights that BuildForm adds for the bottom button panel and the splitter, and that
// resizeEvent subtracts before snapping.
constexpr int BotBtnsHeight = 41;
constexpr int SplitterHeight = 3;

QHash<QString, TCrdFactory> &crdFactories()
{
    // A function-local static, so the registry exists before any registration runs.
    static QHash<QString, TCrdFactory> f;
    return f;
}

// The hourglass while a card writes its record.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFmCrd::TFmCrd(TObj *AObj, TCardMode ACardMode)
    : TForm(nullptr), FObj(AObj), FCardMode(ACardMode), FCrd(std::make_unique<TCrd>(AObj))
{
    FormInit(this, true);
    // Ctrl+H: the record's change history; a change put back there is read into the card again.
    if (ACardMode == cmEdit && AObj->Hist()) {
        auto *history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
        connect(history, &QShortcut::activated, this, [this] {
            try {
                TFmHist dlg(FObj, RecId(), this);
                // Reading the same id again reloads the controls and reopens the detail books with
                // the restored values.
                dlg.OnChanged = [this] { SetRecId(RecId()); };
                dlg.Fill();
                dlg.ShowModal();
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        });
    }
}

TFmCrd::~TFmCrd()
{
    // showEvent installed the filter on the whole application, so a form destroyed while shown
    // would otherwise stay registered.
    qApp->removeEventFilter(this);
    FWinDetBk.reset();
}

void TFmCrd::Init() { InitByUser(Variant(DB().CurrentUserId)); }

void TFmCrd::InitById(int ACrdId)
{
    FCrd->LoadById(ACrdId);
    BuildForm();
}

void TFmCrd::InitBySId(const QString &ASId)
{
    FCrd->LoadBySId(ASId);
    BuildForm();
}

void TFmCrd::InitByUser(const Variant &AUserId)
{
    FUserId = AUserId;
    FCrd->LoadByUser(AUserId.toInt());
    BuildForm();
}

void TFmCrd::CreatePnCtrl()
{
    FPnCtrl = new TPnCtrl(this);
    FPnCtrl->SetAlign(TAlign::alTop);
    FPnCtrl->Init(FCrd.get());
}

void TFmCrd::CreateDetBk()
{
    FWinDetBk = std::make_unique<TWinDetBk>(this, FDetPanel);
    if (FObj)
        FWinDetBk->Init(FObj, FUserId);
}

void TFmCrd::AddButtons()
{
    FPnBotBtns->AddOkCancel(
        [this](QObject *) {
            Save();
            FSavedForDetail = false;
        },
        [this](QObject *) { CancelCheck(); });
}

void TFmCrd::BuildForm()
{
    // FBuilt stays false while building, so the snapping in resizeEvent and eventFilter ignores
    // the sizes set here.
    FBuilt = false;
    int width = int(FCrd->Width());
    const int heightAtr = int(FCrd->HeightAtr());
    const int heightDet = int(FCrd->HeightDet());

    CreatePnCtrl();
    // The designer shows the card as stored; elsewhere captions that do not fit get room.
    if (FCardMode != cmDesig)
        width += FPnCtrl->FitLabels();
    FPnCtrl->resize(width, heightAtr);

    if (FObj)
        switch (FCardMode) {
        case cmAdd: setWindowTitle(FObj->Name() + QStringLiteral(" (добавление)")); break;
        case cmEdit: setWindowTitle(FObj->Name() + QStringLiteral(" (изменение)")); break;
        case cmFltr: setWindowTitle(QStringLiteral("Фильтр")); break;
        case cmDesig: setWindowTitle(FObj->Name() + QStringLiteral(" (настройка)")); break;
        case cmCustom: setWindowTitle(FObj->Name()); break;
        }

    if (!NoDetail) {
        FDetPanel = new TSPanel(this);
        CreateDetBk();
        // The detail panel is built on trial: without a detail book or without links it is dropped
        // again, and the form gets no splitter.
        if (!FWinDetBk || !FWinDetBk->HasLinks()) {
            FWinDetBk.reset();
            delete FDetPanel;
            FDetPanel = nullptr;
        }
    }
    if (FDetPanel) {
        FSp = SplitterCreate(this, TAlign::alTop, heightAtr);
        FDetPanel->resize(width, heightDet);
        FDetPanel->SetAlign(TAlign::alClient);
        FWinDetBk->EnableAddBtn();
        FWinDetBk->OnNeedParentPost = [this](TWinDet *) { DetNeedParentPost(); };
        FWinDetBk->OnAfterChange = [this](TWinDet *) { FPnCtrl->RefreshArgFlieds(); };
        // The panel's resizes are watched so that dragging the splitter snaps the control area
        // (see eventFilter).
        FPnCtrl->installEventFilter(this);
    } else
        FPnCtrl->SetAlign(TAlign::alClient);

    FPnBotBtns = new TPnBotBtns(this);
    AddButtons();
    FPnBotBtns->SetShowLine(!FSp);
    // Example: control area 200 and detail area 150 give 200 + 41 + 150 + 3 = 394; without details
    // the height is 241. FBuiltSize keeps it so that a resize to exactly that size is not snapped.
    int height = heightAtr + BotBtnsHeight;
    if (FSp)
        height += heightDet + SplitterHeight;
    resize(width, height);
    FBuiltSize = QSize(width, height);
    FBuilt = true;
}

bool TFmCrd::Execute(QWidget *AParent)
{
    // The check runs only when a record is loaded; it raises instead of returning false.
    if (FCardMode == cmEdit && FPnCtrl && FPnCtrl->Rec())
        FPnCtrl->Rec()->CheckAcc(aReadCrd, AParent);
    CenterForm(AParent, this);
    QToolTip::hideText();
    return ShowModal() == mrOk;
}

qint64 TFmCrd::RecId() const { return FPnCtrl ? FPnCtrl->RecId() : 0; }

void TFmCrd::SetRecId(qint64 AId)
{
    FPnCtrl->SetRecId(AId);
    if (FWinDetBk) {
        FWinDetBk->SetParentId(AId);
        FWinDetBk->Open();
    }
}

void TFmCrd::SetDefaultValues(TDep *ADep, const Variant &AParentId) { FPnCtrl->SetDefaultValues(ADep, AParentId); }

void TFmCrd::DisableNotFltrFields() { FPnCtrl->DisableNotFltrFields(); }

void TFmCrd::AddClearButton()
{
    FPnBotBtns->AddButton(QStringLiteral("Очистить"), [this](QObject *) { FPnCtrl->ClearValues(); }, 2,
                          TBotBtnType::bbtClear);
}

void TFmCrd::ActiveControl(const QString &AField)
{
    if (TWinCtrl *w = FPnCtrl->GetWinCtrlByField(AField))
        if (w->WinControl())
            w->WinControl()->setFocus();
}

int TFmCrd::HeightDet() const { return FDetPanel ? FDetPanel->height() : 0; }
void TFmCrd::SetAllowGrayed(bool AValue) { FPnCtrl->SetAllowGrayed(AValue); }
void TFmCrd::SetNoEvents(bool AValue) { FPnCtrl->SetNoEvents(AValue); }

void TFmCrd::SetFormParent(QWidget *AParent)
{
    setParent(AParent, Qt::Widget);
    show();
}

void TFmCrd::PostRecord(bool)
{
    FPnCtrl->Post();
}

void TFmCrd::WriteRecord(bool AIsNew)
{
    InChangeTransaction(DB(), [&] { PostRecord(AIsNew); });
}

// Rounds to the nearest multiple of 8: 403 becomes 400, 404 becomes 408.
int TFmCrd::SnapWidth(int AWidth) { return (AWidth + 4) / 8 * 8; }
int TFmCrd::Snap8(int AHeight) { return (AHeight + 4) / 8 * 8; }
// Whole rows of 22 plus 16, after taking off 5 pixels of slack: 100 gives 95 / 22 = 4 rows, so 88
// + 16 = 104; 121 gives 5 rows, so 126.
int TFmCrd::SnapCtrlHeight(int AHeight) { return (AHeight - 5) / 22 * 22 + 16; }

void TFmCrd::Save()
{
    // Typed text is committed before the NoPost check, so a card that does not save, such as the
    // quick filter, still has the values in its record.
    FPnCtrl->CommitTyped();
    if (NoPost)
        return;
    TRec *rec = FPnCtrl->Rec();
    const bool isNew = rec->New;
    // Without the edit right on an existing record nothing is written, yet the record is still
    // marked unmodified and OnCrdChange still fires.
    if (isNew || rec->CanAcc(aEdit)) {
        FPnCtrl->CheckMand();
        // If CheckMand raises, the hourglass is never set and nothing is written.
        TWaitCursor wait;
        WriteRecord(isNew);
    }
    // Clearing New and Modified makes a later Save update the record rather than add it, and stops
    // CancelCheck from asking.
    rec->New = false;
    rec->SetModifiedFalse();
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}

void TFmCrd::CancelCheck()
{
    if (NoCancel)
        return;
    if (FSavedForDetail) {
        // The record was saved only so that detail rows could be added to it: cancelling the card takes it back,
        // with those rows, unless the user keeps it.
        const int answer = MsgDlg(QStringLiteral("Запись уже сохранена, чтобы добавить в нее подчиненные записи. "
                                                 "Удалить ее вместе с подчиненными записями?"),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this);
        // Yes deletes the record and its rows, No keeps the record and closes, and Cancel or
        // closing the box raises Abort so that the card stays open.
        if (answer == mrYes)
            DeleteSavedForDetail();
        else if (answer != mrNo)
            Abort();
        return;
    }
    // An unchanged record closes without a question; a modified one closes only on Yes.
    if (FPnCtrl && FPnCtrl->Modified() &&
        MsgDlg(QStringLiteral("Отменить изменения?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        Abort();
}

void TFmCrd::reject()
{
    try {
        // CancelCheck signals "stay open" only through EAbort; catching it here keeps the dialog
        // up when the user presses Esc or closes the window.
        CancelCheck();
    } catch (const EAbort &) {
        return;
    }
    TForm::reject();
}

void TFmCrd::DeleteSavedForDetail()
{
    const qint64 id = RecId();
    DB().StartTransaction();
    try {
        TWaitCursor wait;
        // The rows of the detail books first (their links may forbid deleting a parent that has children), then
        // the record; rows further down go by their links' rules.
        if (FWinDetBk)
            for (int i = 0; i < FWinDetBk->Count(); ++i)
                if (auto *det = dynamic_cast<TWinDetTbl *>(FWinDetBk->Items(i)); det && det->Dep()) {
                    const TFld *link = det->Dep()->ChildFld();
                    DB().DelRows(link->Obj()->Table(), {link->Field()}, {id});
                }
        FPnCtrl->Rec()->Delete();
        DB().CommitTransaction();
    } catch (...) {
        DB().RollbackTransaction();
        throw;
    }
    FSavedForDetail = false;
    if (OnCrdDelete)
        OnCrdDelete(id);
}

void TFmCrd::DetNeedParentPost()
{
    // New must be read before Save clears it.
    const bool wasNew = FPnCtrl->Rec()->New;
    Save();
    if (wasNew)
        FSavedForDetail = true;
    if (wasNew && FWinDetBk) {
        // Only a record that was new gets a new id, so only then are the detail books pointed at
        // it and reopened.
        FWinDetBk->SetParentId(FPnCtrl->RecId());
        FWinDetBk->Open();
    }
}

bool TFmCrd::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The filter sees every key press in the application, so it acts only while the form is
    // visible and only for widgets inside this form.
    if (AEvent->type() == QEvent::KeyPress && isVisible()) {
        auto *w = qobject_cast<QWidget *>(AWatched);
        if (w && (w == this || isAncestorOf(w)) && FPnBotBtns) {
            auto *key = static_cast<QKeyEvent *>(AEvent);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                if (TBotBtn *b = FPnBotBtns->GetButton(TBotBtnType::bbtCancel)) {
                    b->click();
                    return true;
                }
            } else if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
                if (TBotBtn *b = FPnBotBtns->GetButton(TBotBtnType::bbtOk)) {
                    b->click();
                    return true;
                }
            }
        }
    }
    // FSnapping keeps the resize below from running this branch again; FBuilt excludes the sizes
    // set during BuildForm.
    if (AWatched == FPnCtrl && AEvent->type() == QEvent::Resize && FSp && FBuilt && !FSnapping) {
        const int h = FPnCtrl->height();
        const int snapped = SnapCtrlHeight(h);
        if (snapped != h && snapped > 0) {
            FSnapping = true;
            FPnCtrl->resize(FPnCtrl->width(), snapped);
            if (auto *lay = qobject_cast<TAlignLayout *>(layout()))
                lay->invalidate();
            FSnapping = false;
        }
    }
    return TForm::eventFilter(AWatched, AEvent);
}

void TFmCrd::showEvent(QShowEvent *AEvent)
{
    // Installed on the application rather than on the form, so key presses reach the filter before
    // the focused child handles them.
    qApp->installEventFilter(this);
    TForm::showEvent(AEvent);
}

void TFmCrd::hideEvent(QHideEvent *AEvent)
{
    qApp->removeEventFilter(this);
    // The detail books' column layouts are stored each time the card is hidden.
    if (FWinDetBk)
        FWinDetBk->SaveUserColumns();
    TForm::hideEvent(AEvent);
}

void TFmCrd::resizeEvent(QResizeEvent *AEvent)
{
    TForm::resizeEvent(AEvent);
    // The stored sizes hold as they are; only the user's resizing snaps.
    if (!FBuilt || FSnapping || parentWidget() || size() == FBuiltSize)
        return;
    const int above = height() - BotBtnsHeight;
    const int w = SnapWidth(width());
    // Example without a splitter: a height of 150 leaves 109 above the buttons, which snaps to
    // 104, so the form becomes 145; with a splitter 109 rounds to 112, which gives 153.
    const int h = (FSp ? Snap8(above) : SnapCtrlHeight(above)) + BotBtnsHeight;
    if (w != width() || h != height()) {
        FSnapping = true;
        resize(w, h);
        FSnapping = false;
    }
}

void TFmCrd::closeEvent(QCloseEvent *AEvent) { TForm::closeEvent(AEvent); }

TCrdFactory RegisterCrdFactory(const QString &ATable, TCrdFactory AFactory)
{
    // A table with no entry yields an empty factory, so the first registration returns an empty
    // function; a null AFactory unregisters the table.
    TCrdFactory old = crdFactories().value(ATable);
    if (AFactory)
        crdFactories().insert(ATable, std::move(AFactory));
    else
        crdFactories().remove(ATable);
    return old;
}

std::unique_ptr<TFmCrd> CrdCreate(TObj *AObj, TCardMode ACardMode)
{
    const QString table = AObj ? AObj->Table() : QString();
    // USR is checked before the registry, so a factory registered for USR is never used.
    if (table == QLatin1String("USR"))
        return std::make_unique<TFmCrdUsr>(AObj, ACardMode);
    // The configurator's cards of OBJ, FLD, DEP, CRD, TBL and DETBK come in through RegisterCrdFactory.
    if (const TCrdFactory f = crdFactories().value(table))
        return f(AObj, ACardMode);
    return std::make_unique<TFmCrd>(AObj, ACardMode);
}

std::unique_ptr<TFmCrd> FltrCrdCreate(TObj *AObj)
{
    std::unique_ptr<TFmCrd> fm = CrdCreate(AObj, cmFltr);
    // The flags are set before Init because BuildForm reads NoDetail; the clear button is added
    // after Init because BuildForm makes the button panel.
    fm->NoDetail = true;
    fm->NoPost = true;
    fm->NoCancel = true;
    fm->Init();
    fm->AddClearButton();
    fm->SetAllowGrayed(true);
    fm->DisableNotFltrFields();
    fm->SetNoEvents(true);
    return fm;
}
