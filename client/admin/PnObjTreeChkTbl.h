#pragma once

#include "client/workspace/PnObjTreeChk.h"

class TPnTbl;
class TWinTitle;

// The configurator's column editor of a table view: the field tree with check boxes (only with a view), a button
// "Сохранить" and below it, titled "Порядок, ширина и сортировка", a preview grid of the view (its tool bar
// hidden) working on the view's own positions and widths. The tree and the preview share one column tree: a check,
// an uncheck, a rename or a sort shows in the preview at once, and the user arranges and sizes the preview's columns
// there. "Сохранить" copies the preview's positions and widths into the columns and writes the column tree in one
// transaction.
class TPnObjTreeChkTbl : public TPnObjTreeChk
{
    Q_OBJECT
public:
    explicit TPnObjTreeChkTbl(QWidget *AOwner);

    void SetTblId(const Variant &AValue) override;
    void UpdateButtons() override;
    // Writes the column tree of the view in a transaction of its own; the preview shows the result.
    void SaveTbl();

    TPnTbl *PnTbl = nullptr;

protected:
    void ItemChecked(TTblIt *AItem, bool AChecked) override;
    void ItemRenamed(TTblIt *AItem) override;
    void SortChanged(const QModelIndex &ASortNode) override;

private:
    TPnObjTreeChkTbl(QWidget *AOwner, TPnTbl *APreview);
    // The width a new or renamed column starts with.
    void SetStartWidth(TTblIt *AItem);
    void ReopenPreview();

    bool FBinding = false;
};
