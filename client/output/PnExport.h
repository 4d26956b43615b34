#pragma once

#include "client/engine/Export.h"
#include "client/workspace/SPanel.h"

#include <functional>
#include <memory>

class FbStatement;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class TBotBtn;
class TPnBotBtns;

// The export panel of the export dialog: the file (typed, or chosen with the button or F2), the encoding (the
// system's code page or UTF-8; the choice is remembered, and until the user chooses, UTF-8 where the system's
// locale is UTF-8), a progress line and the buttons "Экспорт" (which turns into "Прервать" while
// rows are written) and "Закрыть". It writes either the rows of a table panel's statement (etPnTbl: IBSQLS holds the
// grid's select, TblColumn tells what each grid column reads) or the top-level rows of a pivot grid as the grid
// shows them (etVT), the columns in the order the grid shows them. The work itself is a TExport
// (client/engine/Export.h); the panel shows the count and serves pending events at most every half second, so that
// "Прервать" and "Закрыть" are answered.
//
//   TFmExport fm(obj->Name2());
//   TPnExport *pn = fm.PnExport();
//   pn->IBSQLS->setSQL(...); pn->vt = grid; pn->TblColumn = ...;
//   fm.ShowModal();
//
// Commands raise ExceptionPos positioned at the control concerned; the buttons show them. UI thread only.
class TPnExport : public TSPanel
{
    Q_OBJECT
public:
    TPnExport(QWidget *AOwner, const QString &AFileName);
    ~TPnExport() override;

    TExportType ExportType = TExportType::etPnTbl;
    // The statement of a table export (on the read transaction), owned.
    std::unique_ptr<FbStatement> IBSQLS;
    // The grid whose columns (and, for etVT, rows) are exported; not owned.
    QTreeView *vt = nullptr;
    // etPnTbl: what the grid's column (logical index) reads from the statement: its result column and field type.
    std::function<TExportColumn(int ALogicalColumn)> TblColumn;
    // Closes the host (the "Закрыть" button, or a close asked for while exporting).
    std::function<void()> OnClose;

    TExportStatus ExportStatus() const { return m_export.Status; }
    TExport &Exporter() { return m_export; }
    QLineEdit *FileEdit() const { return m_beFile; }
    QComboBox *EncodingCombo() const { return m_cbEncoding; }
    QLabel *ProgressLabel() const { return m_lbProgress; }
    TBotBtn *ExportBotBtn() const { return m_btExport; }

    void ChooseFile();
    // "Экспорт": asks to abort while exporting; else checks the file, asks, and exports.
    void ExportClick();
    // Whether the host may close: while exporting asks "Прервать экспорт?" (yes aborts; the host is closed through
    // OnClose once the export has stopped).
    bool CanClose();

    // The folder of the last file chosen in any export dialog of this program run (with its trailing separator).
    static QString &ExportDir();
    // The save dialog; replaced by tests. Gets the proposed file and returns the chosen one or an empty text.
    static std::function<QString(QWidget *AParent, const QString &AProposed)> &FileDialog();
    // The remembered encoding of export files ("utf-8" or empty for the code page); replaced by tests.
    static std::function<QString()> &ReadEncoding();
    static std::function<void(const QString &)> &WriteEncoding();
    // Whether the system writes its texts in UTF-8 (then UTF-8 is the encoding until the user chooses); replaced by
    // tests.
    static std::function<bool()> &SystemIsUtf8();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Export();
    // The file typed or chosen, a bare name completed with a folder; empty when none is given.
    QString TypedFile() const;
    QList<TExportColumn> Columns(QList<int> &ALogical) const;

    QString FileName;
    QLineEdit *m_beFile = nullptr;
    QToolButton *m_btFile = nullptr;
    QComboBox *m_cbEncoding = nullptr;
    TPnBotBtns *m_pnBotBtns = nullptr;
    QLabel *m_lbProgress = nullptr;
    TBotBtn *m_btExport = nullptr;
    TExport m_export;
    bool m_closeAfterExport = false;
};
