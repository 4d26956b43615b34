#pragma once

#include "client/catalog/Frml.h"
#include "client/workspace/Form.h"

#include <QModelIndex>

class QLineEdit;
class QMenu;
class QStandardItem;
class TFrmlIt;
class TObj;
class TPnBotBtns;
class TSPanel;
class TVTTreeModel;
class TVT;

// The formula editor: a computed field's formula as a tree, built node by node from the popup menu (functions from
// the function table, field operands from the field tree, also through links, typed constants from a small card),
// rearranged by dragging a node onto another, or typed in its text form in the box above the tree ("Цена *
// Количество", Enter reads it into the tree, a fault is shown with its position). An expanded node shows
// its own text, a collapsed one its whole sub-expression, so the tree reads as the expression.
//
//   TFmFrml fm(QStringLiteral("Формула"));
//   fm.Obj = fld->Obj();
//   fm.Frml.Assign(fld->Frml);
//   if (fm.Execute(button)) fld->Frml.Assign(fm.Frml);
//
// OK accepts an empty formula; otherwise a formula with an error is stored only when the user says so, each operand
// that is a summary destination read without a path is questioned (the trigger may change it behind the formula's
// back), and the tree is numbered for storage. Cancel after adding, changing or deleting nodes asks "Отменить
// изменения?". Owns Frml; the tree refers to its nodes. UI thread only.
class TFmFrml : public TForm
{
    Q_OBJECT
public:
    explicit TFmFrml(const QString &ACaption);
    ~TFmFrml() override;

    // Shows the tree of Frml, centred over AParentPosition, modal; true on OK.
    bool Execute(QWidget *AParentPosition);

    // The object whose fields may be operands.
    TObj *Obj = nullptr;
    // The edited formula.
    TFrml Frml;

    // The node kinds of the menu.
    enum TNodeKind { nkFunc, nkFld, nkValue };
    // What the menu items do: ask for a node of that kind and add it under the focused node (or as the root of an
    // empty formula), or put it into the focused node in place of its content (the children stay); delete the
    // focused node with its subtree.
    void AddNode(TNodeKind AKind);
    void ChangeNode(TNodeKind AKind);
    void DeleteNode();
    // Moves ADragged (with its subtree) to the end of ATarget's children; false when refused (onto itself or into
    // its own subtree). Does not count as a modification.
    bool CanMove(TFrmlIt *ADragged, TFrmlIt *ATarget) const;
    bool MoveNode(TFrmlIt *ADragged, TFrmlIt *ATarget);
    // Replaces the formula by the one typed in the text box; a fault raises "Ошибка в формуле в позиции %d: ..." at
    // the box, with the cursor put at the position of the problem.
    void ApplyText();
    QLineEdit *TextEdit() const { return FTextEdit; }

    TFrmlIt *FocusedFrmlIt() const { return FFocusedFrmlIt; }
    void FocusFrmlIt(TFrmlIt *AFrmlIt);
    bool Modified() const { return FModified; }
    TVT *vt() const { return Fvt; }
    QMenu *PM() const { return FPM; }
    TPnBotBtns *PnBotBtns() const { return FPnBotBtns; }
    QModelIndex IndexOf(const TFrmlIt *AFrmlIt) const;
    // Whether the menu opens now (a formula has one root: once it exists, new nodes go under the focused node).
    bool MenuAllowed() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void reject() override;

private:
    struct TNodeContent;
    // Asks the user for a node's content; false when the dialog was cancelled.
    bool AskContent(TNodeKind AKind, TNodeContent &AContent);
    static void ClearContent(TFrmlIt *AFrmlIt);
    static void PutContent(TFrmlIt *AFrmlIt, const TNodeContent &AContent);
    void Ok();
    void CancelCheck();
    void ShowMenu(const QPoint &APos);
    void UpdateMenu();
    // Rebuilds the tree nodes from Frml and runs the expansion pass.
    void ShowFrml();
    void AddTreeNode(QStandardItem *AParent, TFrmlIt *AFrmlIt);
    void ExpandPass(const QModelIndex &AIndex);
    // The text box shows the formula as it now stands.
    void ShowText();
    QStandardItem *ItemOf(const TFrmlIt *AFrmlIt) const;
    static TFrmlIt *FrmlItOf(const QModelIndex &AIndex);

    TSPanel *FPanel = nullptr;
    QLineEdit *FTextEdit = nullptr;
    // The text box holds what the user typed, not yet read into the tree.
    bool FTextEdited = false;
    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    TPnBotBtns *FPnBotBtns = nullptr;
    QMenu *FPM = nullptr;
    QMenu *FChangeMenu = nullptr;
    TFrmlIt *FFocusedFrmlIt = nullptr;
    bool FModified = false;
};
