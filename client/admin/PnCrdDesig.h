#pragma once

#include "client/core/CodeEnums.h"
#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCtrl;
class TFld;
class TFmCrd;
class TMyToolBar;
class TWinCtrl;
class TWinTitle;

// The card designer: the card's controls as a tree on the left, the position and size buttons, the three rule
// boxes and the control-type list below it, and the card itself (a live TFmCrd in designer mode) on the right.
// Every change is made to the control tree in memory and to the visual controls together; "Сохранить" writes the
// tree and the card's sizes in one transaction. Loading another card while changes are unsaved asks first.
//
//   TPnCrdDesig d(parent);
//   d.SetCrdId(crdId);
//   d.Focus(ctrl); d.AddField(fld); d.Move(TPnCrdDesig::btBottom); d.Save();
class TPnCrdDesig : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnCrdDesig(QWidget *AOwner);
    ~TPnCrdDesig() override;

    enum TArrow { btLeft, btRigth, btTop, btBottom, btWidthUp, btWidthDown, btHeightUp, btHeightDown, btCtrlLeft,
                  btCtrlRigth };

    Variant CrdId() const { return FCrdId; }
    // Loads the card (Null empties the designer). With unsaved changes it first asks whether to save them.
    void SetCrdId(const Variant &AValue);
    void SetTitle(const QString &ATitle);
    TFmCrd *FmCrd() const { return FFmCrd.get(); }
    bool Modified() const { return FModified; }

    // What the user does, callable from code (tests, keys and menus use the same).
    TWinCtrl *FocusedData() const;
    void Focus(TWinCtrl *AWinCtrl);
    void Move(TArrow AArrow);
    // The fields of the card's object that may still be put on it, in the object's order.
    QList<TFld *> FreeFields() const;
    TWinCtrl *AddField(TFld *AFld);
    TWinCtrl *AddPageCon();
    TWinCtrl *AddTab(const QString &ACaption);
    TWinCtrl *AddLabel(const QString &ACaption);
    void Rename(const QString &ACaption);
    void DeleteFocused();
    void SetFocusedType(TCtrlType AType);
    void SetRule(QCheckBox *ABox, bool AOn);
    // Drag and drop of S onto T in the tree: whether it is accepted, and the move.
    bool CanDrop(TWinCtrl *S, TWinCtrl *T) const;
    void Drop(TWinCtrl *S, TWinCtrl *T);
    void Save();
    // The popup menu for the focused control, rebuilt (empty without one).
    QMenu *CreatePM();
    QString NodeText(TWinCtrl *AWinCtrl) const;
    TWinCtrl *WinCtrlOf(const TCtrl *ACtrl) const;

    TSPanel *LeftPanel = nullptr, *ParamPanel = nullptr, *ClientPanel = nullptr;
    QTreeWidget *vt = nullptr;
    TMyToolBar *MyToolBar = nullptr;
    QPushButton *Arrows[10] = {};
    QCheckBox *cbROAdd = nullptr, *cbROEdt = nullptr, *cbMand = nullptr;
    QComboBox *cbCtrlType = nullptr;
    QMenu *PM = nullptr;
    TWinTitle *WinTitle = nullptr;
    // Called after "Сохранить" wrote the card.
    std::function<void()> OnSaved;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Load(const Variant &AValue);
    void Clear();
    QTreeWidgetItem *PutIntoTree(QTreeWidgetItem *ARef, int AWhere, TWinCtrl *AWinCtrl);
    QTreeWidgetItem *ItemOf(const TWinCtrl *AWinCtrl) const;
    TWinCtrl *DataOf(const QTreeWidgetItem *AItem) const;
    TWinCtrl *AddControl(std::unique_ptr<TCtrl> ACtrl);
    void RefreshParams();
    void ApplyGeometry(TWinCtrl *AWinCtrl);
    void Unbind(TWinCtrl *AWinCtrl);
    void Reparent(TWinCtrl *AWinCtrl, TWinCtrl *AParent, int AIndex);
    void RenameAsk();
    void FitCard();

    Variant FCrdId = Variant::null();
    std::unique_ptr<TFmCrd> FFmCrd;
    bool FModified = false;
    bool FRefreshing = false;
};
