/*
 * A table panel: a toolbar, a grid and a popup menu that show the records of one catalog object
 * through a loaded table view (TTbl). Init* loads the view and Setup builds the toolbar, key
 * filters, menu and one grid column per leaf item. Open then assembles the select, refresh and
 * delete statements from the object, the view and the filters, and the model pulls rows through
 * FetchRows. Add, Edit, Delete and Duplicate run cards or SQL and then patch the grid row by row
 * through ReadRow, InsertNewRow and RemoveFocusedRow. A background row counter and the panel's
 * button states follow every open, close and row change.
 */
#include "client/workspace/PnTbl.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/UOA.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldValue.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrList.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/RowCounter.h"
#include "client/engine/SQL.h"
#include "client/engine/Tbl.h"
#include "client/workspace/FmHist.h"
#include "client/workspace/App.h"
#include "client/workspace/FmHistDel.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

namespace {

// Shows the hourglass while a command runs.
struct WaitCursor
{
    // Pairs with the destructor; the commands that show a dialog restore the cursor before it and
    // set it again after, so each set still meets exactly one restore when the guard leaves scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

namespace {

// A filter with one "equal to a constant" node on AFld; the node is returned through ANode.
std::unique_ptr<TFltr> KeyFltr(TFld *AFld, TFltrIt *&ANode)
{
    // The node is handed back by reference so that callers can set the key value later, just
    // before each execution, without rebuilding the filter.
    auto f = std::make_unique<TFltr>();
    ANode = f->AddChild(nullptr, Variant::null(), AFld, nullptr, false, fitEqual, fitvConst, Variant::null(), fifNone,
                        nullptr, Variant::null());
    return f;
}

// An item with no field counts as not a date; HeaderClick uses this to start date columns in
// descending order.
bool IsDateType(const TTblIt *AItem)
{
    return AItem->Fld() && (AItem->Fld()->FldType() == ftDate || AItem->Fld()->FldType() == ftDateTime);
}

} // namespace

// Each of these four accessors returns a function-local static that stays empty until set from
// outside; BuildToolBar offers the matching command only when it is set and the user's rights
// allow it.
TPnTbl::TAdvFltrEditor &TPnTbl::AdvFltrEditor()
{
    static TAdvFltrEditor f;
    return f;
}

std::function<bool(TPnTbl *)> &TPnTbl::ImportEditor()
{
    static std::function<bool(TPnTbl *)> f;
    return f;
}

std::function<void(TPnTbl *)> &TPnTbl::ExportEditor()
{
    static std::function<void(TPnTbl *)> f;
    return f;
}

std::function<void(TPnTbl *, const Variant &)> &TPnTbl::TmplDocEditor()
{
    static std::function<void(TPnTbl *, const Variant &)> f;
    return f;
}

// The refresh and delete statements skip read access; the select statement keeps it, so only the
// list itself is limited by the user's read rights.
TPnTbl::TPnTbl(QWidget *AParent, TBevelEdges AVTBevelEdges)
    : TSPanel(AParent), m_vtEdges(AVTBevelEdges), m_tbl(std::make_unique<TTbl>()),
      m_selectSQL(std::make_unique<TSQL>()), m_refreshSQL(std::make_unique<TSQL>()),
      m_deleteSQL(std::make_unique<TSQL>()), m_userFltr(std::make_unique<TFltr>()),
      m_fltrList(std::make_unique<TFltrList>()), m_fltrSaveList(std::make_unique<TFltrSaveList>()),
      m_defaultValues(std::make_unique<TFldValueList>())
{
    m_refreshSQL->SkipReadAcc = true;
    m_deleteSQL->SkipReadAcc = true;
    setFocusPolicy(Qt::StrongFocus);

    m_toolBar = new TMyToolBar(this);
    // Any toolbar click first focuses the panel, and through the focus proxy the grid, before the
    // command runs.
    m_toolBar->OnBtnClick = [this](QObject *) { setFocus(); };
    m_toolBar->AddBtn(TBtnType::btAdd, QStringLiteral("Добавить"), [this](QObject *) { Add(); });
    m_toolBar->AddBtn(TBtnType::btEdit, QStringLiteral("Изменить"), [this](QObject *) { Edit(); });
    m_toolBar->AddBtn(TBtnType::btDel, QStringLiteral("Удалить"), [this](QObject *) { Delete(); });

    m_vt = VTCreate(this, TVT::vkGrid, TAlign::alClient, AVTBevelEdges);
    m_vt->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_vt->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vt->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_vt->setIconSize(QSize(16, 16));
    m_model = new TTblModel(this);
    // The model asks for more rows only while the select cursor is open, and each request goes to
    // FetchRows, so rows are read lazily as the grid scrolls.
    m_model->CanFetch = [this] { return m_selectOpen; };
    m_model->FetchMore = [this](int n) { FetchRows(n); };
    m_vt->setModel(m_model);
    m_vt->installEventFilter(this);
    m_vt->viewport()->installEventFilter(this);
    // Focusing the panel (a tool button click does it before a command) focuses the grid, so the keyboard keeps
    // working on the current row after a card or a question closes.
    setFocusProxy(m_vt);

    QHeaderView *header = m_vt->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // Header clicks change the sort and may reopen the query, so errors are shown here instead of
    // escaping into Qt's signal dispatch.
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        try {
            HeaderClick(logical);
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    });
    connect(m_vt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &prev) {
                // Moving between columns of the same row does not count as a row change; only a
                // new row, or gaining or losing a current row, updates the buttons and calls
                // OnChangeRowFocus.
                if (cur.row() != prev.row() || cur.isValid() != prev.isValid())
                    RowFocusChanged();
            });
    connect(m_vt, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on an editable column is left to inline editing and opens no card.
        if (!index.isValid() || m_model->Column(index.column())->Editable)
            return;
        try {
            if (OnDblClick)
                OnDblClick();
            else
                Edit();
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    });
    connect(m_vt, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu pops up only when it has at least one action and a row is focused, since each
        // action works on the focused record.
        if (m_pm && !m_pm->isEmpty() && FocusedRow())
            m_pm->popup(m_vt->viewport()->mapToGlobal(pos));
    });
    UpdateButtons();
}

TPnTbl::~TPnTbl()
{
    // Stops a running count and waits for its worker before anything it reports to goes.
    m_counter.reset();
    // Closes the select cursor if one was ever created.
    if (IBSQLSelect)
        IBSQLSelect->close();
}

TObj *TPnTbl::Obj() const
{
    return m_tbl->GetObj();
}

QTreeView *TPnTbl::Grid() const
{
    return m_vt;
}

// The columns point into the loaded view's items: they go before another view replaces them.
void TPnTbl::InitById(qint64 AId)
{
    // Same order in all three Init methods: clear columns, load the view, then Setup rebuilds
    // everything that depends on it.
    ClearColumns();
    m_tbl->LoadById(AId);
    Setup();
}

void TPnTbl::InitBySId(TObj *AObj, TDep *ADep, const QString &ATblSId)
{
    ClearColumns();
    m_tbl->LoadBySId(AObj, ADep, ATblSId);
    Setup();
}

void TPnTbl::InitByUser(TObj *AObj, TDep *ADep, const Variant &AUserId)
{
    ClearColumns();
    m_tbl->LoadByUser(AObj, ADep, AUserId.toInt());
    Setup();
}

// Order matters here: read access and saved filters first, then the toolbar (which reads the
// rights), then the key filters, and the columns last. Only leaves of the view tree become
// columns; the root itself never does, even when it has no children.
void TPnTbl::Setup()
{
    TObj *obj = Obj();
    obj->ReadAcc();
    InitSavedFltrs();
    BuildToolBar();

    // The primary key filter is the one DoDelete fills; the parent filter exists only when the
    // view hangs under a dependency and restricts rows to one parent through SetParentId.
    m_pkFltr = KeyFltr(obj->PKFld, m_pkFltrIt);
    if (TDep *dep = m_tbl->Dep())
        m_parentFltr = KeyFltr(dep->ChildFld(), m_parentFltrIt);
    BuildPopupMenu();

    ClearColumns();
    std::function<void(TTblIt *)> walk = [&](TTblIt *it) {
        if (it->TblItList.IsEmpty()) {
            if (it != m_tbl->TblTree.Root.get())
                AddColumn(it);
            return;
        }
        for (TTblIt *child : it->TblItList)
            walk(child);
    };
    if (m_tbl->TblTree.Root)
        walk(m_tbl->TblTree.Root.get());
    SortColumns();
    UpdateButtons();
}

void TPnTbl::BuildToolBar()
{
    TObj *obj = Obj();
    const TUOA *uoa = obj->UOA.get();
    // Every right checks false when the object has no UOA.
    auto right = [uoa](bool (TUOA::*f)() const) { return uoa && (uoa->*f)(); };

    // Everything after the three record buttons is rebuilt.
    m_toolBar->RemoveItemsFrom(3);
    // The reset is always offered, so that a filter once set can be taken off in one step.
    const bool advFltr = right(&TUOA::AdvFltrSet) && AdvFltrEditor();
    m_tbFltr = m_toolBar->AddBtnFltr([this](QObject *) { QuickFltr(); }, [this](QObject *) { ResetFltr(); },
                                     [this](QObject *) { AdvFltr(); }, advFltr);
    FillFltrMenu(true);
    m_toolBar->AddBtn(TBtnType::btCount, QStringLiteral("Кол-во"), [this](QObject *) { ShowCount(); });
    m_toolBar->AddBtn(TBtnType::btReopen, QStringLiteral("Обновить"), [this](QObject *) { Reopen(); });

    const bool import = right(&TUOA::Import) && ImportEditor();
    const bool exportR = right(&TUOA::Export) && ExportEditor();
    const bool tmplDoc = right(&TUOA::TmplDoc) && TmplDocEditor();
    const bool dbl = right(&TUOA::Double);
    const bool hist = obj->Hist();
    // Raises when no record is focused; otherwise shows the history dialog modally and reopens the
    // grid whenever the dialog reports a change.
    const auto openHist = [this] {
        if (RecId().isNull())
            RaiseErr(QStringLiteral("Запись не выделена."), this);
        TFmHist dlg(Obj(), RecId().toInt(), this);
        dlg.OnChanged = [this] { Reopen(); };
        dlg.Fill();
        dlg.ShowModal();
        // A change put back reopened the grid under the window: the keyboard comes back to it.
        RestoreFocus();
    };
    // The shortcut is found by object name so repeated toolbar builds create it at most once, and
    // it is deleted again when the object stops keeping history.
    auto *histKey = findChild<QShortcut *>(QStringLiteral("histShortcut"));
    if (hist && !histKey) {
        histKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
        histKey->setObjectName(QStringLiteral("histShortcut"));
        histKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(histKey, &QShortcut::activated, this, [this, openHist] {
            try {
                openHist();
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        });
    } else if (!hist && histKey) {
        delete histKey;
    }
    // The "more" submenu appears only when at least one of its commands is allowed.
    if (import || exportR || tmplDoc || dbl || hist) {
        TMyToolBtn *more = m_toolBar->AddBtnSubmenu(TBtnType::btMore, QStringLiteral("Еще"), {});
        if (import)
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Импорт"), [this](QObject *) {
                if (OnNeedParentPost)
                    OnNeedParentPost();
                // The import editor returns true when data came in; the grid is then closed and
                // opened afresh to show it.
                if (ImportEditor()(this)) {
                    Close();
                    Open();
                }
            }, more);
        if (exportR)
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Экспорт"), [this](QObject *) {
                if (IsOpen())
                    ExportEditor()(this);
            }, more);
        if (tmplDoc)
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Шаблоны документов"), [this](QObject *) {
                if (RecId().isNull())
                    RaiseErr(QStringLiteral("Запись не выделена."), this);
                if (OnNeedParentPost)
                    OnNeedParentPost();
                TmplDocEditor()(this, RecId());
            }, more);
        if (dbl)
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Дублировать"), [this](QObject *) { Duplicate(); },
                              more);
        if (hist) {
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("История"), [openHist](QObject *) { openHist(); },
                              more);
            m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Удаленные записи"), [this](QObject *) {
                TFmHistDel dlg(Obj(), this);
                // The row that came back takes the focus, as a row added through the card does.
                dlg.OnRestored = [this](qint64 AId) {
                    Reopen();
                    // Fetches at least 1000 rows, or as many as were shown before, while looking
                    // for the restored record.
                    RefocusRecord(AId, std::max(RowCount(), 1000));
                };
                dlg.Fill();
                dlg.ShowModal();
                RestoreFocus();
            }, more);
        }
    }
}

void TPnTbl::BuildPopupMenu()
{
    // The old menu and its actions go each time; a catalog object keeps an empty menu, which the
    // context-menu handler never shows.
    delete m_pm;
    m_pm = new QMenu(this);
    TObj *obj = Obj();
    if (obj->Meta())
        return;
    for (TDep *dep : obj->ParentList) {
        TObj *parent = dep->ParentObj();
        // Reference objects, and the parent this table is already filtered by, get no menu entry.
        if (!parent || parent->Ref() || dep == m_tbl->Dep())
            continue;
        const QString fldName = dep->ChildFld()->Name();
        // The caption is the parent's name alone when it equals the linking field's name,
        // otherwise "Parent (Field)".
        const QString capt = parent->Name() == fldName
                                 ? parent->Name()
                                 : QStringLiteral("%1 (%2)").arg(parent->Name(), fldName);
        m_pm->addAction(capt, this, [this, dep] {
            try {
                OpenParent(dep);
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        });
    }
}

// ---- columns ----

void TPnTbl::ClearColumns()
{
    // Removing from the last column back keeps the remaining indices valid on each step; the sort
    // column pointer is dropped with them.
    while (m_model->columnCount() > 0)
        m_model->RemoveColumn(m_model->columnCount() - 1);
    m_sortTblIt = nullptr;
}

static bool HasUserWidth(const TTblIt *AItem, bool AUser)
{
    // A user width counts only when user columns are in use and the user row has both an id and a
    // width.
    return AUser && !AItem->TblItUsr.Id().isEmpty() && !AItem->TblItUsr.Width().isEmpty();
}

static int StoredWidth(const TTblIt *AItem, bool AUser)
{
    if (HasUserWidth(AItem, AUser))
        return int(AItem->TblItUsr.Width().toInt());
    // A view item with no stored width falls back to 100 pixels.
    return AItem->Width().isEmpty() ? 100 : int(AItem->Width().toInt());
}

int TPnTbl::InitialWidth(int ACol) const
{
    const TTblIt *item = m_model->Column(ACol);
    const int stored = StoredWidth(item, UseUserColumns);
    // The user's own width holds as it is; a width from the view never cuts the caption.
    if (HasUserWidth(item, UseUserColumns) || (!UseUserColumns && !item->Width().isEmpty()))
        return stored;
    QHeaderView *header = m_vt->header();
    const QString caption = m_model->headerData(ACol, Qt::Horizontal, Qt::DisplayRole).toString();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const int needed = header->fontMetrics().horizontalAdvance(caption) + 4 * margin + mark;
    return std::max(stored, needed);
}

void TPnTbl::AddColumn(TTblIt *ATblIt)
{
    // The new column is always the last logical section; a column that carries a sort position
    // becomes the sorted one.
    m_model->AddColumn(ATblIt);
    const int col = m_model->columnCount() - 1;
    m_vt->header()->resizeSection(col, InitialWidth(col));
    if (!ATblIt->SortPos().isEmpty()) {
        m_sortTblIt = ATblIt;
        ApplyHeaderSort();
    }
}

void TPnTbl::DelColumn(TTblIt *ATblIt)
{
    const int col = m_model->ColumnOf(ATblIt);
    if (col < 0)
        return;
    // The sort mark is dropped when the removed column carries a sort position or is the sorted
    // column itself.
    if (!ATblIt->SortPos().isEmpty() || m_sortTblIt == ATblIt)
        m_sortTblIt = nullptr;
    m_model->RemoveColumn(col);
    ApplyHeaderSort();
}

void TPnTbl::RenameColumn(TTblIt *ATblIt)
{
    const int col = m_model->ColumnOf(ATblIt);
    if (col < 0)
        return;
    // Emitting the model's header signal makes the header re-read the caption before the width is
    // measured again.
    emit m_model->headerDataChanged(Qt::Horizontal, col, col);
    m_vt->header()->resizeSection(col, InitialWidth(col));
}

void TPnTbl::SetSort(TTblIt *ATblIt)
{
    // A column without a sort position clears the sort instead of becoming sorted.
    m_sortTblIt = ATblIt && !ATblIt->SortPos().isEmpty() ? ATblIt : nullptr;
    ApplyHeaderSort();
}

void TPnTbl::ApplyHeaderSort()
{
    QHeaderView *header = m_vt->header();
    // The indicator is hidden when nothing is sorted or the sorted item has no column in the grid.
    const int col = m_sortTblIt ? m_model->ColumnOf(m_sortTblIt) : -1;
    header->setSortIndicatorShown(col >= 0);
    if (col >= 0)
        header->setSortIndicator(col, m_sortTblIt->Desc() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TPnTbl::SortColumns()
{
    QHeaderView *header = m_vt->header();
    const int n = m_model->columnCount();
    // User positions are compared only when both items have a user row; otherwise both view
    // positions are used, so the two sides of a comparison never mix; an empty position counts as
    // 0.
    auto pos = [this](const TTblIt *a, const TTblIt *b, bool left) {
        const bool user = UseUserColumns && !a->TblItUsr.Id().isEmpty() && !b->TblItUsr.Id().isEmpty();
        const TTblIt *it = left ? a : b;
        const Variant v = user ? it->TblItUsr.Pos() : it->Pos();
        return v.isEmpty() ? qint64(0) : v.toInt();
    };
    // An adjacent-swap sort over visual order: n − 1 passes of n − 1 comparisons. For positions 2,
    // 0, 1 the first pass gives 0, 2, 1 then 0, 1, 2.
    for (int pass = 0; pass < n - 1; ++pass)
        for (int visual = 0; visual < n - 1; ++visual) {
            TTblIt *l = m_model->Column(header->logicalIndex(visual));
            TTblIt *r = m_model->Column(header->logicalIndex(visual + 1));
            if (pos(l, r, true) > pos(l, r, false))
                header->moveSection(visual + 1, visual);
        }
    ApplyHeaderSort();
}

int TPnTbl::ColumnsWidth() const
{
    int w = 0;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (!m_vt->header()->isSectionHidden(i))
            w += m_vt->header()->sectionSize(i);
    return w;
}

bool TPnTbl::ColExist(TFld *AFld) const
{
    bool found = false;
    // Searches every node of the view tree, inner nodes and the root included, and stops
    // descending once a match is found.
    std::function<void(const TTblIt *)> walk = [&](const TTblIt *it) {
        if (it->Fld() == AFld)
            found = true;
        for (const TTblIt *child : it->TblItList)
            if (!found)
                walk(child);
    };
    if (m_tbl->TblTree.Root)
        walk(m_tbl->TblTree.Root.get());
    return found;
}

void TPnTbl::HeaderClick(int ALogicalIndex)
{
    TTblIt *item = m_model->Column(ALogicalIndex);
    if (!item)
        return;
    // Clicking the sorted column flips its direction; clicking another moves the single sort
    // position to it, clearing the old one.
    if (item == m_sortTblIt) {
        item->SetDesc(!item->Desc());
    } else {
        if (m_sortTblIt)
            m_sortTblIt->SetSortPos(Variant::null());
        item->SetSortPos(0);
        item->SetDesc(IsDateType(item));
        m_sortTblIt = item;
    }
    if (OnSortColumn)
        OnSortColumn(item);
    ApplyHeaderSort();
    // A closed grid only records the new sort; an open one is requeried with it.
    if (IsOpen())
        Reopen();
}

void TPnTbl::SetTblItInfo()
{
    QHeaderView *header = m_vt->header();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        TTblIt *item = m_model->Column(i);
        if (UseUserColumns) {
            // Positions are stored as the visual index and widths as the current section size,
            // into the user row or the view itself.
            item->TblItUsr.SetPos(header->visualIndex(i));
            item->TblItUsr.SetWidth(header->sectionSize(i));
        } else {
            item->SetPos(header->visualIndex(i));
            item->SetWidth(header->sectionSize(i));
        }
    }
}

void TPnTbl::SaveUserColumns()
{
    if (!UseUserColumns)
        return;
    QHeaderView *header = m_vt->header();
    bool changed = false;
    // Anything moved from its logical place or resized from its initial width counts as a change;
    // with none, nothing is written.
    for (int i = 0; i < m_model->columnCount() && !changed; ++i)
        changed = header->visualIndex(i) != i || header->sectionSize(i) != InitialWidth(i);
    if (!changed)
        return;
    SetTblItInfo();
    // A transaction of its own: the connection's change transaction may be another window's (a running import),
    // which a save of column widths must neither commit nor roll back.
    const std::unique_ptr<FbTransaction> tr = DB().CreateChTr();
    try {
        tr->start();
        SaveTblUsrData(m_tbl->TblTree, tr.get());
        tr->commit();
    } catch (...) {
        // A failed save of column widths is dropped silently after rolling back, so a reopen is
        // never stopped by it.
        try {
            if (tr->active())
                tr->rollback();
        } catch (...) {
        }
    }
}

// ---- opening and fetching ----

bool TPnTbl::IsOpen() const
{
    // A grid stays open after its cursor is exhausted and even with no rows, because m_opened
    // keeps it so until Close.
    return m_selectOpen || m_model->RowCount() > 0 || m_opened;
}

void TPnTbl::Open(const Variant &ASelId)
{
    TObj *obj = Obj();
    m_opening = true;
    // Clears the opening flag on every exit, including an exception from the query.
    struct Done { TPnTbl *p; ~Done() { p->m_opening = false; } } done{this};
    // A count running for the old query would no longer match the new one.
    CancelCount();

    m_selectSQL->SetObj(obj);
    m_selectSQL->AddTbl(obj->PKFld, m_tbl->TblTree);
    m_refreshSQL->SetObj(obj);
    m_refreshSQL->AddTbl(obj->PKFld, m_tbl->TblTree);
    TFltrIt *refreshKey = nullptr;
    m_refreshPkFltr = KeyFltr(obj->PKFld, refreshKey);
    // The refresh statement filters on the primary key alone; ReadRow reaches this filter as the
    // first one of the statement.
    m_refreshSQL->AddFltr(m_refreshPkFltr.get());
    if (!IBSQLRefresh)
        IBSQLRefresh = DB().CreateIBSQLS();
    IBSQLRefresh->setSQL(m_refreshSQL->GetSelectSQL(false, false));
    m_deleteSQL->SetObj(obj);
    m_deleteSQL->AddFltr(m_pkFltr.get());
    if (!IBSQLDelete)
        IBSQLDelete = DB().CreateIBSQLC();
    IBSQLDelete->setSQL(m_deleteSQL->GetDeleteSQL());

    LoadSavedFltrs();
    for (TFltr *f : m_extraFltrs)
        m_fltrList->Add(f);
    // Called while m_opening is still true, so reopen and filter stay usable even if the query
    // below fails.
    UpdateButtons();
    for (TFltr *f : *m_fltrList)
        f->Check();

    if (m_parentFltr)
        m_selectSQL->AddFltr(m_parentFltr.get());
    for (TFltr *f : *m_fltrList)
        m_selectSQL->AddFltr(f);
    if (m_userFltr->Root())
        m_selectSQL->AddFltr(m_userFltr.get());
    // The filters that apply to every query of the object, added as everywhere else.
    m_selectSQL->AddHideFltrs(m_fltrSaveList.get());

    if (!IBSQLSelect)
        IBSQLSelect = DB().CreateIBSQLS();
    m_model->Clear();
    // The selected record is read first on its own, through an extra key filter that is taken out
    // again before the main query, and shown as row 0; FetchRows then skips it when it comes by.
    // Objects that fetch everything skip this step and find the row in place.
    if (!ASelId.isEmpty() && !obj->FetchAll()) {
        TFltrIt *selKey = nullptr;
        auto selFltr = KeyFltr(obj->PKFld, selKey);
        selKey->SetValue(ASelId);
        m_selectSQL->AddFltr(selFltr.get());
        IBSQLSelect->setSQL(m_selectSQL->GetSelectSQL(false, false));
        m_selectSQL->SetFltrParams(*IBSQLSelect);
        m_selectSQL->ExtractFltr(selFltr.get());
        IBSQLSelect->execQuery();
        if (!IBSQLSelect->eof()) {
            m_model->AppendRow(ReadCurrent());
            FocusRow(0);
        }
        IBSQLSelect->close();
    }
    FSelectedId = ASelId;

    // The main query runs over every filter; the first row is fetched now and the rest on demand,
    // or all rows at once when the object fetches everything.
    IBSQLSelect->setSQL(m_selectSQL->GetSelectSQL(true, false));
    m_selectSQL->SetFltrParams(*IBSQLSelect);
    IBSQLSelect->execQuery();
    m_selectOpen = true;
    m_opened = true;
    if (obj->FetchAll())
        GotoEnd();
    else
        FetchRows(1);
    UpdateButtons();
}

TRow TPnTbl::ReadCurrent() const
{
    const int n = IBSQLSelect->fieldCount();
    // One value per result field, in the statement's field order.
    TRow row(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        row[size_t(i)] = IBSQLSelect->field(i);
    return row;
}

bool TPnTbl::FetchRows(int ACount)
{
    if (!m_selectOpen)
        return false;
    TObj *obj = Obj();
    const bool fetchAll = obj->FetchAll();
    const int pk = m_selectSQL->PKSQLFldIndex();
    const int width = IBSQLSelect->fieldCount();
    // The batch holds whole rows one after another, as the model keeps them.
    std::vector<Variant> batch;
    // Reserves room for at most 4096 rows, whatever count is asked for.
    batch.reserve(size_t(std::min(ACount, 4096)) * size_t(width));
    int count = 0;
    int focus = -1;
    while (count < ACount) {
        // Reaching the end closes the cursor and marks the select closed, which stops the model
        // asking for more.
        if (IBSQLSelect->eof()) {
            IBSQLSelect->close();
            m_selectOpen = false;
            break;
        }
        // The row already shown first by Open is skipped when not fetching all; when fetching all
        // it is kept and focused at its place. For example, with 10 rows shown and the record
        // third in this batch, row 12 takes the focus.
        if (!FSelectedId.isEmpty() && pk >= 0 && IBSQLSelect->field(pk) == FSelectedId) {
            if (!fetchAll) {
                IBSQLSelect->next();
                continue;
            }
            focus = m_model->RowCount() + count;
        }
        for (int i = 0; i < width; ++i)
            batch.push_back(IBSQLSelect->field(i));
        IBSQLSelect->next();
        ++count;
    }
    m_model->AppendRows(std::move(batch), width);
    if (focus >= 0)
        FocusRow(focus);
    if (!m_selectOpen)
        UpdateButtons();
    // True when at least one row was added, which RefocusRecord uses to stop.
    return count > 0;
}

void TPnTbl::GotoEnd()
{
    // Reads in batches of 4096 until the cursor reports its end.
    while (m_selectOpen)
        FetchRows(4096);
}

void TPnTbl::Close()
{
    const bool hadFocus = FocusedRow();
    if (IBSQLSelect)
        IBSQLSelect->close();
    m_selectOpen = false;
    m_opened = false;
    FSelectedId = Variant::null();
    // The horizontal scroll position is kept across clearing the model, so the grid does not jump
    // to its first column.
    const int hscroll = m_vt->horizontalScrollBar()->value();
    m_model->Clear();
    m_vt->horizontalScrollBar()->setValue(hscroll);
    CancelCount();
    FCount = Variant::null();
    SetCountCaption();
    // A row that had the focus loses it, so listeners hear of the change; otherwise only the
    // buttons are updated.
    if (hadFocus)
        RowFocusChanged();
    else
        UpdateButtons();
}

void TPnTbl::Reopen()
{
    // The focused record and the number of rows shown are taken before Close clears them.
    const Variant id = RecId();
    const int fetched = RowCount();
    Close();
    // With reload enabled, column layouts are saved before the view is loaded again by its id and
    // the columns rebuilt.
    if (ReloadTblOnReopen && !m_tbl->TblTree.TblId.isEmpty()) {
        SaveUserColumns();
        InitById(m_tbl->TblTree.TblId.toInt());
    }
    Open();
    if (!id.isNull())
        RefocusRecord(id, std::max(fetched, 1000));
}

void TPnTbl::RefocusRecord(const Variant &AId, int AFetchLimit)
{
    const int pk = m_selectSQL->PKSQLFldIndex();
    if (pk < 0)
        return;
    // Walks the rows, fetching 64 more whenever the shown ones are used up, until the record is
    // found, the cursor ends, the limit is reached or a fetch adds nothing; if it is not found,
    // the first row takes the focus when there is one.
    int row = 0;
    for (;; ++row) {
        if (row >= RowCount()) {
            if (!m_selectOpen || RowCount() >= AFetchLimit || !FetchRows(64))
                break;
        }
        if (row < RowCount() && m_model->Value(row, pk) == AId) {
            FocusRow(row);
            return;
        }
    }
    if (RowCount() > 0)
        FocusRow(0);
}

int TPnTbl::RowCount() const
{
    return m_model->RowCount();
}

int TPnTbl::FocusedIndex() const
{
    const QModelIndex cur = m_vt->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

bool TPnTbl::FocusedRow() const
{
    return FocusedIndex() >= 0;
}

void TPnTbl::FocusRow(int ARow)
{
    const QModelIndex idx = m_model->index(ARow, 0);
    // Selects the whole row and makes it current, which fires the row-change handler, then scrolls
    // it into view.
    m_vt->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_vt->scrollTo(idx);
}

void TPnTbl::DeselectedRow()
{
    // Clearing both selection and current index leaves no focused row, so RecId becomes null.
    m_vt->selectionModel()->clear();
    m_vt->setCurrentIndex(QModelIndex());
}

void TPnTbl::SetFocus()
{
    m_vt->setFocus();
}

void TPnTbl::RestoreFocus()
{
    // A hidden grid is left alone; the window is activated only when neither it nor a modal widget
    // is already active.
    if (!m_vt->isVisible())
        return;
    QWidget *w = window();
    if (!w->isActiveWindow() && !QApplication::activeModalWidget())
        w->activateWindow();
    m_vt->setFocus(Qt::OtherFocusReason);
}

Variant TPnTbl::RecId() const
{
    const int row = FocusedIndex();
    const int pk = m_selectSQL->PKSQLFldIndex();
    // Null without a focused row or when the select has no primary key column.
    if (row < 0 || pk < 0)
        return Variant::null();
    return m_model->Value(row, pk);
}

Variant TPnTbl::ParentId() const
{
    return m_parentFltrIt ? m_parentFltrIt->Value() : Variant::null();
}

void TPnTbl::SetParentId(const Variant &AParentId)
{
    if (m_parentFltrIt)
        m_parentFltrIt->SetValue(AParentId);
}

QString TPnTbl::Title() const
{
    return m_winTitle ? m_winTitle->Caption() : QString();
}

void TPnTbl::SetTitle(const QString &ATitle)
{
    // The first call creates the title; later calls only change its caption.
    if (!m_winTitle) {
        m_winTitle = TWinTitle::CreateAll(this, ATitle);
        return;
    }
    m_winTitle->SetCaption(ATitle);
}

// ---- buttons ----

void TPnTbl::DisableAddEditDel()
{
    SetDisableAddEditDel(true);
}

void TPnTbl::SetDisableAddEditDel(bool AOn)
{
    m_disableAddEditDel = AOn;
    UpdateButtons();
}

void TPnTbl::SetDisableFltr(bool AOn)
{
    m_disableFltr = AOn;
    UpdateButtons();
}

void TPnTbl::EnableAddBtn()
{
    m_forceAddBtn = true;
    UpdateButtons();
}

void TPnTbl::RowFocusChanged()
{
    UpdateButtons();
    if (OnChangeRowFocus)
        OnChangeRowFocus();
}

void TPnTbl::UpdateButtons()
{
    auto enable = [this](TBtnType t, bool on) {
        if (TMyToolBtn *b = m_toolBar->GetByBtnType(t))
            b->setEnabled(on);
    };
    const bool open = IsOpen();
    // A row counts as focused only when it carries a key value.
    const bool focused = !RecId().isNull();
    // What the user's rights forbid is not offered: adding needs the object's add flag, deleting the full level on
    // the focused row (catalog objects are exempt).
    TObj *obj = Obj();
    const bool meta = !obj || obj->Meta();
    // A missing object is treated like a catalog object.
    const bool mayAdd = meta || (obj->UOA && obj->UOA->AddNew());
    enable(TBtnType::btAdd, !m_disableAddEditDel && (open || m_forceAddBtn) && mayAdd);
    enable(TBtnType::btEdit, !m_disableAddEditDel && focused);
    enable(TBtnType::btDel, !m_disableAddEditDel && focused && (meta || CanAcc(aFull)));
    // The reopen, filter, count and more buttons exist only once BuildToolBar has run.
    if (m_toolBar->GetByBtnType(TBtnType::btReopen)) {
        enable(TBtnType::btReopen, open || m_opening);
        enable(TBtnType::btFltr, (open || m_opening) && !m_disableFltr);
        enable(TBtnType::btAdvFltr, open || m_opening);
        enable(TBtnType::btCount, open);
        enable(TBtnType::btClose, open);
        enable(TBtnType::btMore, open);
    }
    UpdateFltrBtn();
}

void TPnTbl::SetCountCaption()
{
    TMyToolBtn *b = m_toolBar->GetByBtnType(TBtnType::btCount);
    if (!b)
        return;
    // Three states: counting, no count yet, or the last count.
    if (Counting())
        b->setText(QStringLiteral("Кол-во: …"));
    else if (FCount.isNull())
        b->setText(QStringLiteral("Кол-во"));
    else
        b->setText(QStringLiteral("Кол-во: ") + QString::number(FCount.toInt()));
}

bool TPnTbl::Counting() const
{
    return m_counter && m_counter->Running();
}

void TPnTbl::ShowCount()
{
    // A second click while counting stops the count.
    if (Counting()) {
        CancelCount();
        return;
    }
    // The counter is created once and its signals connected once; later clicks only start it again
    // on the current select statement.
    if (!m_counter) {
        m_counter = std::make_unique<TRowCounter>();
        connect(m_counter.get(), &TRowCounter::Counted, this, [this](qint64 ACount) {
            FCount = ACount;
            SetCountCaption();
        });
        connect(m_counter.get(), &TRowCounter::Failed, this, &TPnTbl::CountFailed);
    }
    FCount = Variant::null();
    m_counter->Start(*m_selectSQL);
    SetCountCaption();
}

void TPnTbl::CancelCount()
{
    if (!Counting())
        return;
    m_counter->Cancel();
    SetCountCaption();
}

void TPnTbl::CountFailed(std::exception_ptr AError)
{
    SetCountCaption();
    try {
        // Rethrown only so the stored error can be shown through the usual exception display.
        std::rethrow_exception(AError);
    } catch (...) {
        ShowCurrentException(m_toolBar);
    }
}

void TPnTbl::AddToCount(int ADelta)
{
    // A running count is restarted to include the change; a known count is adjusted by the delta;
    // an unknown count stays unknown.
    if (Counting()) {
        m_counter->Start(*m_selectSQL);
        return;
    }
    if (FCount.isNull())
        return;
    FCount = FCount.toInt() + ADelta;
    SetCountCaption();
}

// ---- rows by key ----

TRow TPnTbl::ReadRow(const Variant &AId)
{
    // Needs Open to have run: it creates the refresh query and the key filter set here. An unknown
    // key gives an empty row.
    m_refreshSQL->FltrList()[0]->Root()->SetValue(AId);
    m_refreshSQL->SetFltrParams(*IBSQLRefresh);
    IBSQLRefresh->execQuery();
    TRow row;
    if (!IBSQLRefresh->eof()) {
        const int n = IBSQLRefresh->fieldCount();
        row.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            row[size_t(i)] = IBSQLRefresh->field(i);
    }
    IBSQLRefresh->close();
    return row;
}

void TPnTbl::RefreshRow()
{
    const int row = FocusedIndex();
    // Raises before reading when no row is focused.
    if (row < 0)
        RaiseErr(QStringLiteral("TPnTbl.CrdChange: Запись не выделена."), this);
    TRow fresh = ReadRow(RecId());
    // A record no longer returned by the refresh query leaves the row as it was.
    if (!fresh.empty())
        m_model->ReplaceRow(row, std::move(fresh));
}

void TPnTbl::InsertNewRow(const Variant &AId)
{
    // In query order, the grid is reopened and refocused on the new record, fetching up to 1000
    // rows or one more than before; otherwise the new row is read by key and inserted above the
    // focused row, or at the top.
    if (NewRowsInQueryOrder) {
        const int fetched = RowCount();
        Close();
        Open();
        RefocusRecord(AId, std::max(fetched + 1, 1000));
        return;
    }
    TRow fresh = ReadRow(AId);
    if (fresh.empty())
        return;
    const int at = std::max(0, FocusedIndex());
    m_model->InsertRow(at, std::move(fresh));
    FocusRow(at);
    AddToCount(1);
    // Without focus the grid would not repaint the inserted row by itself.
    if (!m_vt->hasFocus())
        m_vt->viewport()->update();
}

void TPnTbl::CrdChange(qint64 AId, bool ANew)
{
    if (ANew)
        InsertNewRow(AId);
    else
        RefreshRow();
}

void TPnTbl::RemoveFocusedRow()
{
    const int row = FocusedIndex();
    if (row < 0)
        return;
    // The row below takes the focus, or the one above when the last row goes. With 5 rows,
    // removing row 4 focuses row 3, removing row 2 focuses the old row 3 now at index 2; removing
    // the only row leaves none and reports the change.
    const int next = row + 1 < m_model->RowCount() ? row : row - 1;
    m_model->RemoveRow(row);
    if (next >= 0 && next < m_model->RowCount())
        FocusRow(next);
    else
        RowFocusChanged();
    AddToCount(-1);
}

bool TPnTbl::CanAcc(TAcc AAcc) const
{
    const int row = FocusedIndex();
    // Without a focused row, or without the owner and access columns in the select, the check gets
    // nulls.
    auto val = [&](int col) { return row >= 0 && col >= 0 ? m_model->Value(row, col) : Variant::null(); };
    return Obj()->CanAcc(val(m_selectSQL->OwnSQLFldIndex()), val(m_selectSQL->GrpAccSQLFldIndex()),
                         val(m_selectSQL->UsrAccSQLFldIndex()), AAcc);
}

// ---- data by field ----

int TPnTbl::SQLFldIndex(const TFld *AFld) const
{
    // Index of the field's column in the select statement, which is also its value index in a
    // model row; -1 when absent.
    const auto &list = m_selectSQL->SQLFldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Fld == AFld)
            return int(i);
    return -1;
}

Variant TPnTbl::GetDataByField(const QString &AField) const
{
    const auto &list = m_selectSQL->SQLFldList();
    const int row = FocusedIndex();
    // The field name is matched without case; a known field with no focused row gives null, an
    // unknown field raises.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Fld && list[i]->Fld->Field().compare(AField, Qt::CaseInsensitive) == 0)
            return row >= 0 ? m_model->Value(row, int(i)) : Variant::null();
    RaiseErrFmt(QStringLiteral("TPnTbl.GetDataByField: В таблице объекта \"%s\" не найдено поле \"%s\"."),
                {Obj()->Name(), AField}, const_cast<TPnTbl *>(this));
}

Variant TPnTbl::GetDataByIndexFld(int AIndex, TFld *AFld) const
{
    const int col = SQLFldIndex(AFld);
    if (col < 0)
        RaiseErrFmt(QStringLiteral("GetDataByIndexFld: В таблице объекта \"%s\" не найдено поле \"%s\"."),
                    {Obj()->Name(), AFld->Name()}, const_cast<TPnTbl *>(this));
    return m_model->Value(AIndex, col);
}

void TPnTbl::SetDataByIndexFld(int ARow, TFld *AFld, const Variant &AValue)
{
    const int col = SQLFldIndex(AFld);
    if (col < 0)
        RaiseErrFmt(QStringLiteral("SetDataByIndexFld: В таблице объекта \"%s\" не найдено поле \"%s\"."),
                    {Obj()->Name(), AFld->Name()}, this);
    m_model->SetValue(ARow, col, AValue);
}

bool TPnTbl::EditableColumn(TFld *AFld, bool AEditable)
{
    bool found = false;
    // Every column shown for the field is switched, and the result tells whether any was found.
    for (TTblIt *item : m_model->Columns())
        if (item->Fld() == AFld) {
            item->Editable = AEditable;
            found = true;
        }
    if (found)
        m_vt->viewport()->update();
    return found;
}

// ---- check boxes ----

bool TPnTbl::CheckSupport() const
{
    return m_model->CheckSupport;
}

void TPnTbl::SetCheckSupport(bool AOn)
{
    m_model->CheckSupport = AOn;
    m_vt->viewport()->update();
}

bool TPnTbl::Checked(int ARow) const
{
    return m_model->Checked(ARow);
}

void TPnTbl::SetChecked(int ARow, bool AChecked)
{
    m_model->SetChecked(ARow, AChecked);
}

Variant TPnTbl::GetFirstChecked()
{
    // Starts the walk over checked rows from the top.
    m_lastChecked = -1;
    return GetNextChecked();
}

Variant TPnTbl::GetNextChecked()
{
    const int pk = m_selectSQL->PKSQLFldIndex();
    // Continues after the last row returned; after the end, m_lastChecked stays at the row count
    // so later calls keep returning null until GetFirstChecked.
    for (int r = m_lastChecked + 1; r < m_model->RowCount(); ++r)
        if (m_model->Checked(r)) {
            m_lastChecked = r;
            return m_model->Value(r, pk);
        }
    m_lastChecked = m_model->RowCount();
    return Variant::null();
}

void TPnTbl::SetDragFrom(bool AOn)
{
    // Drag is enabled on the grid, and eventFilter may still block it per row by edit rights.
    m_dragFrom = AOn;
    m_vt->setDragEnabled(AOn);
    m_vt->setDragDropMode(AOn ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

// ---- record commands ----

std::unique_ptr<TFmCrd> TPnTbl::CreateCrd(TCardMode ACardMode)
{
    // The card is initialized before it is returned, so callers can set its record and values
    // next.
    auto crd = CrdCreate(Obj(), ACardMode);
    crd->Init();
    return crd;
}

bool TPnTbl::Add()
{
    KeepFocus keep{this};
    WaitCursor wait;
    try {
        // Raises before any card is created when the object does not allow adding.
        Obj()->CheckAdd();
    } catch (const ExceptionPos &e) {
        // The same refusal, placed at the grid; raised anew it would carry itself as its inner error and be shown
        // twice.
        throw ExceptionPos(e.message(), this);
    }
    // Lets the owner save its own record first, so a new child can refer to it.
    if (OnNeedParentPost)
        OnNeedParentPost();
    std::unique_ptr<TFmCrd> crd = CreateCrd(cmAdd);
    TRec *rec = crd->PnCtrl()->Rec();
    // The panel keeps ownership of the default values; the record only points at them.
    rec->DefaultValues = m_defaultValues.get();
    rec->CopyChilds = true;
    if (TDep *dep = m_tbl->Dep())
        crd->SetDefaultValues(dep, ParentId());
    else
        crd->SetDefaultValues(nullptr, Variant::null());
    PrepareCrd(crd.get());
    crd->OnCrdChange = [this](qint64 id, bool isNew) { CrdChange(id, isNew); };
    crd->OnCrdDelete = [this](qint64 id) {
        if (RecId() == Variant(id))
            RemoveFocusedRow();
    };
    // The card runs with the normal cursor; the wait cursor returns afterwards so the guard's
    // restore stays balanced.
    QApplication::restoreOverrideCursor();
    const bool ok = crd->Execute(m_vt);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (ok && OnChangeData)
        OnChangeData();
    return ok;
}

void TPnTbl::Edit()
{
    TMyToolBtn *btn = m_toolBar->GetByBtnType(TBtnType::btEdit);
    // Goes only as far as the edit button allows, so double clicks and keys obey the same rights
    // and disabling as the toolbar.
    if (!btn || !btn->isEnabled() || !FocusedRow())
        return;
    KeepFocus keep{this};
    WaitCursor wait;
    if (OnNeedParentPost)
        OnNeedParentPost();
    std::unique_ptr<TFmCrd> crd = CreateCrd(cmEdit);
    // The card's record is read for change before it is edited.
    crd->PnCtrl()->Rec()->UpdForChange = true;
    crd->SetRecId(RecId().toInt());
    crd->OnCrdChange = [this](qint64 id, bool isNew) { CrdChange(id, isNew); };
    QApplication::restoreOverrideCursor();
    const bool ok = crd->Execute(m_vt);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (ok) {
        m_vt->viewport()->update();
        if (OnChangeData)
            OnChangeData();
    }
}

bool TPnTbl::ConfirmDelete()
{
    return MsgDlg(QStringLiteral("Удалить запись?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes;
}

void TPnTbl::CheckDelete()
{
    TObj *obj = Obj();
    // Catalog objects are exempt; others need full access on the focused row.
    if (!obj->Meta() && !CanAcc(aFull))
        RaiseErrFmt(QStringLiteral("У вас нет доступа удалить эту запись объекта \"%s\"."), {obj->Name()}, this);
}

void TPnTbl::DoDelete()
{
    // The key goes into the primary key filter that the delete statement was built on.
    m_pkFltrIt->SetValue(RecId());
    m_deleteSQL->SetFltrParams(*IBSQLDelete);
    try {
        IBSQLDelete->execQuery();
    } catch (const ExceptionPos &e) {
        const QString msg = e.message();
        static const QString fk = QStringLiteral("violation of FOREIGN KEY constraint");
        const int at = msg.indexOf(fk);
        if (at < 0)
            throw;
        const int on = msg.indexOf(QStringLiteral("on table"), at);
        if (on < 0)
            throw;
        // Steps past the eight characters of "on table", a space and an opening quote to the first
        // letter of the table name, which ends at the next quote or at the end of the message.
        const int start = on + 10;
        const int end = msg.indexOf(QLatin1Char('"'), start);
        const QString table = msg.mid(start, end < 0 ? -1 : end - start);
        TObj *ref = nullptr;
        // If several objects share the table name, the last one in the list is named.
        for (TObj *o : ObjList())
            if (o->Table().compare(table, Qt::CaseInsensitive) == 0)
                ref = o;
        // A table that no object claims leaves the database error as it was.
        if (!ref)
            throw;
        RaiseErrFmt(QStringLiteral("Данную запись нельзя удалить, т.к. она используется в объекте \"%s\"."),
                    {ref->Name()}, this);
    }
}

void TPnTbl::Delete()
{
    KeepFocus keep{this};
    if (RecId().isNull())
        return;
    WaitCursor wait;
    CheckDelete();
    QApplication::restoreOverrideCursor();
    const bool yes = ConfirmDelete();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!yes)
        return;
    if (OnBeforeDelete)
        OnBeforeDelete();
    // The delete runs in the connection's transaction: committed on success, rolled back on any
    // error before it is passed on.
    DB().StartTransaction();
    try {
        DoDelete();
        DB().CommitTransaction();
    } catch (const ExceptionPos &e) {
        DB().RollbackTransaction();
        if (e.message().contains(QStringLiteral("is in use")))
            RaiseErr(QStringLiteral("Из этого объекта были прочитаны данные. Прелогиньтесь, чтобы удалить его.\n") +
                         e.message(),
                     this);
        throw;
    } catch (...) {
        DB().RollbackTransaction();
        throw;
    }
    // The row leaves the grid only after the delete committed.
    AfterDelete();
    RemoveFocusedRow();
    if (OnChangeData)
        OnChangeData();
}

namespace {

// Turns a loaded record into a new one with the same values.
void MakeNew(TRec &ARec)
{
    // Clearing the key and marking every item for insert makes Post write a new row with the
    // loaded values.
    ARec.RecItemByFld(ARec.Obj()->PKFld)->SetValue(Variant::null());
    ARec.SetAllForInsert();
    ARec.CalcRecItems(false);
    ARec.New = true;
}

bool CanDouble(const TObj *AObj)
{
    // Catalog objects may always be duplicated; others need the double right.
    return AObj->Meta() || (AObj->UOA && AObj->UOA->Double());
}

} // namespace

void TPnTbl::Duplicate()
{
    KeepFocus keep{this};
    if (RecId().isNull())
        RaiseErr(QStringLiteral("Запись не выделена."), this);
    TObj *obj = Obj();
    const Variant oldId = RecId();
    TRec rec;
    rec.SetObj(obj);
    rec.AddAllToSelect();
    rec.SetRecId(oldId.toInt());
    MakeNew(rec);

    std::vector<TDep *> childDeps;
    for (TDep *dep : obj->ChildList) {
        TObj *child = dep->ChildFld() ? dep->ChildFld()->Obj() : nullptr;
        if (child && CanDouble(child))
            childDeps.push_back(dep);
    }
    bool withChildren = false;
    if (!childDeps.empty()) {
        const int answer = MsgDlg(QStringLiteral("Дублировать и дочерние записи?"), TMsgDlgType::mtConfirmation,
                                  mbYes | mbNo | mbCancel, this);
        // Cancel stops before any transaction starts.
        if (answer == mrCancel)
            return;
        withChildren = answer == mrYes;
    }
    DB().StartTransaction();
    try {
        rec.Post();
        if (withChildren)
            for (TDep *dep : childDeps) {
                TObj *child = dep->ChildFld()->Obj();
                // Child keys are all read and the query closed before any copy is posted.
                std::vector<qint64> keys;
                auto q = DB().CreateIBSQLC();
                q->setSQL(QStringLiteral("select %1 from %2 where %3 = :PARENT")
                              .arg(child->PKFld->Field(), child->Table(), dep->ChildFld()->Field()));
                q->setParam(QStringLiteral("PARENT"), oldId);
                for (q->execQuery(); !q->eof(); q->next())
                    keys.push_back(q->field(0).toInt());
                q->close();
                for (qint64 key : keys) {
                    TRec childRec;
                    childRec.SetObj(child);
                    childRec.AddAllToSelect();
                    childRec.SetRecId(key);
                    for (const auto &item : childRec)
                        if (item->Fld && item->Fld->FldType() == ftFK)
                            item->RefreshValuesInChangeTR = true;
                    MakeNew(childRec);
                    // Each child copy is linked to the new parent, whose key Post just produced.
                    childRec.RecItemByFld(dep->ChildFld())->InitValue(rec.RecId(), true);
                    childRec.Post();
                }
            }
        DB().CommitTransaction();
    } catch (...) {
        DB().RollbackTransaction();
        throw;
    }
    // The copy is shown the same way as a record added through a card.
    InsertNewRow(rec.RecId());
    m_vt->viewport()->update();
    if (OnChangeData)
        OnChangeData();
}

void TPnTbl::ChangeGrpId(const Variant &AGrpId)
{
    TObj *obj = Obj();
    TDep *treeLink = obj->GetObjTreeLink();
    // Does nothing without a tree link or a focused record.
    if (!treeLink || RecId().isNull())
        return;
    TRec rec;
    rec.SetObj(obj);
    rec.SetRecId(RecId().toInt());
    rec.RecItemByFld(treeLink->ChildFld())->SetValue(AGrpId);
    InChangeTransaction(DB(), [&] { rec.Post(); });
    // The moved record leaves this grid, which shows one group.
    RemoveFocusedRow();
}

void TPnTbl::OpenParent(TDep *ADep)
{
    KeepFocus keep{this};
    TObj *obj = Obj();
    auto q = DB().CreateIBSQLS();
    const QString pk = obj->PKFld->Field();
    // The parent's key is read from the table itself, not from the grid row.
    q->setSQL(QStringLiteral("select %1 from %2 where %3 = :%3").arg(ADep->ChildFld()->Field(), obj->Table(), pk));
    q->setParam(pk, RecId());
    q->execQuery();
    const Variant parentId = q->eof() ? Variant::null() : q->field(0);
    q->close();
    // A record with no parent key raises instead of opening a card.
    if (parentId.isEmpty())
        RaiseErrFmt(QStringLiteral("Эта запись не привязана к объекту \"%s\""), {ADep->ParentObj()->Name()}, this);
    auto crd = CrdCreate(ADep->ParentObj(), cmEdit);
    crd->Init();
    // The parent card also applies the hidden filters.
    crd->PnCtrl()->Rec()->InclHideFltrs = true;
    crd->SetRecId(parentId.toInt());
    crd->Execute(m_vt);
}

// ---- keyboard ----

bool TPnTbl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_vt && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Alt combinations, and any key while the toolbar is hidden, go on to the grid unchanged.
        if ((ke->modifiers() & Qt::AltModifier) || m_toolBar->isHidden())
            return false;
        TBtnType type;
        switch (ke->key()) {
        case Qt::Key_Insert: type = TBtnType::btAdd; break;
        case Qt::Key_Delete: type = TBtnType::btDel; break;
        case Qt::Key_F2: type = TBtnType::btEdit; break;
        case Qt::Key_F3: type = TBtnType::btFltr; break;
        case Qt::Key_F4: type = TBtnType::btAdvFltr; break;
        case Qt::Key_F5: type = TBtnType::btReopen; break;
        default: return false;
        }
        TMyToolBtn *btn = m_toolBar->GetByBtnType(type);
        if (btn && btn->isEnabled()) {
            // The quick filter is run through the guard so its errors are shown here; the other
            // keys click their button.
            if (type == TBtnType::btFltr)
                QuickFltrGuarded();
            else
                btn->Click();
        }
        // A mapped key is consumed even when its button is disabled, so the grid never acts on it
        // itself.
        return true;
    }
    // When dragging is on but the focused row may not be edited, mouse moves with a button held
    // are swallowed, so no drag can start.
    if (watched == m_vt->viewport() && event->type() == QEvent::MouseMove && m_dragFrom &&
        !CanAcc(aEdit))
        return static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    return TSPanel::eventFilter(watched, event);
}

void TPnTbl::QuickFltrGuarded()
{
    try {
        // Errors are shown at the panel instead of leaving the key handler.
        QuickFltr();
    } catch (...) {
        ShowException(std::current_exception(), this);
    }
}
