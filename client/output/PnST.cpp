/*
 * Builds a two-tab panel for pivot reports. On the parameters tab the user picks an object, drags
 * fields from an object tree onto the row, column and data areas, filters and saves; the report
 * tab shows the built pivot in a grid, with an export button when the rights allow it. The
 * report's state lives in m_pivot: Axis maps each area to one of its axes, and ShowAxis mirrors
 * that axis into the area's widgets after each change. A report is identified by FId: SetId loads
 * it through PivotStore, the save commands write it back, and OnNeedId is asked for an id when a
 * new one is needed. m_filling is set while the code moves the object combo itself, and
 * ObjComboChanged ignores calls made then.
 */
#include "client/output/PnST.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Export.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrList.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/PivotRights.h"
#include "client/engine/PivotStore.h"
#include "client/output/FmExport.h"
#include "client/workspace/FltrMenuFill.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// Layout: the edits start at x 112 and are 240 wide, and rows are 30 apart, so the top panel is 8
// + 4 × 30 = 128 high (the object row and three areas).
constexpr int EditLeft = 112, EditWidth = 240, RowStep = 30;

// Looks the object up by table name on each call.
TObj *STObj()
{
    return ObjList().GetObjByTable(QStringLiteral("ST"));
}

// A right of the current user on the reports (object ST). ST is a system object: like every system object it takes
// new rows from anybody (TObj::CheckAdd); a database has no rights rows for system objects unless the administrator
// adds one, so without a row its other rights are granted here, and the export of a report then asks for the export
// right on the report's object (ExportReport).
bool STRight(bool (TUOA::*ARight)() const)
{
    // AddNew on a Meta object is always granted. With a rights row, the chosen TUOA getter is
    // called on ST's rights through the member pointer; without one, the result is Meta().
    TObj *st = STObj();
    if (st->Meta() && ARight == &TUOA::AddNew)
        return true;
    if (PivotRights::HasSTRow())
        return (st->UOA.get()->*ARight)();
    return st->Meta();
}

// Key, integer and the three numeric field types are right-aligned; ShowGrid uses this for the
// row-header cells.
bool RightAligned(TFldType AType)
{
    return AType == ftPK || AType == ftFK || AType == ftInteg || AType == ftNum182 || AType == ftNum183 ||
           AType == ftNum184;
}

// Runs AWork and shows any exception at AWidget instead of letting it leave a Qt slot or event
// handler.
template <typename F>
void Guarded(QWidget *AWidget, F &&AWork)
{
    try {
        AWork();
    } catch (...) {
        ShowException(std::current_exception(), AWidget);
    }
}

} // namespace

TPnST::TPnST(QWidget *AParent)
    : TSPanel(AParent), m_fltrSaveList(std::make_unique<TFltrSaveList>()), m_userFltr(std::make_unique<TFltr>()),
      m_fltrList(std::make_unique<TFltrList>())
{
    setObjectName(QStringLiteral("PnST"));
    // The ST_ID field of FLTR is the key under which a report's saved filters are loaded.
    m_advFltrFld = ObjList().GetObjByTable(QStringLiteral("FLTR"))->GetFldByField(QStringLiteral("ST_ID"));
    m_pivot.FltrSaveList = m_fltrSaveList.get();
    // The pivot takes this panel's filters into its query through AddFltrs; it also gets the
    // saved-filter list, which must outlive it and is owned here.
    m_pivot.OnAddFltrs = [this](TSQL &ASQL) { AddFltrs(ASQL); };
    ::SetAlign(this, TAlign::alClient);
    m_pc = new TPageCon(this, 0);
    ::SetAlign(m_pc, TAlign::alClient);
    m_paramTS = m_pc->AddTabSh(QStringLiteral("Параметры"));
    m_repTS = m_pc->AddTabSh(QStringLiteral("Отчет"));

    // Parameters.
    m_paramToolBar = new TMyToolBar(m_paramTS);
    ::SetAlign(m_paramToolBar, TAlign::alTop);
    m_paramToolBar->AddBtn(TBtnType::btExecute, QStringLiteral("Построить"), [this](QObject *) { BuildReport(); });
    m_btNew = m_paramToolBar->AddBtn(TBtnType::btNew, QStringLiteral("Новый"), [this](QObject *) { NewReport(); });
    // Quick, reset and advanced filter callbacks; the last argument says whether an advanced
    // filter editor exists.
    m_tbFltr = m_paramToolBar->AddBtnFltr([this](QObject *) { QuickFltr(); }, [this](QObject *) { ResetFltr(); },
                                          [this](QObject *) { AdvFltr(); }, bool(AdvFltrEditor()));
    m_btAdvFltr = m_paramToolBar->GetByBtnType(TBtnType::btAdvFltr);
    m_btSave = m_paramToolBar->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { SaveReport(); });
    m_btSaveAs =
        m_paramToolBar->AddBtn(TBtnType::btSaveAs, QStringLiteral("Сохранить как"), [this](QObject *) { SaveReportAs(); });

    auto *top = new TSPanel(m_paramTS, TAlign::alTop, 0);
    top->setFixedHeight(8 + 4 * RowStep);
    m_lbObj = new QLabel(ObjList().GetObjByTable(QStringLiteral("OBJ"))->Name() + QLatin1Char(':'), top);
    m_lbObj->move(8, 11);
    m_cbObj = new QComboBox(top);
    m_cbObj->setObjectName(QStringLiteral("cbObj"));
    m_cbObj->setGeometry(EditLeft, 8, EditWidth + 24, 21);
    connect(m_cbObj, &QComboBox::activated, this, [this] { Guarded(m_cbObj, [&] { ObjComboChanged(); }); });
    // The row and column areas offer date grouping; the data area does not.
    MakeArea(arRow, top, 8 + RowStep, QStringLiteral("Поле строк:"), QStringLiteral("строк"), true);
    MakeArea(arCol, top, 8 + 2 * RowStep, QStringLiteral("Поле столбцов:"), QStringLiteral("столбцов"), true);
    MakeArea(arDat, top, 8 + 3 * RowStep, QStringLiteral("Поле данных:"), QStringLiteral("данных"), false);

    m_tree = new TPnObjTree(m_paramTS);
    ::SetAlign(m_tree, TAlign::alClient);
    m_tree->setObjectName(QStringLiteral("PnObjTree"));
    m_tree->SetDragMode(true);

    // Report.
    if (STRight(&TUOA::Export)) {
        m_repToolBar = new TMyToolBar(m_repTS);
        ::SetAlign(m_repToolBar, TAlign::alTop);
        m_repToolBar->AddBtn(TBtnType::btOther, QStringLiteral("Экспорт"), [this](QObject *) { ExportReport(); });
    }
    m_vt = VTCreate(m_repTS, TVT::vkGrid, TAlign::alClient, beTop);
    m_vt->setObjectName(QStringLiteral("vtReport"));
    m_model = new QStandardItemModel(this);
    m_vt->setModel(m_model);

    // Start state: objects listed with none chosen, the three areas showing their hints, the
    // filter menu filled, the buttons set, and the parameters tab shown.
    FillObjects();
    for (TArea a : {arRow, arCol, arDat})
        ShowAxis(a);
    FillFltrMenu(true);
    UpdateButtons();
    m_pc->SetActiveTabSh(m_paramTS);
}

TPnST::~TPnST() = default;

bool TPnST::MayAdd()
{
    return STRight(&TUOA::AddNew);
}

void TPnST::MakeArea(TArea AArea, QWidget *AParent, int ATop, const QString &ACaption, const QString &AHintWord,
                     bool AGrouping)
{
    // Each area is a frame that accepts drops, and its drag events go to eventFilter. It holds a
    // caption and a read-only edit shown when a field is set, a grey hint shown when none is, and
    // a grouping combo when AGrouping is true. The frame is named area0 to area2 after the enum
    // value.
    Area &a = m_areas[AArea];
    a.frame = new QWidget(AParent);
    a.frame->setObjectName(QStringLiteral("area%1").arg(int(AArea)));
    a.frame->setGeometry(0, ATop - 3, 640, RowStep - 2);
    a.frame->setAcceptDrops(true);
    a.frame->installEventFilter(this);
    a.label = new QLabel(ACaption, a.frame);
    a.label->move(8, 6);
    a.edit = new QLineEdit(a.frame);
    a.edit->setReadOnly(true);
    a.edit->setGeometry(EditLeft, 3, EditWidth, 21);
    // The edit refuses drops so that they reach the frame's filter.
    a.edit->setAcceptDrops(false);
    auto *clear = a.edit->addAction(QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton),
                                    QLineEdit::TrailingPosition);
    // The edit's clear button does nothing in read-only mode.
    connect(clear, &QAction::triggered, this, [this, AArea] {
        if (!m_readOnly)
            ClearAxis(AArea);
    });
    a.hint = new QLabel(QStringLiteral("Перетащите сюда поле ") + AHintWord, a.frame);
    a.hint->setGeometry(8, 3, EditLeft + EditWidth, 21);
    QPalette grey = a.hint->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    a.hint->setPalette(grey);
    if (!AGrouping)
        return;
    a.grpLabel = new QLabel(QStringLiteral("Группировать:"), a.frame);
    a.grpLabel->move(EditLeft + EditWidth + 12, 6);
    a.grp = new QComboBox(a.frame);
    a.grp->setGeometry(EditLeft + EditWidth + 112, 3, 120, 21);
    // Each date grouping is listed with its enum value as item data; choosing one writes it
    // straight into the axis.
    for (TDateGrp g : {dgDay, dgWeek, dgDecade, dgMonth, dgQuarter, dgHalfyear, dgYear})
        a.grp->addItem(DB().DateGrpToName(g), int(g));
    connect(a.grp, &QComboBox::activated, this, [this, AArea] {
        Axis(AArea).Grp = TDateGrp(m_areas[AArea].grp->currentData().toInt());
    });
}

TPivotAxis &TPnST::Axis(TArea AArea)
{
    // arRow gives Row, arCol gives Col, and any other value gives Dat.
    return AArea == arRow ? m_pivot.Row : AArea == arCol ? m_pivot.Col : m_pivot.Dat;
}

void TPnST::ShowAxis(TArea AArea)
{
    Area &a = m_areas[AArea];
    const TPivotAxis &axis = Axis(AArea);
    // The caption and the edit are shown only when the axis has a field, and the hint otherwise.
    const bool set = axis.Fld != nullptr;
    a.label->setVisible(set);
    a.edit->setVisible(set);
    a.edit->setText(axis.Text());
    a.hint->setVisible(!set);
    if (a.grp) {
        // Grouping applies only to date fields on the row or column axis. findData returns -1 for
        // a grouping not listed, and max turns that into the first entry.
        const bool date = AArea != arDat && axis.IsDate();
        a.grp->setVisible(date);
        a.grpLabel->setVisible(date);
        if (date)
            a.grp->setCurrentIndex(std::max(0, a.grp->findData(int(axis.Grp))));
    }
}

void TPnST::FillObjects()
{
    m_filling = true;
    m_cbObj->clear();
    for (TObj *o : ObjList()) {
        // Skips Meta objects, objects without a menu entry and objects without rights, and also
        // objects whose own and not-own access are both below aReadTbl.
        if (o->Meta() || o->NoMenu() || !o->UOA)
            continue;
        if (o->UOA->NoOwn() < aReadTbl && o->UOA->Own() < aReadTbl)
            continue;
        // The item data is the object's id; SetObj and SetId find the entry again with findData on
        // the same qlonglong.
        m_cbObj->addItem(o->Name(), QVariant::fromValue<qlonglong>(o->Id()));
    }
    m_cbObj->setCurrentIndex(-1);
    m_filling = false;
}

void TPnST::ObjComboChanged()
{
    if (m_filling)
        return;
    TObj *obj = m_cbObj->currentIndex() < 0 ? nullptr
                                            : ObjList().GetObjById(m_cbObj->currentData().toLongLong());
    SetObj(obj);
}

bool TPnST::SetObj(TObj *AObj)
{
    // Choosing the object already set is a success with no change.
    if (AObj == m_pivot.Obj)
        return true;
    // Moves the combo back to m_pivot.Obj under m_filling: on refusal this is the old object, and
    // after success it is the new one.
    auto restore = [this] {
        m_filling = true;
        m_cbObj->setCurrentIndex(m_pivot.Obj ? m_cbObj->findData(QVariant::fromValue<qlonglong>(m_pivot.Obj->Id())) : -1);
        m_filling = false;
    };
    // Saved filters of a stored report belong to its old object, so changing the object needs
    // deleting them. For example, with 3 saved filters the question names 3, and "no" restores the
    // combo and returns false.
    if (!FId.isEmpty()) {
        const qint64 count = PivotStore::FltrCount(FId.toInt());
        if (count > 0) {
            if (MsgDlg(QStringLiteral("Для изменении объекта требуется удалить ") + QString::number(count) +
                           QStringLiteral(" сохраненных фильтров. Удалить и продолжить?"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes) {
                restore();
                return false;
            }
            PivotStore::DeleteFltrs(FId.toInt());
            m_fltrSaveList->Load(m_advFltrFld, FId);
            FillFltrMenu(true);
        }
    }
    // The user filter and all three axes are cleared, since they refer to fields of the old
    // object.
    ClearUserFltr();
    UpdateFltrBtn();
    m_pivot.Obj = AObj;
    for (TArea a : {arRow, arCol, arDat}) {
        Axis(a).Clear();
        ShowAxis(a);
    }
    // The tree then offers the new object's fields for dragging.
    m_tree->SetObj(AObj);
    restore();
    return true;
}

void TPnST::SetAxis(TArea AArea, TFld *AFld, const TFldListBase &APath)
{
    Axis(AArea).Set(AFld, APath);
    ShowAxis(AArea);
}

void TPnST::ClearAxis(TArea AArea)
{
    Axis(AArea).Clear();
    ShowAxis(AArea);
}

void TPnST::DropOn(QWidget *ATarget)
{
    // Finds the area whose frame is the target or contains it, and sets that axis to the tree's
    // current field and path; with no current field nothing changes.
    for (TArea a : {arRow, arCol, arDat})
        if (m_areas[a].frame == ATarget || m_areas[a].frame->isAncestorOf(ATarget)) {
            if (m_tree->Fld())
                SetAxis(a, m_tree->Fld(), m_tree->Path());
            return;
        }
    // A drop on any other widget raises an error.
    RaiseErr(QStringLiteral("Неизвестный приемник DragDrop."));
}

bool TPnST::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only the three area frames are handled here; other widgets and events go to the base class.
    const bool area = w && (w == m_areas[arRow].frame || w == m_areas[arCol].frame || w == m_areas[arDat].frame);
    if (area && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *e = static_cast<QDragMoveEvent *>(event);
        // A drag is accepted only in edit mode and only when it comes from the tree's own view;
        // the event is consumed either way.
        if (!m_readOnly && m_tree->SelfVT(e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    if (area && event->type() == QEvent::Drop) {
        auto *e = static_cast<QDropEvent *>(event);
        if (!m_readOnly && m_tree->SelfVT(e->source())) {
            e->acceptProposedAction();
            Guarded(w, [&] { DropOn(w); });
        }
        return true;
    }
    return TSPanel::eventFilter(watched, event);
}

void TPnST::SetReadOnly(bool AOn)
{
    m_readOnly = AOn;
    UpdateButtons();
}

void TPnST::UpdateButtons()
{
    // New and "Сохранить как" follow the add right alone, so a read-only report can still be saved
    // as a new one. Save, the object combo and the area controls follow read-only mode.
    const bool add = MayAdd();
    m_btNew->setEnabled(add);
    m_btSaveAs->setEnabled(add);
    m_btSave->setEnabled(!m_readOnly);
    m_cbObj->setEnabled(!m_readOnly);
    for (const Area &a : m_areas) {
        a.edit->setEnabled(!m_readOnly);
        if (a.grp)
            a.grp->setEnabled(!m_readOnly);
    }
}

void TPnST::ShowParamTabSh()
{
    m_pc->SetActiveTabSh(m_paramTS);
}

void TPnST::ShowRepTabSh()
{
    m_pc->SetActiveTabSh(m_repTS);
}

void TPnST::SetId(const Variant &AId)
{
    // An empty id counts as no id. Everything is cleared before the load, so an unsaved new report
    // starts empty.
    FId = AId.isEmpty() ? Variant::null() : AId;
    m_model->clear();
    m_pivot.Clear();
    m_pivot.Obj = nullptr;
    for (TArea a : {arRow, arCol, arDat})
        Axis(a).Clear();
    if (!FId.isNull())
        PivotStore::Load(m_pivot, FId.toInt());
    m_tree->SetObj(m_pivot.Obj);
    // The combo is moved to the loaded object under m_filling; with no object it shows nothing.
    m_filling = true;
    m_cbObj->setCurrentIndex(m_pivot.Obj ? m_cbObj->findData(QVariant::fromValue<qlonglong>(m_pivot.Obj->Id())) : -1);
    m_filling = false;
    for (TArea a : {arRow, arCol, arDat})
        ShowAxis(a);
    ClearUserFltr();
    // Saved filters are loaded for this id and the filter menu is rebuilt from them.
    m_fltrSaveList->Load(m_advFltrFld, FId);
    FillFltrMenu(true);
}

void TPnST::BuildReport()
{
    // An object and a data field are required, and each error is raised at its control; the row
    // and column axes may stay empty.
    if (!m_pivot.Obj)
        RaiseErr(QStringLiteral("Для построения отчета необходимо выбрать объект."), m_cbObj);
    if (!m_pivot.Dat.Fld)
        RaiseErr(QStringLiteral("Для построения отчета необходимо выбрать поле данных."), m_areas[arDat].frame);
    m_model->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is restored even when Build throws. On success the grid is filled and
    // the report tab is shown.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_pivot.Build();
    ShowGrid();
    ShowRepTabSh();
}

void TPnST::ShowGrid()
{
    const TPivot &p = m_pivot;
    m_model->clear();
    // Column 0 holds the row headers, followed by one column per pivot column.
    m_model->setColumnCount(1 + p.ColCount());
    QStringList captions{p.RowHeaderCaption()};
    for (int c = 0; c < p.ColCount(); ++c)
        captions << p.ColText(c);
    m_model->setHorizontalHeaderLabels(captions);
    const QBrush face = QApplication::palette().brush(QPalette::Button);
    const bool rowRight = p.RowRep() && RightAligned(p.RowRep()->FldType()) && p.RowRep()->FldType() != ftNone;
    for (int r = 0; r < p.RowCount(); ++r) {
        QList<QStandardItem *> items;
        auto *head = new QStandardItem(p.RowText(r));
        head->setEditable(false);
        if (rowRight)
            head->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Row headers get the button colour on total rows, or on every row when there is a column
        // axis; data cells get it on total rows and total columns.
        if (p.IsTotalRow(r) || p.ColRep())
            head->setBackground(face);
        items << head;
        for (int c = 0; c < p.ColCount(); ++c) {
            auto *cell = new QStandardItem(p.CellText(r, c));
            // Each cell also carries the pivot's file text under TExport::FileTextRole.
            cell->setData(p.CellFileText(r, c), TExport::FileTextRole);
            cell->setEditable(false);
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (p.IsTotalRow(r) || p.IsTotalCol(c))
                cell->setBackground(face);
            items << cell;
        }
        m_model->appendRow(items);
    }
    QHeaderView *header = m_vt->header();
    m_vt->setColumnHidden(0, !p.HasRowHeader());
    const QFontMetrics fm(header->font());
    // Each column fits its contents but is at least as wide as its caption plus 12. For example, a
    // caption 88 pixels wide keeps its column at 100 or more.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_vt->resizeColumnToContents(c);
        const int caption = fm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 12;
        if (header->sectionSize(c) < caption)
            header->resizeSection(c, caption);
    }
    // The first column is cut back to 200 when it grew wider, but only if its caption fits in 200.
    const int firstCaption = fm.horizontalAdvance(p.RowHeaderCaption()) + 12;
    if (header->sectionSize(0) > 200 && firstCaption <= 200)
        header->resizeSection(0, 200);
}

void TPnST::SaveReport()
{
    if (m_readOnly)
        return;
    // A report with no id asks OnNeedId for one; an empty answer, or no handler, saves nothing.
    if (FId.isNull()) {
        const Variant id = OnNeedId ? OnNeedId() : Variant::null();
        if (id.isEmpty())
            return;
        FId = id;
    }
    PivotStore::Save(m_pivot, FId.toInt());
}

void TPnST::SaveReportAs()
{
    const Variant id = OnNeedId ? OnNeedId() : Variant::null();
    if (id.isEmpty())
        return;
    // A stored report's saved filters are copied to the new id, and the menu is rebuilt from the
    // copies; the report is then saved under the new id and becomes editable.
    if (!FId.isNull()) {
        PivotStore::CopyFltrs(FId.toInt(), id.toInt());
        m_fltrSaveList->Load(m_advFltrFld, id);
        FltrMenuFill(m_paramToolBar, m_tbFltr, *m_fltrSaveList, true, true,
                     [this](QObject *AItem) { SavedFltrClick(AItem); });
        ClearUserFltr();
        UpdateFltrBtn();
    }
    FId = id;
    PivotStore::Save(m_pivot, FId.toInt());
    SetReadOnly(false);
}

void TPnST::NewReport()
{
    // The host is notified first, and then the panel resets to an empty, editable report with
    // editable advanced filters on the parameters tab.
    if (OnNewClick)
        OnNewClick();
    SetId(Variant::null());
    SetReadOnly(false);
    m_advFltrReadOnly = false;
    ShowParamTabSh();
}

void TPnST::ExportReport()
{
    // Without a rights row on the reports, a report shows its object's rows and is exported with that object's
    // export right.
    if (!PivotRights::HasSTRow() && !PivotRights::MayExport(m_pivot.Obj))
        RaiseErrFmt(QStringLiteral("Нет права экспорта из объекта \"%s\"."), {m_pivot.Obj->Name()}, this);
    // The export is titled with the report's object name, or with ST's name when no object is
    // chosen.
    const QString name = m_pivot.Obj ? m_pivot.Obj->Name() : STObj()->Name();
    TFmExport::ExecuteGrid(m_vt, name, STObj()->Name());
}
