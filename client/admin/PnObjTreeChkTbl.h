#pragma once

#include "client/workspace/PnObjTreeChk.h"

class TPnTbl;
class TWinTitle;

// The configurator's column editor of a table view: the field tree with check boxes (only with a view), a button
// "Сохранить" that writes the column tree in one transaction, and below it, titled "Порядок, ширина и сортировка",
// a preview grid of the stored view with the view's own positions and widths (its tool bar hidden).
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

private:
    void OpenPreview();
};
