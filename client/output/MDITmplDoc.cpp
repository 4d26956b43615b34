/*
 * Runs the document templates window. The left table panel lists the template rows; focusing one
 * loads it into the TTmplDoc member, whose object is shown in the combo box and whose column trees
 * are bound to the field tree and to one tab per child dependency. RowFocusChanged and ObjChanged
 * both clear the trees first, then Rebuild binds them again and UpdateEnabled decides what may be
 * edited. The document buttons get a file through the replaceable AskFileName, save through
 * TTmplDoc and refresh the row. Inserting a field copies its placeholder to the clipboard.
 */
#include "client/output/MDITmplDoc.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/UOA.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObjTreeChk.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrlEdBtLinks.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString WordPreset = QStringLiteral("Документы Word (*.docx)");

// Runs AWork and shows any exception it throws through ShowCurrentException on AWidget. A failure
// in a focus, combo, tree or insert handler then becomes a message instead of escaping into Qt's
// event loop.
template<typename F>
void Guarded(QWidget *AWidget, F &&AWork)
{
    try {
        AWork();
    } catch (...) {
        ShowCurrentException(AWidget);
    }
}

// Hands the file to ShellOpen to open in the program the desktop associates with it. When that
// fails, the user is shown the native path and told to open the document by hand. The constructor
// installs this as the template's OnShowFile.
void ShowFile(const QString &APath)
{
    if (!ShellOpen::Open(QUrl::fromLocalFile(APath)))
        MsgDlg(QStringLiteral("Нет программы, которая открывает документ \"%1\". Откройте его сами.")
                   .arg(QDir::toNativeSeparators(APath)),
               TMsgDlgType::mtWarning, mbOK, nullptr);
}

} // namespace

// The function-local static is returned by reference, so tests can assign a replacement that later
// calls use. In save mode, a name chosen without the extension gets ".docx" appended: "report"
// becomes "report.docx", while "Report.DOCX" is kept because the check ignores case. A cancelled
// dialog's empty name stays empty.
std::function<QString(QWidget *, bool)> &TMDITmplDoc::AskFileName()
{
    static std::function<QString(QWidget *, bool)> f = [](QWidget *AParent, bool ASave) {
        QString name = ASave ? QFileDialog::getSaveFileName(AParent, QStringLiteral("Сохранить документ"), QString(),
                                                            WordPreset)
                             : QFileDialog::getOpenFileName(AParent, QStringLiteral("Открыть документ"), QString(),
                                                            WordPreset);
        if (ASave && !name.isEmpty() && !name.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
            name += QStringLiteral(".docx");
        return name;
    };
    return f;
}

TMDITmplDoc::TMDITmplDoc(QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtTmplDoc;
    setWindowTitle(QStringLiteral("Шаблоны документов"));
    resize(760, 520);
    m_tmplDoc.OnShowFile = ShowFile;

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(splitter);

    TObj *tmdc = ObjList().GetObjByTable(QStringLiteral("TMDC"));
    m_pnTbl = new TPnTbl(splitter);
    m_pnTbl->InitByUser(tmdc, nullptr, DB().CurrentUserId);
    // Templates have no card: a new one is named here, its object and file are chosen on the right.
    m_pnTbl->DisableAddEditDel();
    // The template buttons are added only for users who may edit the TMDC rows; other users can
    // only browse.
    if (m_pnTbl->CanAcc(aEdit)) {
        m_pnTbl->MyToolBar()->AddBtn(TBtnType::btOther, QStringLiteral("Новый шаблон"),
                                     [this](QObject *) { NewTemplateClick(); });
        m_pnTbl->MyToolBar()->AddBtn(TBtnType::btOther, QStringLiteral("Удалить шаблон"),
                                     [this](QObject *) { DeleteTemplateClick(); });
    }
    m_pnTbl->OnChangeRowFocus = [this] { Guarded(this, [&] { RowFocusChanged(); }); };

    // The right side is laid out top to bottom by alignment, as the system's panels are.
    m_right = new QWidget(splitter);
    TWinTitle::CreateAll(m_right, QStringLiteral("Документ"));
    m_toolBar = new TMyToolBar(m_right);
    m_toolBar->AddBtn(TBtnType::btNew, QStringLiteral("Создать"), [this](QObject *) { CreateDocClick(); });
    m_toolBar->AddBtn(TBtnType::btOpen, QStringLiteral("Открыть"), [this](QObject *) { OpenDocClick(); });
    m_toolBar->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { SaveClick(); });

    auto *objRow = new QWidget(m_right);
    objRow->setFixedHeight(26);
    ::SetAlign(objRow, TAlign::alTop);
    auto *objLayout = new QHBoxLayout(objRow);
    objLayout->setContentsMargins(8, 2, 8, 2);
    objLayout->addWidget(new QLabel(QStringLiteral("Объект:"), objRow));
    m_cbObj = new QComboBox(objRow);
    m_cbObj->setObjectName(QStringLiteral("cbObj"));
    // The first item carries no data and stands for "no object": ObjChanged turns its invalid
    // QVariant into a null object. Objects whose Meta() is set are not offered.
    m_cbObj->addItem(QString(), QVariant());
    for (TObj *obj : ObjList())
        if (!obj->Meta())
            m_cbObj->addItem(obj->Name(), QVariant::fromValue<qlonglong>(obj->Id()));
    objLayout->addWidget(m_cbObj, 1);
    // m_building is set while RowFocusChanged positions the combo itself. The programmatic change
    // is then not taken as a user choice, which would call ObjChanged and replace the template's
    // object.
    connect(m_cbObj, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building)
            Guarded(this, [&] { ObjChanged(); });
    });

    TWinTitle::CreateAll(m_right, QStringLiteral("Поля"));
    // The field tree shows column tree 0, the object's own fields. Entries from index 1 on are the
    // table trees that Rebuild puts on tabs.
    m_fldTree = new TPnObjTreeChk(m_right, m_tmplDoc.TblTreeList[0].get());
    m_fldTree->SetShowChecks(true);
    m_fldTree->setFixedHeight(200);
    ::SetAlign(m_fldTree, TAlign::alTop);
    auto *insertRow = new QWidget(m_right);
    ::SetAlign(insertRow, TAlign::alTop);
    auto *insertLayout = new QHBoxLayout(insertRow);
    insertLayout->setContentsMargins(8, 2, 8, 2);
    m_btInsert = new QPushButton(QStringLiteral("Вставить"), insertRow);
    m_btInsert->setObjectName(QStringLiteral("btInsert"));
    insertLayout->addWidget(m_btInsert, 0, Qt::AlignTop);
    m_hint = new QLabel(insertRow);
    m_hint->setObjectName(QStringLiteral("lbHint"));
    m_hint->setWordWrap(true);
    m_hint->setMinimumHeight(34);
    insertLayout->addWidget(m_hint, 1);
    connect(m_btInsert, &QPushButton::clicked, this, [this] {
        Guarded(this, [&] {
            // The field tree that had the focus last: the fields' one, or the active table's.
            TPnObjTreeChk *tree = m_fldTree;
            // A table tree is used only while it sits on the active tab. Otherwise, or when no
            // tree has had the focus yet, the field tree is used.
            if (m_lastTree && m_lastTree != m_fldTree && m_tables->ActiveTabSh() &&
                m_lastTree->parentWidget() == m_tables->ActiveTabSh())
                tree = m_lastTree;
            InsertField(tree);
        });
    });
    m_fldTree->OnDblClick = [this] { Guarded(this, [&] { InsertField(m_fldTree); }); };
    // eventFilter watches focus on the tree's view to keep m_lastTree current.
    m_fldTree->vt()->installEventFilter(this);

    TWinTitle::CreateAll(m_right, QStringLiteral("Таблицы"));
    m_tables = new TPageCon(m_right, beTop);
    ::SetAlign(m_tables, TAlign::alClient);

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // The panel is opened and focused before RowFocusChanged, so the first load uses the row it
    // lands on. The right side is built and its enabling set even when there is no row.
    m_pnTbl->Open();
    m_pnTbl->SetFocus();
    RowFocusChanged();
}

TMDITmplDoc::~TMDITmplDoc() = default;

void TMDITmplDoc::FormClose()
{
    m_pnTbl->SaveUserColumns();
}

void TMDITmplDoc::ClearTrees()
{
    // m_lastTree is reset because it may point at a table tree on a tab that Clear removes.
    m_lastTree = nullptr;
    m_tables->Clear();
    m_tableTrees.clear();
    m_fldTree->SetObj(nullptr);
}

bool TMDITmplDoc::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only FocusIn on a tree's view changes m_lastTree. The event is still passed on to TMDI, so
    // nothing is swallowed.
    if (AEvent->type() == QEvent::FocusIn) {
        if (m_fldTree->SelfVT(AWatched))
            m_lastTree = m_fldTree;
        for (TPnObjTreeChk *t : m_tableTrees)
            if (t->SelfVT(AWatched))
                m_lastTree = t;
    }
    return TMDI::eventFilter(AWatched, AEvent);
}

void TMDITmplDoc::RowFocusChanged()
{
    ClearTrees();
    m_tmplDoc.SetId(Variant::null());
    // With no focused row, RecId is empty and the template gets that empty id.
    m_tmplDoc.SetId(m_pnTbl->RecId());
    m_building = true;
    // With no object the index is 0, the blank item. For an object missing from the list, for
    // example a meta object, findData returns -1 and std::max turns it into 0, so the blank item
    // is shown.
    const int index = m_tmplDoc.Obj() ? m_cbObj->findData(QVariant::fromValue<qlonglong>(m_tmplDoc.Obj()->Id())) : 0;
    m_cbObj->setCurrentIndex(std::max(0, index));
    m_building = false;
    Rebuild();
}

void TMDITmplDoc::ObjChanged()
{
    const QVariant id = m_cbObj->currentData();
    ClearTrees();
    m_tmplDoc.SetObj(id.isValid() ? ObjList().GetObjById(id.toLongLong()) : nullptr);
    Rebuild();
}

void TMDITmplDoc::Rebuild()
{
    TObj *obj = m_tmplDoc.Obj();
    // The column trees are the template's: remember their views before binding, which empties them, then load.
    auto bind = [](TPnObjTreeChk *APanel, TObj *AObj, TTblTree *ATree) {
        const Variant tblId = ATree->TblId;
        APanel->SetObj(AObj);
        APanel->SetShowChecks(true);
        // A tree with no stored TblId keeps the view that SetObj gave it.
        if (!tblId.isEmpty())
            APanel->SetTblId(tblId);
    };
    // Tree 0 is bound even when obj is null, which leaves the field tree empty.
    bind(m_fldTree, obj, m_tmplDoc.TblTreeList[0].get());
    // Tabs are built only when there is an object. Each column tree from index 1 on is matched by
    // its Tag against the ids of the object's child dependencies, and a tree whose dependency is
    // not found gets no tab.
    if (obj)
        for (size_t i = 1; i < m_tmplDoc.TblTreeList.size(); ++i) {
            TTblTree *tree = m_tmplDoc.TblTreeList[i].get();
            TDep *dep = nullptr;
            for (TDep *d : obj->ChildList)
                if (d->Id() == tree->Tag)
                    dep = d;
            if (!dep)
                continue;
            TObj *child = dep->ChildFld()->Obj();
            TTabSh *sheet = m_tables->AddTabSh(child->Name2());
            auto *t = new TPnObjTreeChk(sheet, tree);
            ::SetAlign(t, TAlign::alClient);
            bind(t, child, tree);
            // InsertField reads this property to build a table placeholder. The field tree has no
            // such property and is treated as depId 0.
            t->setProperty("depId", QVariant::fromValue<qlonglong>(dep->Id()));
            t->OnDblClick = [this, t] { Guarded(this, [&] { InsertField(t); }); };
            t->vt()->installEventFilter(this);
            m_tableTrees.push_back(t);
        }
    UpdateEnabled();
}

void TMDITmplDoc::UpdateEnabled()
{
    // Editing needs both a focused row and edit rights. A user with rights but no row selected
    // therefore sees the whole right side disabled, including the insert button.
    const bool row = !m_pnTbl->RecId().isEmpty();
    const bool edit = row && m_pnTbl->CanAcc(aEdit);
    m_toolBar->setEnabled(edit);
    m_cbObj->setEnabled(edit);
    m_fldTree->setEnabled(edit);
    m_tables->setEnabled(edit);
    m_btInsert->setEnabled(edit);
}

void TMDITmplDoc::NewTemplateClick()
{
    QString name;
    // Cancelling, or a name of only spaces, ends here; the name is stored trimmed.
    if (!EditStrDlg(QStringLiteral("Новый шаблон"), name, this) || name.trimmed().isEmpty())
        return;
    TDB &db = DB();
    // The row is inserted inside a change transaction that returns the new id. The panel is then
    // reopened on that id, and RowFocusChanged loads it.
    const qint64 id = InChangeTransaction(
        db, [&] { return db.InsRow(QStringLiteral("TMDC"), {QStringLiteral("TMDC_NAME")}, {name.trimmed()}, true); });
    m_pnTbl->Close();
    m_pnTbl->Open(id);
    RowFocusChanged();
}

void TMDITmplDoc::DeleteTemplateClick()
{
    const Variant id = m_pnTbl->RecId();
    if (id.isEmpty())
        RaiseErr(QStringLiteral("Шаблон не выбран."), this);
    // After the deletion, the panel is reopened without an id and the right side is reloaded for
    // whatever row it lands on.
    if (MsgDlg(QStringLiteral("Удалить шаблон?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    TDB &db = DB();
    InChangeTransaction(db, [&] { db.DelRows(QStringLiteral("TMDC"), {QStringLiteral("TMDC_ID")}, {id}, 1); });
    m_pnTbl->Close();
    m_pnTbl->Open();
    RowFocusChanged();
}

void TMDITmplDoc::CreateDocClick()
{
    const QString name = AskFileName()(this, true);
    if (name.isEmpty())
        return;
    // The new document is written to the chosen file and the template is saved, so its row records
    // the file. RefreshRow then updates the grid row.
    m_tmplDoc.CreateDoc(name);
    m_tmplDoc.Save();
    m_pnTbl->RefreshRow();
}

void TMDITmplDoc::OpenDocClick()
{
    // A template without a file first gets one picked through the open dialog. That choice is
    // saved at once so the row records it; cancelling opens nothing.
    if (m_tmplDoc.FileName.trimmed().isEmpty()) {
        const QString name = AskFileName()(this, false);
        if (name.isEmpty())
            return;
        m_tmplDoc.FileName = name;
        m_tmplDoc.Save();
        m_pnTbl->RefreshRow();
    }
    m_tmplDoc.OpenDoc(false);
}

void TMDITmplDoc::SaveClick()
{
    // With no file yet, the open dialog (not the save dialog) picks an existing document;
    // cancelling saves nothing.
    if (m_tmplDoc.FileName.trimmed().isEmpty()) {
        const QString name = AskFileName()(this, false);
        if (name.isEmpty())
            return;
        m_tmplDoc.FileName = name;
    }
    m_tmplDoc.Save();
    m_pnTbl->RefreshRow();
}

void TMDITmplDoc::InsertField(TPnObjTreeChk *ATree)
{
    const QModelIndex node = ATree->vt()->currentIndex();
    if (!node.isValid())
        return;
    // The field is checked first, so it is among the template's chosen fields when the template is
    // next saved.
    if (!ATree->NodeChecked(node))
        ATree->CheckNode(node);
    TTblIt *item = ATree->NodeItem(node);
    // Only a leaf item gives a placeholder. A node with its own sublist is checked, but nothing is
    // copied.
    if (!item || !item->TblItList.IsEmpty())
        return;
    // depId 0 marks a field of the object itself. A table tree's dependency id makes TTmplDoc
    // build a table placeholder, and the hint then tells the user to paste it into a table row.
    const qint64 depId = ATree == m_fldTree ? 0 : ATree->property("depId").toLongLong();
    const QString placeholder = TTmplDoc::Placeholder(depId, item);
    QApplication::clipboard()->setText(placeholder);
    m_hint->setText(depId ? QStringLiteral("«%1» скопировано. Вставьте его (Ctrl+V) в строку таблицы документа: "
                                           "строка повторится для каждой записи.")
                                .arg(placeholder)
                          : QStringLiteral("«%1» скопировано. Вставьте его (Ctrl+V) в документ и сохраните "
                                           "документ; затем сохраните шаблон.")
                                .arg(placeholder));
}

void RegisterMDITmplDoc()
{
    // The TObj argument of the factory is not used.
    RegisterMDIFactory(TMDIType::mtTmplDoc, [](TObj *) -> TMDI * { return new TMDITmplDoc; });
}
