#pragma once

#include <QTreeWidget>

class TFld;
class TObj;
class TTblIt;
class TTblTree;

// The fields of an object with check boxes that edit a template's column tree: the object's fields, and under each
// link the fields of the object it points to (one step). Checking a field adds its column (with the link step when
// it is reached through a link); unchecking removes it. The tree is borrowed (a TTmplDoc's); links carry no check
// box. UI thread only.
class TTmplFldTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTmplFldTree(QWidget *AParent = nullptr);

    // Shows AObj's fields with the marks of ATblTree (none: empty).
    void Build(TObj *AObj, TTblTree *ATblTree);
    // The column of the focused field, checking it first; null when the focused node is a link or nothing is focused.
    TTblIt *CheckFocused();
    // Whether the focused node can be checked.
    bool FocusedCheckable() const;

private:
    void ItemChanged(QTreeWidgetItem *AItem);
    TTblIt *FindItem(TFld *ALink, TFld *AFld) const;
    TTblIt *AddColumn(TFld *ALink, TFld *AFld);
    void RemoveColumn(TFld *ALink, TFld *AFld);
    static TFld *FldOf(const QTreeWidgetItem *AItem);

    TTblTree *m_tree = nullptr;
    bool m_loading = false;
};
