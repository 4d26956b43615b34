/*
 * Implements the export panel. The constructor lays out the file edit, its chooser button, the
 * encoding list and the bottom buttons, and picks the starting encoding from the stored choice or
 * the system locale. ExportClick either asks to abort a running export or, under a busy cursor,
 * calls Export. Export checks the path, asks for confirmation and runs the TExport over the
 * statement (etPnTbl) or the grid's rows (etVT). Its progress callback processes events, so the
 * abort button and CanClose are served re-entrantly; a close asked for during the run is carried
 * out afterwards by a queued OnClose.
 */
#include "client/output/PnExport.h"

#include "client/core/ClientSettings.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/workspace/Align.h"
#include "client/workspace/PnBotBtns.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbStatement.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#endif

namespace {

// Used both as the dialog's default suffix and for the proposed name: FileName "Orders" gives
// "Orders.txt".
const QString DefaultExt = QStringLiteral("txt");
const QString Utf8 = QStringLiteral("utf-8");
// The code page chosen by the user; nothing stored means the user has not chosen yet.
const QString CodePage = QStringLiteral("cp");

} // namespace

QString &TPnExport::ExportDir()
{
    static QString dir;
    return dir;
}

std::function<QString(QWidget *, const QString &)> &TPnExport::FileDialog()
{
    // The dialog runs in save mode, and the default suffix is added when the user types a name
    // without one.
    static std::function<QString(QWidget *, const QString &)> dialog = [](QWidget *AParent, const QString &AProposed) {
        QFileDialog dlg(AParent);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(DefaultExt);
        dlg.setNameFilters({QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*)")});
        dlg.selectFile(AProposed);
        // Overwriting is asked by the export itself.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };
    return dialog;
}

std::function<QString()> &TPnExport::ReadEncoding()
{
    static std::function<QString()> read = [] {
        // The read and write functions use the same settings keys, so the value read is the one
        // last written: the combo's data, "utf-8" or "cp".
        return QSettings(QStringLiteral("Norvalex"), QStringLiteral("client")).value(QStringLiteral("Export/Encoding")).toString();
    };
    return read;
}

std::function<void(const QString &)> &TPnExport::WriteEncoding()
{
    static std::function<void(const QString &)> write = [](const QString &AValue) {
        QSettings(QStringLiteral("Norvalex"), QStringLiteral("client")).setValue(QStringLiteral("Export/Encoding"), AValue);
    };
    return write;
}

std::function<bool()> &TPnExport::SystemIsUtf8()
{
    static std::function<bool()> utf8 = [] {
#ifdef Q_OS_WIN
        // On Windows, the active ANSI code page decides.
        return GetACP() == CP_UTF8;
#else
        // The application object has taken the locale of the environment (LANG, LC_ALL, LC_CTYPE).
        const char *codeset = nl_langinfo(CODESET);
        // Dashes are dropped and the case lowered, so "UTF-8", "utf8" and "UTF8" all match. A null
        // codeset counts as not UTF-8.
        const QByteArray name = QByteArray(codeset ? codeset : "").toLower().replace("-", "");
        return name == "utf8";
#endif
    };
    return utf8;
}

TPnExport::TPnExport(QWidget *AOwner, const QString &AFileName) : TSPanel(AOwner), FileName(AFileName)
{
    setObjectName(QStringLiteral("PnExport"));
    ::SetAlign(this, TAlign::alClient);

    m_pnBotBtns = new TPnBotBtns(this);
    m_pnBotBtns->SetShowLine(true);
    m_btExport = m_pnBotBtns->AddButton(QStringLiteral("Экспорт"), [this](QObject *) { ExportClick(); }, 1,
                                        TBotBtnType::bbtNone);
    m_btExport->setObjectName(QStringLiteral("btExport"));
    TBotBtn *close = m_pnBotBtns->AddButton(QStringLiteral("Закрыть"), [this](QObject *) {
        // Closing goes through CanClose. While an export runs, this only asks and arranges the
        // close for after the export.
        if (CanClose() && OnClose)
            OnClose();
    }, 0, TBotBtnType::bbtNone);
    close->setObjectName(QStringLiteral("btClose"));
    m_lbProgress = new QLabel(m_pnBotBtns);
    m_lbProgress->setObjectName(QStringLiteral("lbProgress"));
    m_lbProgress->setGeometry(8, 11, 200, 17);

    auto *pnTop = new TSPanel(this, TAlign::alClient, 0);
    auto *lbFile = new QLabel(QStringLiteral("Файл:"), pnTop);
    lbFile->move(8, 11);
    m_beFile = new QLineEdit(pnTop);
    m_beFile->setObjectName(QStringLiteral("beFile"));
    m_beFile->setGeometry(112, 8, 240, 21);
    m_beFile->installEventFilter(this);
    m_btFile = new QToolButton(pnTop);
    m_btFile->setObjectName(QStringLiteral("btFile"));
    m_btFile->setText(QStringLiteral("..."));
    m_btFile->setGeometry(354, 8, 22, 21);
    connect(m_btFile, &QToolButton::clicked, this, [this] {
        try {
            ChooseFile();
        } catch (...) {
            ShowException(std::current_exception(), m_beFile);
        }
    });
    auto *lbEnc = new QLabel(QStringLiteral("Кодировка:"), pnTop);
    lbEnc->move(8, 40);
    m_cbEncoding = new QComboBox(pnTop);
    m_cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    m_cbEncoding->setGeometry(112, 37, 240, 21);
    // The first item's caption shows the code page from the client settings. Its data "cp", once
    // stored, marks that the user chose the code page.
    const int cp = ClientSettings::Read().AnsiCodePage;
    m_cbEncoding->addItem(QStringLiteral("Windows-%1 (кодовая страница системы)").arg(cp), CodePage);
    m_cbEncoding->addItem(QStringLiteral("UTF-8"), Utf8);
    // Until the user chooses, files are written the way the desktop writes its own texts.
    const QString stored = ReadEncoding()();
    // A stored "utf-8" selects UTF-8. A stored "cp" selects the code page even on a UTF-8 system.
    // Nothing stored selects UTF-8 only when SystemIsUtf8 says so.
    const bool utf8 = stored == Utf8 || (stored != CodePage && SystemIsUtf8()());
    m_cbEncoding->setCurrentIndex(utf8 ? 1 : 0);
    // activated fires only on a user's choice, not on the setCurrentIndex above, so only a real
    // choice is stored.
    connect(m_cbEncoding, &QComboBox::activated, this,
            [this] { WriteEncoding()(m_cbEncoding->currentData().toString()); });
    // The edit and the list follow the panel's width.
    pnTop->installEventFilter(this);

    // With a folder remembered from an earlier export, the edit starts with FileName in that
    // folder. Otherwise it starts empty, and ChooseFile proposes the bare name.
    if (!ExportDir().isEmpty())
        m_beFile->setText(ExportDir() + FileName + QLatin1Char('.') + DefaultExt);
    // The statement is created here; the caller sets its SQL before the dialog is shown.
    IBSQLS = DB().CreateIBSQLS();
}

TPnExport::~TPnExport() = default;

bool TPnExport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_beFile->parentWidget()) {
        const int w = m_beFile->parentWidget()->width();
        // The edit runs from x 112 and leaves an 8-pixel margin and 24 pixels for the button. A
        // panel 400 wide gives an edit 256 wide, the button at x 370 and a list 280 wide, with 40
        // as the least width.
        m_beFile->setFixedWidth(std::max(40, w - 112 - 8 - 24));
        m_btFile->move(w - 8 - 22, 8);
        m_cbEncoding->setFixedWidth(std::max(40, w - 112 - 8));
    }
    // F2 works only while the chooser button is visible, and Export hides it for the length of a
    // run. The key is consumed.
    if (event->type() == QEvent::KeyPress && watched == m_beFile &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2 && m_btFile->isVisible()) {
        try {
            ChooseFile();
        } catch (...) {
            ShowException(std::current_exception(), m_beFile);
        }
        return true;
    }
    return TSPanel::eventFilter(watched, event);
}

void TPnExport::ChooseFile()
{
    const QString proposed =
        m_beFile->text().isEmpty() ? FileName + QLatin1Char('.') + DefaultExt : m_beFile->text();
    const QString chosen = FileDialog()(this, proposed);
    if (chosen.isEmpty())
        return;
    m_beFile->setText(chosen);
    // The count left from an earlier export is cleared, and the folder is remembered for later
    // panels in this run.
    m_lbProgress->clear();
    ExportDir() = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
}

void TPnExport::ExportClick()
{
    // A click during an export reaches here through the processEvents in the progress callback. It
    // only asks and aborts; the running export then returns on its own.
    if (m_export.Status == TExportStatus::esExporting) {
        if (MsgDlg(QStringLiteral("Прервать экспорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes)
            m_export.Abort();
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The guard restores the cursor even when Export throws over a bad file or a failed run.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Export();
}

bool TPnExport::CanClose()
{
    if (m_export.Status != TExportStatus::esExporting)
        return true;
    if (MsgDlg(QStringLiteral("Прервать экспорт?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes) {
        m_export.Abort();
        // The function returns false even after aborting, because the export loop is still on the
        // stack. Export closes the host through a queued OnClose once it unwinds.
        m_closeAfterExport = true;
    }
    return false;
}

QList<TExportColumn> TPnExport::Columns(QList<int> &ALogical) const
{
    QList<TExportColumn> out;
    QHeaderView *header = vt->header();
    // The loop walks visual positions, so the file follows the grid's shown order, and hidden
    // sections are skipped. ALogical receives the logical index of each kept column in the same
    // order. For example, logical columns shown as 2, 0, 1 with 1 hidden give columns 2 then 0 and
    // ALogical {2, 0}.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString capt = vt->model()->headerData(logical, Qt::Horizontal).toString();
        // For a table export, TblColumn supplies the statement column and the field type, and only
        // the caption comes from the header. For etVT, each column is text read from its logical
        // index.
        if (ExportType == TExportType::etPnTbl) {
            TExportColumn c = TblColumn(logical);
            c.Capt = capt;
            out << c;
        } else
            out << TExportColumn{capt, logical, ftStr};
        ALogical << logical;
    }
    return out;
}

QString TPnExport::TypedFile() const
{
    const QString typed = m_beFile->text().trimmed();
    // Only surrounding spaces are dropped. With ExportDir "/data/out/", "list.txt" becomes
    // "/data/out/list.txt"; an absolute path is used as typed.
    if (typed.isEmpty())
        return typed;
    // A bare name goes into the folder of the last export, or into the home folder.
    if (QFileInfo(typed).isRelative())
        return QDir(ExportDir().isEmpty() ? QDir::homePath() : ExportDir()).absoluteFilePath(typed);
    return typed;
}

void TPnExport::Export()
{
    const QString file = TypedFile();
    // Each failed check raises at m_beFile: an empty name, a path that is a folder, or a parent
    // folder that does not exist.
    if (file.isEmpty()) {
        m_beFile->setFocus();
        RaiseErr(QStringLiteral("Не указан файл для экспорта."), m_beFile);
    }
    if (QFileInfo(file).isDir())
        RaiseErrFmt(QStringLiteral("\"%s\" - папка, а не файл. Укажите файл для экспорта."), {file}, m_beFile);
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        RaiseErrFmt(QStringLiteral("Папка \"%s\" не найдена."), {QFileInfo(file).absolutePath()}, m_beFile);
    // The completed path is written back and its folder remembered before the question, so both
    // stay even if the user declines.
    m_beFile->setText(file);
    ExportDir() = QFileInfo(file).absolutePath() + QLatin1Char('/');
    const QString question = QFileInfo::exists(file) ? QStringLiteral("Файл уже существует. Перезаписать его?")
                                                     : QStringLiteral("Начать экспорт?");
    if (MsgDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;

    const bool utf8 = m_cbEncoding->currentData().toString() == Utf8;
    m_export.Open(file, utf8 ? TExportEncoding::Utf8 : TExportEncoding::CodePage);
    // Hiding the chooser also turns off F2 through eventFilter for the length of the run.
    m_btFile->hide();
    const QString caption = m_btExport->text();
    m_btExport->setText(QStringLiteral("Прервать"));
    // The int argument is not used; the text is read from the exporter each time.
    m_export.OnProgress = [this](int) {
        m_lbProgress->setText(m_export.ProgressText());
        m_lbProgress->repaint();
        // "Прервать" and "Закрыть" are answered here, between two records.
        QCoreApplication::processEvents();
    };
    bool done = false;
    {
        // Restore brings back the chooser and the button caption on every exit from this block,
        // including an exception from the run.
        struct Restore
        {
            TPnExport *pn;
            QString caption;
            ~Restore()
            {
                pn->m_btFile->show();
                pn->m_btExport->setText(caption);
            }
        } restore{this, caption};
        QList<int> logical;
        const QList<TExportColumn> columns = Columns(logical);
        if (ExportType == TExportType::etPnTbl) {
            done = m_export.RunQuery(*IBSQLS, columns);
        } else {
            QAbstractItemModel *model = vt->model();
            // Only the model's top-level rows are written. A cell's FileTextRole value, when
            // present, is written as is; otherwise the shown text is used with the locale's group
            // separator removed. With a space as that separator, "1 234,50" is written as
            // "1234,50".
            const QString group = LocalFormat::Settings::current().group;
            done = m_export.RunRows(columns, model->rowCount(), [&](int ARow) {
                QStringList values;
                for (int logicalCol : logical) {
                    const QModelIndex index = model->index(ARow, logicalCol);
                    const QVariant file = index.data(TExport::FileTextRole);
                    QString text = file.isValid() ? file.toString() : index.data().toString();
                    if (!file.isValid() && !group.isEmpty())
                        text.remove(group);
                    values << text;
                }
                return values;
            });
        }
    }
    // A close asked for during the run is done by a zero-delay timer after this call and the click
    // handler have returned, so the panel is not closed under them. The completion message is
    // skipped.
    if (m_closeAfterExport) {
        QTimer::singleShot(0, this, [this] {
            if (OnClose)
                OnClose();
        });
        return;
    }
    // When the run returns false, it ends without a message; only a finished run shows the final
    // count and "Экспорт завершен."
    if (!done)
        return;
    m_lbProgress->setText(m_export.ProgressText());
    MsgDlg(QStringLiteral("Экспорт завершен."), TMsgDlgType::mtInformation, mbOK, this);
}
