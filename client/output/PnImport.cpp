/*
 * Builds the import panel's widgets and connects them to the TImport in m_import, which holds the
 * target, the open file's column names (FileFields) and one link per target field (LinkList).
 * Choosing a target (an Init overload, then ObjChange) or a file (ChooseFile, then OpenFile)
 * passes the change to m_import and rebuilds both grids from its lists. The link commands change
 * m_import and rewrite only the second column of the fields grid through UpdateLink. ImportClick
 * checks the target, the file and the links, then runs the import with a progress callback that
 * serves pending events. CloseLater and CanClose share m_closeAfterImport, so a close asked for
 * during an import happens once Run has returned.
 */
#include "client/output/PnImport.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/VT.h"
#include "foundation/MsgDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

// The target an entry of the object combo stands for.
struct TImportTarget
{
    // Init() and Init(TObj*) set only obj and Init(TDep*, ...) sets only dep; ObjChange tests dep
    // first to choose between SetDep and SetObj.
    TObj *obj;
    TDep *dep;
};
// Registers the struct with Qt's meta-type system so it can be stored as combo item data with
// QVariant::fromValue and read back with value<>().
Q_DECLARE_METATYPE(TImportTarget)

namespace {

// Grid cells are display-only: a link is changed only through the commands, which rewrite the text
// of column 1.
QStandardItem *ReadOnly(const QString &AText)
{
    auto *item = new QStandardItem(AText);
    item->setEditable(false);
    return item;
}

} // namespace

std::function<QString(QWidget *)> &TPnImport::FileDialog()
{
    // The function-local static is made on first use, and callers get a reference to it, so a test
    // can assign its own callable in place of the real dialog.
    static std::function<QString(QWidget *)> dialog = [](QWidget *AParent) {
        QFileDialog dlg(AParent);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.setNameFilters({QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*)")});
        // Returns an empty text when the dialog is cancelled or nothing is selected; ChooseFile
        // treats an empty text as a cancel.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };
    return dialog;
}

TPnImport::TPnImport(QWidget *AOwner, bool AShowClose) : TSPanel(AOwner)
{
    setObjectName(QStringLiteral("PnImport"));
    ::SetAlign(this, TAlign::alClient);

    // Object and file.
    auto *top = new TSPanel(this, TAlign::alTop, 0);
    top->setFixedHeight(60);
    auto *lbObj = new QLabel(QStringLiteral("Объект:"), top);
    lbObj->setGeometry(8, 8, 60, 21);
    m_cbObj = new QComboBox(top);
    m_cbObj->setObjectName(QStringLiteral("cbObj"));
    m_cbObj->setGeometry(72, 8, 300, 21);
    // The combo stays disabled until Init() enables it; the fixed targets set by Init(TObj*) and
    // Init(TDep*) keep it disabled.
    m_cbObj->setEnabled(false);
    // activated fires only on a user's choice, not on setCurrentIndex, so the Init overloads that
    // preselect an entry call ObjChange themselves.
    connect(m_cbObj, &QComboBox::activated, this, [this] {
        try {
            ObjChange();
        } catch (...) {
            ShowException(std::current_exception(), m_cbObj);
        }
    });
    auto *lbFile = new QLabel(QStringLiteral("Файл:"), top);
    lbFile->setGeometry(8, 34, 60, 21);
    m_edFile = new QLineEdit(top);
    m_edFile->setObjectName(QStringLiteral("edFile"));
    m_edFile->setReadOnly(true);
    m_edFile->setGeometry(72, 34, 276, 21);
    // The edit is read-only; the event filter makes F2 in it open the file dialog.
    m_edFile->installEventFilter(this);
    m_btFile = new QToolButton(top);
    m_btFile->setObjectName(QStringLiteral("btFile"));
    m_btFile->setText(QStringLiteral("..."));
    m_btFile->setGeometry(350, 34, 22, 21);
    connect(m_btFile, &QToolButton::clicked, this, [this] {
        try {
            ChooseFile();
        } catch (...) {
            ShowException(std::current_exception(), m_edFile);
        }
    });
    // The edits follow the panel's width.
    top->installEventFilter(this);

    m_toolBar = new TMyToolBar(this);
    ::SetAlign(m_toolBar, TAlign::alTop);
    m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Связать"), [this](QObject *) { LinkFocused(); });
    m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Очистить"), [this](QObject *) { ClearFocused(); });
    m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Связать все"), [this](QObject *) { LinkAll(); });
    m_toolBar->AddBtn(TBtnType::btOther, QStringLiteral("Очистить все"), [this](QObject *) { ClearAll(); });

    m_pnBotBtns = new TPnBotBtns(this);
    // With AShowClose a "Закрыть" button is added that calls OnClose if the host has set it;
    // without it only "Импорт" is added.
    if (AShowClose) {
        m_btImport = m_pnBotBtns->AddButton(QStringLiteral("Импорт"), [this](QObject *) { ImportClick(); }, 1,
                                            TBotBtnType::bbtNone);
        m_pnBotBtns->AddButton(QStringLiteral("Закрыть"), [this](QObject *) {
            if (OnClose)
                OnClose();
        }, 0, TBotBtnType::bbtNone);
    } else {
        m_btImport = m_pnBotBtns->AddButton(QStringLiteral("Импорт"), [this](QObject *) { ImportClick(); }, 0,
                                            TBotBtnType::bbtNone);
    }
    m_btImport->setObjectName(QStringLiteral("btImport"));

    m_lbProgress = new QLabel(this);
    m_lbProgress->setObjectName(QStringLiteral("lbProgress"));
    m_lbProgress->setFixedHeight(21);
    m_lbProgress->setIndent(8);
    ::SetAlign(m_lbProgress, TAlign::alBottom);

    // The file grid sits at the right with a fixed width of 140; the fields grid, created after it
    // with alClient, takes the rest of the width.
    m_vtFile = VTCreate(this, TVT::vkGrid, TAlign::alRight, beTop | beLeft);
    m_vtFile->setObjectName(QStringLiteral("vtFile"));
    m_vtFile->setFixedWidth(140);
    m_file = new QStandardItemModel(0, 1, this);
    m_file->setHorizontalHeaderLabels({QStringLiteral("Поле файла")});
    m_vtFile->setModel(m_file);

    m_vtFields = VTCreate(this, TVT::vkGrid, TAlign::alClient, beTop);
    m_vtFields->setObjectName(QStringLiteral("vtFields"));
    m_fields = new QStandardItemModel(0, 2, this);
    m_fields->setHorizontalHeaderLabels({QStringLiteral("Поле объекта"), QStringLiteral("Связь с полем файла")});
    m_vtFields->setModel(m_fields);
    m_vtFields->header()->resizeSection(0, 110);

    // Both grids are read-only. A double-click links the focused field to the focused file column,
    // and the filter handles Space and Delete.
    for (TVT *vt : {m_vtFields, m_vtFile}) {
        vt->header()->setStretchLastSection(true);
        vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
        vt->installEventFilter(this);
        connect(vt, &QAbstractItemView::doubleClicked, this, [this] { LinkFocused(); });
    }
}

TPnImport::~TPnImport() = default;

// ---- the target ----

void TPnImport::Init()
{
    m_cbObj->clear();
    // Lists only objects whose rights exist and allow import and that are not Meta; nothing is
    // selected, so the target is cleared and the fields grid is rebuilt.
    for (TObj *obj : ObjList())
        if (obj->UOA && obj->UOA->Import() && !obj->Meta())
            m_cbObj->addItem(obj->Name(), QVariant::fromValue(TImportTarget{obj, nullptr}));
    m_cbObj->setCurrentIndex(-1);
    m_cbObj->setEnabled(true);
    m_import.ClearTarget();
    FillFields();
}

void TPnImport::Init(TObj *AObj)
{
    m_cbObj->clear();
    m_cbObj->addItem(AObj->Name(), QVariant::fromValue(TImportTarget{AObj, nullptr}));
    m_cbObj->setCurrentIndex(0);
    m_cbObj->setEnabled(false);
    ObjChange();
}

// Fixed target for a link: the combo shows the child field's object. m_parentId is set before
// ObjChange because ObjChange passes it to SetDep.
void TPnImport::Init(TDep *ADep, const Variant &AParentId)
{
    m_cbObj->clear();
    m_cbObj->addItem(ADep->ChildFld()->Obj()->Name(), QVariant::fromValue(TImportTarget{nullptr, ADep}));
    m_cbObj->setCurrentIndex(0);
    m_cbObj->setEnabled(false);
    m_parentId = AParentId;
    ObjChange();
}

void TPnImport::ObjChange()
{
    // Any earlier progress or cancel text is cleared. An index of -1 (nothing chosen) clears the
    // target, and any other index takes the target from the item data.
    m_lbProgress->clear();
    const int i = m_cbObj->currentIndex();
    if (i < 0) {
        m_import.ClearTarget();
    } else {
        const TImportTarget t = m_cbObj->itemData(i).value<TImportTarget>();
        if (t.dep)
            m_import.SetDep(t.dep, m_parentId);
        else
            m_import.SetObj(t.obj);
    }
    FillFields();
}

// ---- the file ----

void TPnImport::ChooseFile()
{
    const QString name = FileDialog()(this);
    if (!name.isEmpty())
        OpenFile(name);
}

void TPnImport::OpenFile(const QString &AFileName)
{
    m_lbProgress->clear();
    // The name is shown before opening. If opening fails, it is cleared and both grids are rebuilt
    // from m_import's state, and RaiseErr passes the error on, so the refill after the try is then
    // not reached.
    m_edFile->setText(AFileName);
    try {
        m_import.OpenFile(AFileName);
    } catch (...) {
        m_edFile->clear();
        FillFields();
        FillFile();
        RaiseErr(ErrorMessage(std::current_exception()), m_edFile);
    }
    FillFields();
    FillFile();
}

// ---- grids and links ----

void TPnImport::FillFields()
{
    // Row r of the fields grid stands for LinkList[r]: UpdateLink and FocusedLink rely on this
    // order. Column 1 starts empty and is filled by UpdateLink.
    m_fields->removeRows(0, m_fields->rowCount());
    for (const auto &l : m_import.LinkList)
        m_fields->appendRow({ReadOnly(l->Fld->Name()), ReadOnly(QString())});
    for (int r = 0; r < m_fields->rowCount(); ++r)
        UpdateLink(r);
    if (m_fields->rowCount() > 0)
        m_vtFields->setCurrentIndex(m_fields->index(0, 0));
}

void TPnImport::FillFile()
{
    m_file->removeRows(0, m_file->rowCount());
    // Rows are appended in FileFields order, so the file grid's row r is file column r, which
    // LinkFocused passes to Link.
    for (const QString &name : std::as_const(m_import.FileFields))
        m_file->appendRow(ReadOnly(name));
    if (m_file->rowCount() > 0)
        m_vtFile->setCurrentIndex(m_file->index(0, 0));
}

void TPnImport::UpdateLink(int ARow)
{
    const TLink *l = m_import.LinkList[ARow];
    // A negative FileFldIndex means the field is unlinked and shows nothing. For example, index 2
    // with FileFields {"A","B","C"} shows "C"; value() gives an empty text for an index out of
    // range.
    m_fields->item(ARow, 1)->setText(l->FileFldIndex >= 0 ? m_import.FileFields.value(l->FileFldIndex) : QString());
}

TLink *TPnImport::FocusedLink() const
{
    const QModelIndex i = m_vtFields->currentIndex();
    // Returns null when no field row is current, or when the row lies beyond LinkList.
    return i.isValid() && i.row() < m_import.LinkList.Count() ? m_import.LinkList[i.row()] : nullptr;
}

void TPnImport::LinkFocused()
{
    const QModelIndex col = m_vtFile->currentIndex();
    TLink *l = FocusedLink();
    // Needs both a focused field and a focused file column; with either missing it does nothing.
    if (!l || !col.isValid())
        return;
    m_import.Link(l, col.row());
    UpdateLink(m_vtFields->currentIndex().row());
}

void TPnImport::ClearFocused()
{
    if (TLink *l = FocusedLink()) {
        m_import.ClearLink(l);
        UpdateLink(m_vtFields->currentIndex().row());
    }
}

void TPnImport::LinkAll()
{
    // LinkAll and ClearAll can change any link, so every row is rewritten.
    m_import.LinkAll();
    for (int r = 0; r < m_fields->rowCount(); ++r)
        UpdateLink(r);
}

void TPnImport::ClearAll()
{
    m_import.ClearAll();
    for (int r = 0; r < m_fields->rowCount(); ++r)
        UpdateLink(r);
}

bool TPnImport::eventFilter(QObject *watched, QEvent *event)
{
    // Example for a top panel 500 wide: combo 420, edit 396 at x 72, so its right() is 467 and the
    // button moves to 469. The minimums of 80 and 56 hold on narrow panels. Returning false lets
    // the panel handle the resize too.
    if (event->type() == QEvent::Resize && watched == m_cbObj->parentWidget()) {
        const int w = m_cbObj->parentWidget()->width();
        m_cbObj->resize(qMax(80, w - 80), m_cbObj->height());
        m_edFile->resize(qMax(56, w - 104), m_edFile->height());
        m_btFile->move(m_edFile->geometry().right() + 2, m_btFile->y());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return TSPanel::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    try {
        // F2 is served only while the file button is enabled, which SetRunning turns off during an
        // import. Space and Delete are gated on the tool bar, the same switch as its buttons.
        if (watched == m_edFile && key->key() == Qt::Key_F2 && m_btFile->isEnabled()) {
            ChooseFile();
            return true;
        }
        if ((watched == m_vtFields || watched == m_vtFile) && key->key() == Qt::Key_Space &&
            m_toolBar->isEnabled()) {
            LinkFocused();
            return true;
        }
        if (watched == m_vtFields && key->key() == Qt::Key_Delete && m_toolBar->isEnabled()) {
            ClearFocused();
            return true;
        }
    } catch (...) {
        // An error from a key command is shown at the widget that had the key, and the key is
        // consumed.
        ShowException(std::current_exception(), qobject_cast<QWidget *>(watched));
        return true;
    }
    return TSPanel::eventFilter(watched, event);
}

// ---- importing ----

void TPnImport::SetRunning(bool ARunning)
{
    // The combo is re-enabled only when it has more than one entry, so a fixed target stays fixed.
    // The same button reads "Прервать" while running.
    m_btFile->setEnabled(!ARunning);
    m_toolBar->SetEnabled(!ARunning);
    m_cbObj->setEnabled(!ARunning && m_cbObj->count() > 1);
    m_btImport->setText(ARunning ? QStringLiteral("Прервать") : QStringLiteral("Импорт"));
}

void TPnImport::ImportClick()
{
    // While running, this handler is reached again through processEvents in OnProgress. A "yes"
    // calls Abort, and an EImportAbort out of Run is handled below as an abort.
    if (m_import.ImportStatus == isImporting) {
        if (MsgDlg(QStringLiteral("Прервать импорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes)
            m_import.Abort();
        return;
    }
    if (m_import.ImportStatus == isFinished)
        RaiseErr(QStringLiteral("Этот файл уже импортирован."), m_btImport);
    // The checks run in order (target, file, links); the first one that fails moves focus to its
    // control and raises the error there.
    auto check = [](bool AOk, const QString &AMessage, QWidget *AControl) {
        if (AOk)
            return;
        AControl->setFocus();
        RaiseErr(AMessage, AControl);
    };
    check(m_import.TargetObj(), QStringLiteral("Не указан объект для импорта."), m_cbObj);
    check(m_import.FileOpen(), QStringLiteral("Не указан файл для импорта."), m_edFile);
    check(m_import.LinkList.AnyLinked(), QStringLiteral("Не связаны поля для импорта."), m_vtFields);
    if (MsgDlg(QStringLiteral("Начать импорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;

    // DefaultValues is handed over on each run; the pointer is not owned by either side.
    m_import.DefaultValues = DefaultValues;
    m_import.OnProgress = [this](int, int) {
        m_lbProgress->setText(m_import.ProgressText());
        // "Прервать" and closing are answered here, between two rows.
        QCoreApplication::processEvents();
    };
    SetRunning(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restore's destructor runs however the inner block is left, a rethrow included, so the cursor
    // and the controls are back before any message or close.
    struct Restore
    {
        TPnImport *pn;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            pn->SetRunning(false);
        }
    };
    bool aborted = false;
    {
        Restore restore{this};
        try {
            m_import.Run();
        } catch (const EImportAbort &) {
            aborted = true;
        } catch (...) {
            // Any other error shows the cancel text, schedules a pending close, and is rethrown
            // for the caller to show.
            m_lbProgress->setText(m_import.CancelText());
            CloseLater();
            throw;
        }
    }
    if (aborted) {
        m_lbProgress->setText(m_import.CancelText());
        CloseLater();
        return;
    }
    // Imported is set only when Run returns normally.
    Imported = true;
    m_lbProgress->setText(m_import.ProgressText());
    MsgDlg(QStringLiteral("Импорт завершен."), TMsgDlgType::mtInformation, mbOK, this);
    // CloseLater closes only if CanClose asked for a close during the import.
    CloseLater();
}

void TPnImport::CloseLater()
{
    // The host may destroy this panel when it closes: not while the button's handler is still running.
    if (m_closeAfterImport)
        QTimer::singleShot(0, this, [this] {
            if (OnClose)
                OnClose();
        });
}

bool TPnImport::CanClose()
{
    // Once a close was asked for during the import and the import has stopped, the host may close
    // without further questions.
    if (m_closeAfterImport && m_import.ImportStatus != isImporting)
        return true;
    if (m_import.ImportStatus == isImporting) {
        if (MsgDlg(QStringLiteral("Прервать импорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes) {
            m_import.Abort();
            m_closeAfterImport = true;
        }
        // False even after "yes": the host is closed later through CloseLater and OnClose, once
        // Run has returned.
        return false;
    }
    // Asks only when links are set and this file has not been imported yet; otherwise the host may
    // close at once.
    if (m_import.LinkList.AnyLinked() && m_import.ImportStatus != isFinished)
        return MsgDlg(QStringLiteral("Закрыть импорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes;
    return true;
}
