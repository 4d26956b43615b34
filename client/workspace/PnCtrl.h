#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class TCrd;
class TCtrl;
class TDep;
class TFld;
class TRec;
class TWinCtrl;

// The controls of a card: builds one TWinCtrl per control of the card definition (not owned) on itself and binds
// each control of a field to the record item of that field in its record (owned). Owns the control tree.
// Subclasses choose other controls (CreateWinCtrl) or another record (CreateRec). UI thread only.
class TPnCtrl : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnCtrl(QWidget *AParent);
    ~TPnCtrl() override;

    // Creates the record (CreateRec), which gets the card's object; the controls are built from the card's root.
    void Init(TCrd *ACrd);
    // Makes room for captions wider than the space the card left them before their controls (long field names,
    // larger desktop fonts): the controls of such a column, and everything to their right, move right until no
    // caption covers its control. Returns how far the card must widen. The stored definition is not changed (the
    // designer shows the card as stored and does not call this).
    int FitLabels();
    TCrd *Crd() const { return FCrd; }
    // Null before Init.
    TRec *Rec() const { return FRec.get(); }
    TWinCtrl *RootWinCtrl() const { return FRootWinCtrl.get(); }

    qint64 RecId() const;
    // Loads the record with that key, then applies the read-only rules.
    virtual void SetRecId(qint64 AId);
    // A new record: defaults, the parent's key in the link's field, formulas; then the read-only rules.
    virtual void SetDefaultValues(TDep *ADep, const Variant &AParentId);
    // Takes the text typed into number and date boxes that the user has not left yet (OK with the cursor still
    // there); raises at the first box whose text is no value of its field.
    void CommitTyped();
    // Raises the mandatory-field message at the first empty mandatory control, after bringing it into view.
    virtual void CheckMand();
    // Writes the record inside the caller's transaction; a record-item error points at its control.
    virtual void Post();
    // Runs AWrite, which writes the record by other means (with a transaction of its own), pointing a record-item
    // error at its control as Post does.
    void PostBy(const std::function<void()> &AWrite);
    virtual bool Modified() const;
    // Every control of a virtual field becomes read-only (the quick filter).
    virtual void DisableNotFltrFields();
    // Every control of a stored field is set to Null.
    void ClearValues();
    // Re-reads the fields summary triggers maintain.
    void RefreshArgFlieds();
    void SetAllowGrayed(bool AValue);
    bool NoEvents() const;
    void SetNoEvents(bool AValue);
    // Read-only per control by the record's state, the definition's flags and the record's edit right.
    void ApplyReadOnly();

    // Depth-first from the root, first match; null when none.
    TWinCtrl *GetWinCtrlByCtrl(const TCtrl *ACtrl) const;
    TWinCtrl *GetWinCtrlByFld(const TFld *AFld) const;
    TWinCtrl *GetWinCtrlByField(const QString &AField) const;
    TWinCtrl *GetWinCtrlByCtrlSId(const QString &ASId) const;
    // Builds the control of ACtrl (and, for page controls and tabs, its children) inside AParentWinCtrl.
    TWinCtrl *CreateControls(TWinCtrl *AParentWinCtrl, TCtrl *ACtrl);
    // Frees a control with its label and takes it out of its parent's list.
    void DeleteWinCtrl(TWinCtrl *AWinCtrl);

protected:
    virtual std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl);
    virtual std::unique_ptr<TRec> CreateRec();

    TCrd *FCrd = nullptr;
    std::unique_ptr<TRec> FRec;
    std::unique_ptr<TWinCtrl> FRootWinCtrl;
};
