#pragma once

#include "client/core/CodeEnums.h"
#include "foundation/Variant.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

class QLineEdit;
class QWidget;
class TCtrl;
class TFld;
class TRecItem;

// One input element of a card: the visual control built for one control definition (TCtrl), its caption label,
// and the conversion between the control's text and a field value. A control bound to a record item (RecItem)
// keeps item and control in step both ways: a user change writes the item (which does not echo it back), and a
// change of the item (formula, default, load) is shown through RecItemChange.
//
// Owns its child controls (page control -> tabs -> controls), its visual control and its label (both freed with
// it, unless the visual control is the panel given to the root), and its definition when it built one itself.
// Construction is two-step because the visual control is chosen by virtual CreateControl:
//
//   auto w = TWinCtrl::Make<TWinCtrl>(panel, ctStrEdit, 8, 8, 100, 8, 200, 21, "Название");
//   w->SetValue("Стол");
//
// UI thread only. Unknown control types raise "TWinCtrl.<operation>: Неизвестный тип контрола \"%s\".".
class TWinCtrl
{
public:
    // A control for a definition of the card (not owned).
    explicit TWinCtrl(TCtrl *ACtrl);
    // A control of a panel built in code: its own definition from these values.
    TWinCtrl(TCtrlType ACtrlType, const Variant &ALLeft, const Variant &ALTop, const Variant &ACLeft,
             const Variant &ACTop, const Variant &ACWidth, const Variant &ACHeight, const QString &AName);
    virtual ~TWinCtrl();
    TWinCtrl(const TWinCtrl &) = delete;
    TWinCtrl &operator=(const TWinCtrl &) = delete;

    // Builds the visual control and the label on AParent and places them. Called once, right after construction.
    void Create(QWidget *AParent);
    template <class T, class... A>
    static std::unique_ptr<T> Make(QWidget *AParent, A &&...AArgs)
    {
        auto w = std::make_unique<T>(std::forward<A>(AArgs)...);
        w->Create(AParent);
        return w;
    }

    const TCtrl *Ctrl() const { return FCtrl; }
    TCtrl *Ctrl() { return FCtrl; }
    TCtrlType CtrlType() const;
    // The field of the definition, or null.
    TFld *Fld() const;

    // Child controls (tabs of a page control, controls of a tab or of the root), in order.
    int Count() const { return int(FItems.size()); }
    TWinCtrl *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    TWinCtrl *Add(std::unique_ptr<TWinCtrl> AChild);
    // Frees a direct child with its controls; false when it is not one.
    bool Remove(TWinCtrl *AChild);
    // Inserts a child at AIndex (clamped) / takes a direct child out without freeing it (null when not one).
    TWinCtrl *Insert(int AIndex, std::unique_ptr<TWinCtrl> AChild);
    std::unique_ptr<TWinCtrl> Take(TWinCtrl *AChild);
    int IndexOf(const TWinCtrl *AChild) const;
    TWinCtrl *ParentWinCtrl() const { return FParentWinCtrl; }

    Variant Value() const { return GetValue(); }
    virtual void SetValue(const Variant &AValue);
    void SetValueNoOnChange(const Variant &AValue);

    QString Caption() const;
    void SetCaption(const QString &ACaption);
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool AValue);
    // Changed by the user: the bound record item's flag, or the control's own (unbound, or a record that ignores
    // control events).
    bool Modified() const;
    void SetModified(bool AValue);
    // Number and date boxes take typed text when the user leaves them or presses Enter; TextPending tells that
    // the box holds text not taken yet, and CommitText takes it now (a card does so on OK). CommitText raises, at
    // the box and after bringing it into view, the message of text that is no value of the field (or a number too
    // large for it), and shows again what the control holds.
    bool TextPending() const;
    void CommitText();
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    void SetAllowGrayed(bool AValue);
    bool AllowGrayed() const;
    void SetShowCheckbox(bool AValue);

    TRecItem *RecItem() const { return FRecItem; }
    void SetRecItem(TRecItem *ARecItem) { FRecItem = ARecItem; }
    // The visual control: the tab sheet for a tab, the given panel for the root, none for a label.
    QWidget *WinControl() const { return FWinControl.data(); }
    QLabel *LabelControl() const { return FLabelControl.data(); }
    // The edit box of the edit-box types, else null.
    QLineEdit *Edit() const;

    // The bound record item changed: the control shows its value.
    void RecItemChange(TRecItem *ARecItem);
    // Brings the control into view: enclosing tabs from the innermost outwards become active; then the control is
    // focused unless it is a date, date-time or check box.
    void ShowWC();
    // Raises "Поле \"%s\" обязательно к заполнению." (with the caption) when the value is Null.
    void CheckEmpty();
    // ShowWC, then raises the formatted message at the visual control.
    [[noreturn]] void RaiseException(const QString &AMsg, const QVariantList &AArgs = {});
    // Frees the visual control (for the types that have one) and the label.
    void FreeControl();

    bool NoOnChange = false;
    std::function<void(TWinCtrl *)> OnChange;
    // The record of the bound item (not owned): while it holds NoEvents the control does not write the item.
    class TRec *Rec = nullptr;

protected:
    virtual Variant GetValue() const;
    virtual void CreateControl(QWidget *AParent);
    // Key presses of edit boxes before the edit handles them; true swallows the key.
    virtual bool EditKeyDown(QKeyEvent *AKey);
    // The visual control changed: writes the record item (or marks the control modified), then OnChange.
    void DoChange();
    // The text shown for a value, and the value of a text, for the field type of the control's type.
    TFldType ValueFldType() const;
    QString TypeName() const;
    // Edit boxes: a right button with image AImage (hidden until ShowButton), change and key handling.
    QLineEdit *CreateEdit(QWidget *AParent, int AImage);
    void ShowButton(bool AVisible);
    bool ButtonVisible() const;
    virtual void ButtonClick();
    void SetEditReadOnlyLook(QWidget *AWidget, bool AReadOnly);
    void SetWinControl(QWidget *AWidget);

    TCtrl *FCtrl;
    std::unique_ptr<TCtrl> FOwnCtrl;
    std::vector<std::unique_ptr<TWinCtrl>> FItems;
    TWinCtrl *FParentWinCtrl = nullptr;
    QPointer<QWidget> FWinControl;
    QPointer<QLabel> FLabelControl;
    TRecItem *FRecItem = nullptr;
    bool FModified = false;
    bool FVisible = true;
    bool RecItemChanging = false;
    bool FReadOnly = false;
    // Number boxes: typed text not taken yet; the box's text is being set from a value; the value last taken.
    bool FTextPending = false;
    bool FSettingText = false;
    Variant FCommitted = Variant::null();
    // The visual control is the parent's panel (the root): not freed.
    bool FWinControlBorrowed = false;

    // Edit boxes: the right button (hidden unless the class shows it).
    class QAction *FButton = nullptr;

private:
    friend class TWinCtrlEvents;
    // CommitText from an event handler: an error is shown at once, over AWidget.
    void CommitTextShown(QWidget *AWidget);
    void connectChange(QWidget *AWidget);
    std::unique_ptr<QObject> FEvents;
};
