#pragma once

#include "client/workspace/Form.h"
#include "foundation/Variant.h"

#include <QPointer>

#include <functional>
#include <memory>

class TCrd;
class TDep;
class TObj;
class TPnBotBtns;
class TPnCtrl;
class TSPanel;
class TSplitter;
class TWinDetBk;
class TWinDet;

enum TCardMode { cmAdd, cmEdit, cmFltr, cmDesig, cmCustom };

// The card of one record: controls built from a card definition of the object (TPnCtrl), optional detail books
// below a splitter, OK and Cancel. Modes: adding, changing, the quick filter, the designer's preview and custom
// dialogs built on system cards. Enter (without Shift) is OK, Esc is Cancel. OK saves the record in a transaction
// of its own (unless NoPost) and calls OnCrdChange; an error keeps the card open at the control concerned. A new
// record that was saved so that detail rows could be added is offered for deletion, with those rows, when the card
// is cancelled (OnCrdDelete then tells the caller).
//
//   auto fm = CrdCreate(orders, cmAdd);
//   fm->Init();
//   fm->SetDefaultValues(nullptr, Variant::null());
//   if (fm->Execute(this)) ...
//
// Owns its card definition, control panel and detail books. UI thread only.
class TFmCrd : public TForm
{
    Q_OBJECT
public:
    TFmCrd(TObj *AObj, TCardMode ACardMode);
    ~TFmCrd() override;

    // InitByUser with the logged-in user.
    virtual void Init();
    void InitById(int ACrdId);
    void InitBySId(const QString &ASId);
    void InitByUser(const Variant &AUserId);
    // Modal; in edit mode the right to see the record's card is checked first (raised at AParent). True on OK.
    bool Execute(QWidget *AParent);

    qint64 RecId() const;
    // Loads the record; the detail books get it as their parent and open.
    void SetRecId(qint64 AId);
    virtual void SetDefaultValues(TDep *ADep, const Variant &AParentId);
    void DisableNotFltrFields();
    // "Очистить" at position 2: every stored field's control to Null.
    void AddClearButton();
    // Focuses the control of that column.
    void ActiveControl(const QString &AField);

    TPnCtrl *PnCtrl() const { return FPnCtrl; }
    TCrd *Crd() const { return FCrd.get(); }
    TCardMode CardMode() const { return FCardMode; }
    TObj *Obj() const { return FObj; }
    TPnBotBtns *PnBotBtns() const { return FPnBotBtns; }
    TWinDetBk *WinDetBk() const { return FWinDetBk.get(); }
    TSplitter *Sp() const { return FSp; }
    TSPanel *DetPanel() const { return FDetPanel; }
    Variant UserId() const { return FUserId; }
    int HeightDet() const;
    void SetAllowGrayed(bool AValue);
    void SetNoEvents(bool AValue);
    // Embeds the form into AParent: no frame, visible.
    void SetFormParent(QWidget *AParent);

    bool NoPost = false, NoCancel = false, NoDetail = false;
    std::function<void(qint64 AId, bool ANew)> OnCrdChange;
    // The record saved for its detail rows was deleted again when the card was cancelled.
    std::function<void(qint64 AId)> OnCrdDelete;

    // The resize rules: the client width to a multiple of 8; the control area to whole rows of 22 plus 16
    // (SnapCtrlHeight), or, with detail books, to a multiple of 8.
    static int SnapWidth(int AWidth);
    static int SnapCtrlHeight(int AHeight);
    static int Snap8(int AHeight);

    // The OK and Cancel handlers (also reached through Enter and Esc).
    virtual void Save();
    void CancelCheck();

protected:
    // Writes the record inside Save's change transaction; a card of a kind that needs more rows with a new record
    // writes them here too.
    virtual void PostRecord(bool AIsNew);
    // The write of Save: PostRecord in a change transaction. A card whose record goes with more than rows (the
    // user card and the person's account) writes it its own way.
    virtual void WriteRecord(bool AIsNew);
    virtual void CreatePnCtrl();
    virtual void CreateDetBk();
    virtual void AddButtons();
    // Builds the form after the card definition is loaded.
    void BuildForm();
    void DetNeedParentPost();
    // Deletes the record saved for its detail rows, with the rows of the detail books, in a transaction of its own.
    void DeleteSavedForDetail();

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;

    TObj *FObj;
    TCardMode FCardMode;
    Variant FUserId = Variant::null();
    std::unique_ptr<TCrd> FCrd;
    TPnCtrl *FPnCtrl = nullptr;
    TSPanel *FDetPanel = nullptr;
    TSplitter *FSp = nullptr;
    std::unique_ptr<TWinDetBk> FWinDetBk;
    TPnBotBtns *FPnBotBtns = nullptr;
    // A new record was saved so that detail rows could be added, and OK has not been pressed since.
    bool FSavedForDetail = false;
    bool FSnapping = false;
    QSize FBuiltSize;
    bool FBuilt = false;
};

// The card for a record of the object: the catalog's own tables get their own cards, any other object TFmCrd.
// Not yet initialised.
std::unique_ptr<TFmCrd> CrdCreate(TObj *AObj, TCardMode ACardMode);
// The card class of the records of one table (the configurator registers the cards of the catalog tables OBJ, FLD,
// DEP, CRD, TBL, DETBK here); a table without one gets TFmCrd. Returns the previous factory.
using TCrdFactory = std::function<std::unique_ptr<TFmCrd>(TObj *AObj, TCardMode ACardMode)>;
TCrdFactory RegisterCrdFactory(const QString &ATable, TCrdFactory AFactory);
// The quick-filter card: no detail books, no saving, no question on cancel, a clear button, check boxes may be
// grayed, virtual fields read-only, no record events. Initialised.
std::unique_ptr<TFmCrd> FltrCrdCreate(TObj *AObj);
