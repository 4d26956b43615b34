/*
 * Lists one object's TMDC rows in a modal form and fills the chosen template for one record. The
 * constructor narrows the grid with an OBJ_ID filter, and the destructor detaches that filter
 * again. Fill runs the template under a wait cursor, writes the document into OutFolder and opens
 * the result. The output folder is kept in the registry under the database's GUID, so each
 * database remembers its own.
 */
#include "client/output/FmTmplDocList.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/Registry.h"
#include "client/engine/Fltr.h"
#include "client/outputcore/TmplDoc.h"
#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrlEdBtLinks.h"
#include "foundation/ExceptionPos.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

namespace {

const QString Vendor = QStringLiteral("Norvalex");
const QString FolderKey = QStringLiteral("TmplDocFolder");

// Scoped override cursor: it is restored when the scope ends, even when filling throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The function object is static and returned by reference, so an assignment replaces it for every
// later call. The default opens a folder-choice dialog starting at ACurrent.
std::function<QString(QWidget *, const QString &)> &TFmTmplDocList::AskFolder()
{
    static std::function<QString(QWidget *, const QString &)> f = [](QWidget *AParent, const QString &ACurrent) {
        return QFileDialog::getExistingDirectory(AParent, QStringLiteral("Папка для заполненных документов"),
                                                 ACurrent);
    };
    return f;
}

QString TFmTmplDocList::OutFolder()
{
    const QString stored = Registry::RegRead(Vendor, DB().GuidStr, FolderKey);
    // An empty stored value counts as unset. Without a documents location the home directory takes
    // its place.
    if (!stored.isEmpty())
        return stored;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Документы Norvalex"));
}

void TFmTmplDocList::SetOutFolder(const QString &AFolder)
{
    Registry::RegWrite(Vendor, DB().GuidStr, FolderKey, AFolder);
}

TFmTmplDocList::TFmTmplDocList(TObj *AObj, const Variant &ARecId, QWidget *AParent)
    : TForm(AParent), FObj(AObj), FRecId(ARecId)
{
    FormInit(this, true);
    TObj *tmdc = ObjList().GetObjByTable(QStringLiteral("TMDC"));
    setWindowTitle(tmdc->Name2());
    resize(300, 300);

    m_pnBotBtns = new TPnBotBtns(this);
    m_pnBotBtns->AddClose([](QObject *) {});
    m_pnBotBtns->AddButton(QStringLiteral("Заполнить"), [this](QObject *) { Fill(); }, 1, TBotBtnType::bbtNone);
    m_pnBotBtns->AddButton(QStringLiteral("Папка..."), [this](QObject *) {
        // A cancelled dialog returns an empty string, which leaves the stored folder as it was.
        const QString chosen = AskFolder()(this, OutFolder());
        if (!chosen.isEmpty())
            SetOutFolder(chosen);
    }, 2, TBotBtnType::bbtNone);

    m_pnTbl = new TPnTbl(this);
    ::SetAlign(m_pnTbl, TAlign::alClient);
    m_pnTbl->InitByUser(tmdc, nullptr, DB().CurrentUserId);
    // Add, edit and delete are off, so the grid only serves to pick a template.
    m_pnTbl->DisableAddEditDel();
    m_objFltr = std::make_unique<TFltr>();
    // Equality filter on TMDC.OBJ_ID against the constant id of AObj, so only this object's
    // templates are listed.
    m_objFltr->AddChild(nullptr, Variant::null(), tmdc->GetFldByField(QStringLiteral("OBJ_ID")), nullptr, false,
                        fitEqual, fitvConst, AObj->Id(), fifNone, nullptr, Variant::null());
    m_pnTbl->AddExtraFltr(m_objFltr.get());
    // Errors from a double click are shown over the form instead of leaving the handler.
    m_pnTbl->OnDblClick = [this] {
        try {
            Fill();
        } catch (...) {
            ShowCurrentException(this);
        }
    };
}

TFmTmplDocList::~TFmTmplDocList()
{
    // The filter is owned through unique_ptr and is destroyed before the child grid is. Detaching
    // it first keeps the grid from holding a dangling pointer.
    if (m_pnTbl)
        m_pnTbl->RemoveExtraFltr(m_objFltr.get());
}

int TFmTmplDocList::Execute(QWidget *AParentPosition)
{
    // The grid loads its filtered rows only here, when the form is about to be shown.
    m_pnTbl->Open();
    CenterForm(AParentPosition, this);
    m_pnTbl->SetFocus();
    return ShowModal();
}

QString TFmTmplDocList::FilledMessage(const QString &APath, bool AOpened)
{
    const QFileInfo file(APath);
    // Example: for "/docs/a.docx" the text names "a.docx" in folder "/docs", written with the
    // platform's separators.
    QString text = QStringLiteral("Шаблон заполнен.\nДокумент \"%1\" в папке \"%2\".")
                       .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
    if (!AOpened)
        text += QStringLiteral("\nНет программы, которая открывает документ: откройте его сами.");
    return text;
}

QString TFmTmplDocList::Fill()
{
    const Variant id = m_pnTbl->RecId();
    // RaiseErr throws, so without a focused row nothing below runs.
    if (id.isEmpty())
        RaiseErr(QStringLiteral("Шаблон не выбран."), this);
    QString path;
    {
        // The inner block ends the wait cursor and destroys the template before the document is
        // opened and the message box is shown.
        WaitCursor wait;
        TTmplDoc tmpl(true);
        tmpl.SetId(id);
        path = tmpl.FillToFolder(FRecId, OutFolder());
    }
    const bool opened = ShellOpen::Open(QUrl::fromLocalFile(path));
    // When no application took the file, the box becomes a warning instead of information.
    MsgDlg(FilledMessage(path, opened), opened ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning, mbOK, this);
    return path;
}

void TFmTmplDocList::done(int r)
{
    // Runs on every way of closing, so the user's columns are always stored.
    m_pnTbl->SaveUserColumns();
    TForm::done(r);
}

void RegisterTmplDocList()
{
    TPnTbl::TmplDocEditor() = [](TPnTbl *APnTbl, const Variant &ARecId) {
        TFmTmplDocList fm(APnTbl->Obj(), ARecId);
        fm.Execute(APnTbl->Grid());
    };
}
