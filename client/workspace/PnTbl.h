#pragma once

#include "client/workspace/FmCrd.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/SPanel.h"
#include "client/workspace/TblModel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class FbStatement;
class QMenu;
class QTreeView;
class TDep;
class TFld;
class TFldValueList;
class TFltr;
class TFltrIt;
class TFltrList;
class TFltrSaveList;
class TObj;
class TRowCounter;
class TSQL;
class TTbl;
class TTblIt;
class TVT;
class TWinTitle;
enum TAcc : int;

// The grid of the rows of one object through one table view, restricted by the parent record (for a link's view),
// by saved and ad-hoc filters and by the user's rights, with the record commands on its tool bar: add, change,
// delete, filter, count, refresh and, with their rights, import, export, document templates and duplicate.
//
// Rows come from one open select (IBSQLSelect) on demand: the model asks for more rows as the view scrolls, so a
// panel holds only the rows fetched so far. Load a view once (Init...), then Open and Close any number of times.
//
//   TPnTbl pn(parent);
//   pn.InitByUser(obj, nullptr, userId);
//   pn.Open(Variant::null());
//
// Commands raise ExceptionPos positioned at the panel; the tool bar shows them. UI thread only.
class TPnTbl : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnTbl(QWidget *AParent, TBevelEdges AVTBevelEdges = beTop);
    ~TPnTbl() override;

    // Loading the view (then Setup).
    void InitById(qint64 AId);
    void InitBySId(TObj *AObj, TDep *ADep, const QString &ATblSId);
    void InitByUser(TObj *AObj, TDep *ADep, const Variant &AUserId);

    // Opens the grid; ASelId, when not Null, is the record shown first and focused.
    virtual void Open(const Variant &ASelId);
    void Open() { Open(Variant::null()); }
    void Close();
    bool IsOpen() const;
    // Fetches every remaining row.
    void GotoEnd();
    int RowCount() const;
    bool FocusedRow() const;
    void DeselectedRow();
    void SetFocus();
    // Re-reads the focused row; without one raises "TPnTbl.CrdChange: Запись не выделена.".
    void RefreshRow();
    // The add command; true when the card was confirmed.
    bool Add();
    void Edit();
    void Delete();
    void Duplicate();
    // The count command: starts counting the rows of the grid's query in the background (the button shows
    // "Кол-во: …" meanwhile, the grid stays usable) or, while a count runs, cancels it. The figure shows as
    // "Кол-во: N"; closing, reopening or filtering the grid cancels a running count, so it never lands on a changed
    // query. A failed count is shown as the tool bar shows a failed command.
    void ShowCount();
    // A count started by ShowCount has not arrived yet.
    bool Counting() const;
    // Closes and opens again; the focused record keeps the focus (or, when it is gone, the first row takes it).
    // With ReloadTblOnReopen the view is read again first, so that columns added or removed in the configurator
    // show (the user's own widths and order are stored before).
    void Reopen();
    bool ReloadTblOnReopen = false;
    // A row added through the card goes where the grid's query puts it (the grid is read again), not at the focus.
    bool NewRowsInQueryOrder = false;
    bool CanAcc(TAcc AAcc) const;
    void EnableAddBtn();
    void ChangeGrpId(const Variant &AGrpId);
    // Called by the card after each save of a record added or changed from this grid.
    void CrdChange(qint64 AId, bool ANew);

    // The quick filter, the reset and opening a parent record.
    void QuickFltr();
    void AdvFltr();
    void ResetFltr();
    void OpenParent(TDep *ADep);
    // Whether the rows are narrowed by a filter the user chose (the quick or advanced filter, a saved filter);
    // the filter button shows it. The parent and group filters do not count.
    bool FltrActive() const;
    // Shows on the filter button whether a filter is active; the one place that decides the button's look.
    void UpdateFltrBtn();

    // Saved filters. They are stored under a column of FLTR (AdvFltrFld): OBJ_ID with the object's id, or, for a
    // link's detail view, DEP_ID with the link's id (AdvFltrFldValue). FltrSaveList holds those the user may use;
    // the filter button lists them (FltrMenuFill) with the defaults checked at set-up, and every Open applies the
    // checked ones, besides the forced ones that every query of the object gets (TSQL::AddHideFltrs).
    TObj *AdvFltrObj() const;
    TFld *AdvFltrFld() const { return m_advFltrFld; }
    Variant AdvFltrFldValue() const { return m_advFltrFldValue; }
    TFltrSaveList &FltrSaveList() const { return *m_fltrSaveList; }
    // The filter button's submenu (null before set-up).
    TMyToolBtn *FltrBtn() const { return m_tbFltr; }
    // A click on a saved filter's entry: the ad-hoc filter is cleared and the grid reopened with the entry's check
    // switched (TFltrMenu::Click).
    void SavedFltrClick(QObject *AItem);
    // Reads the saved filters again and lists them, keeping the checks of those still there (after the editor
    // changed them).
    void RefillFltrMenu();

    // Columns. ClearColumns lets go of the view's items (before whoever owns them frees them).
    void ClearColumns();
    virtual void AddColumn(TTblIt *ATblIt);
    void DelColumn(TTblIt *ATblIt);
    void RenameColumn(TTblIt *ATblIt);
    void SetSort(TTblIt *ATblIt);
    void SortColumns();
    void SetTblItInfo();
    void SaveUserColumns();
    bool ColExist(TFld *AFld) const;
    // The sum of the widths of the shown columns.
    int ColumnsWidth() const;
    // A click on the header of the column at that visual index (the grid's own header calls it).
    void HeaderClick(int ALogicalIndex);

    // Filters put into FltrList on every Open besides the saved ones (the group filter of TPnGrpTbl); not owned.
    void AddExtraFltr(TFltr *AFltr);
    void RemoveExtraFltr(TFltr *AFltr);

    // Values by field.
    Variant GetDataByField(const QString &AField) const;
    Variant GetDataByIndexFld(int AIndex, TFld *AFld) const;
    void SetDataByIndexFld(int ARow, TFld *AFld, const Variant &AValue);
    bool EditableColumn(TFld *AFld, bool AEditable);

    // Check boxes.
    Variant GetFirstChecked();
    Variant GetNextChecked();
    bool Checked(int ARow) const;
    void SetChecked(int ARow, bool AChecked);
    bool CheckSupport() const;
    void SetCheckSupport(bool AOn);
    void SetDragFrom(bool AOn);

    // The key of the focused row, Null when none.
    Variant RecId() const;
    Variant FocusedId() const { return RecId(); }
    Variant ParentId() const;
    virtual void SetParentId(const Variant &AParentId);
    QString Title() const;
    void SetTitle(const QString &ATitle);
    void DisableAddEditDel();
    void SetDisableAddEditDel(bool AOn);
    void SetDisableFltr(bool AOn);
    // The count shown on the count button; Null while unknown.
    Variant Count() const { return FCount; }

    QTreeView *Grid() const;
    TVT *vt() const { return m_vt; }
    TTblModel *Model() const { return m_model; }
    TMyToolBar *MyToolBar() const { return m_toolBar; }
    TTbl *Tbl() const { return m_tbl.get(); }
    TObj *Obj() const;
    TSQL &SelectSQL() const { return *m_selectSQL; }
    TFltrList &FltrList() const { return *m_fltrList; }
    TFltr &UserFltr() const { return *m_userFltr; }
    TFldValueList &DefaultValues() const { return *m_defaultValues; }
    TTblIt *SortTblIt() const { return m_sortTblIt; }
    QMenu *PopupMenu() const { return m_pm; }
    bool UseUserColumns = true;

    std::function<void()> OnNeedParentPost;
    std::function<void()> OnChangeData;
    // The grid's double click; when empty it opens the card.
    std::function<void()> OnDblClick;
    std::function<void()> OnChangeRowFocus;
    std::function<void()> OnBeforeDelete;
    std::function<void(TTblIt *)> OnSortColumn;

    // Editors that live in other windows are plugged in here; a command whose editor is missing has no button.
    // The advanced filter editor: gets the saved-filter object, field and value and the current ad-hoc filter;
    // returns true on OK with the new filter in AResult.
    using TAdvFltrEditor = std::function<bool(TPnTbl *APnTbl, TFltr &AResult)>;
    static TAdvFltrEditor &AdvFltrEditor();
    // Import into the grid's object; true when something was imported.
    static std::function<bool(TPnTbl *APnTbl)> &ImportEditor();
    // Export of the open select.
    static std::function<void(TPnTbl *APnTbl)> &ExportEditor();
    // The document templates of the focused record.
    static std::function<void(TPnTbl *APnTbl, const Variant &ARecId)> &TmplDocEditor();

protected:
    virtual void DoDelete();
    virtual void RowFocusChanged();
    virtual void Setup();
    virtual bool ConfirmDelete();
    virtual std::unique_ptr<TFmCrd> CreateCrd(TCardMode ACardMode);
    virtual void AfterDelete() {}
    virtual void CheckDelete();
    virtual void PrepareCrd(TFmCrd *) {}
    // The condition that keeps the rows of the parent record (a link's view; null otherwise). Setup makes it over
    // the link's child field; a subclass may point it elsewhere after Setup.
    TFltrIt *ParentFltrIt() const { return m_parentFltrIt; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Fetches up to ACount rows; false when none remained.
    bool FetchRows(int ACount);
    void UpdateButtons();
    void RemoveFocusedRow();
    int FocusedIndex() const;
    void FocusRow(int ARow);
    // Reads one row by key through the refresh statement; empty when not found.
    TRow ReadRow(const Variant &AId);
    // Reads the new record by key and puts it before the focused row, focused.
    void InsertNewRow(const Variant &AId);
    // Follows a row added (+1) or removed (-1) through the grid: a known count changes, a running one starts again so
    // that it takes the row in for certain.
    void AddToCount(int ADelta);

private:
    // Gives the keyboard back to the grid when a command that may show a dialog ends, however it ends.
    struct KeepFocus
    {
        TPnTbl *p;
        ~KeepFocus() { p->RestoreFocus(); }
    };
    TRow ReadCurrent() const;
    void SetCountCaption();
    void CancelCount();
    void CountFailed(std::exception_ptr AError);
    int SQLFldIndex(const TFld *AFld) const;
    void QuickFltrGuarded();
    void InitSavedFltrs();
    // Lists FltrSaveList under the filter button (with the defaults checked when ADefaults).
    void FillFltrMenu(bool ADefaults);
    // Puts the chosen saved filters into FltrList (freeing those of the previous Open).
    void LoadSavedFltrs();
    void BuildToolBar();
    void BuildPopupMenu();
    void ApplyHeaderSort();
    // After a command that showed a card or a question: the window comes back active with the keyboard in the
    // grid, on its current row (the window system need not give the activation back by itself).
    void RestoreFocus();
    // The width a column opens with: the user's stored width, else the view's widened to show the caption whole.
    int InitialWidth(int ACol) const;
    // Focuses the row of that key, fetching further rows while it is not there yet; the first row when not found.
    void RefocusRecord(const Variant &AId, int AFetchLimit);

    TBevelEdges m_vtEdges;
    std::unique_ptr<TTbl> m_tbl;
    std::unique_ptr<TSQL> m_selectSQL, m_refreshSQL, m_deleteSQL;
    std::unique_ptr<FbStatement> IBSQLSelect, IBSQLRefresh, IBSQLDelete;
    std::unique_ptr<TFltr> m_pkFltr, m_parentFltr, m_userFltr, m_refreshPkFltr;
    std::vector<TFltr *> m_extraFltrs;
    TFltrIt *m_pkFltrIt = nullptr;
    TFltrIt *m_parentFltrIt = nullptr;
    std::unique_ptr<TFltrList> m_fltrList;
    std::unique_ptr<TFltrSaveList> m_fltrSaveList;
    TFld *m_advFltrFld = nullptr;
    Variant m_advFltrFldValue = Variant::null();
    std::unique_ptr<TFldValueList> m_defaultValues;
    std::unique_ptr<TFmCrd> m_fltrFmCrd;
    TWinTitle *m_winTitle = nullptr;
    TTblIt *m_sortTblIt = nullptr;
    QMenu *m_pm = nullptr;
    TMyToolBar *m_toolBar = nullptr;
    TMyToolBtn *m_tbFltr = nullptr;
    TVT *m_vt = nullptr;
    TTblModel *m_model = nullptr;
    Variant FSelectedId = Variant::null();
    Variant FCount = Variant::null();
    std::unique_ptr<TRowCounter> m_counter;
    bool m_opening = false;
    bool m_selectOpen = false;
    bool m_opened = false;
    bool m_dragFrom = false;
    bool m_disableAddEditDel = false;
    bool m_disableFltr = false;
    bool m_forceAddBtn = false;
    bool m_savedFltrsOn = false;
    int m_lastChecked = -1;
};
