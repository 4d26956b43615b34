#pragma once

#include "client/engine/Import.h"
#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QToolButton;
class TBotBtn;
class TDep;
class TFldValueList;
class TMyToolBar;
class TObj;
class TPnBotBtns;
class TVT;

// The import panel: the target object (a combo box), the file (an edit with a button, F2), a tool bar of linking
// commands, the object's fields with their links beside the file's columns, a progress line and the "Импорт"
// button ("Закрыть" as well when the host wants one). The work itself is a TImport (client/engine/Import.h); the
// panel keeps the window alive while it runs: it shows the progress and serves pending events at most every half
// second, so that "Прервать" (the "Импорт" button while importing) and closing are answered.
//
//   auto *pn = new TPnImport(form, true);
//   pn->DefaultValues = &grid->DefaultValues();
//   pn->Init(link, parentId);               // or Init(obj), or Init() for every object the user may import into
//   form->ShowModal();
//   if (pn->Imported) grid->Reopen();
//
// Commands raise ExceptionPos positioned at the control concerned; the buttons show them. UI thread only.
class TPnImport : public TSPanel
{
    Q_OBJECT
public:
    TPnImport(QWidget *AOwner, bool AShowClose);
    ~TPnImport() override;

    // Every object the user may import into, in catalog order; one object, fixed; a link's child object, fixed,
    // with the parent row's key.
    void Init();
    void Init(TObj *AObj);
    void Init(TDep *ADep, const Variant &AParentId);

    // The file chosen in the open dialog (or given): links cleared, header read into the file grid. On failure the
    // file name is cleared and the error passes on.
    void OpenFile(const QString &AFileName);
    void ChooseFile();
    // Linking commands on the focused field and the focused file column.
    void LinkFocused();
    void ClearFocused();
    void LinkAll();
    void ClearAll();
    // The "Импорт" button: asks to abort a running import, refuses a finished file, else checks, asks "Начать
    // импорт?" and imports.
    void ImportClick();
    // Whether the host may close: asks "Прервать импорт?" while importing (yes aborts, and the host is closed
    // through OnClose once the import has stopped) and "Закрыть импорт?" when links are set and the file was not
    // imported.
    bool CanClose();

    // Set after a successful import.
    bool Imported = false;
    // Values every imported row starts with; not owned.
    TFldValueList *DefaultValues = nullptr;
    // Closes the host (the "Закрыть" button, or a close asked for while importing).
    std::function<void()> OnClose;
    // The open dialog; replaced by tests. Returns the chosen file or an empty text.
    static std::function<QString(QWidget *AParent)> &FileDialog();

    TImport &Import() { return m_import; }
    TObj *Obj() const { return m_import.Obj(); }
    TDep *Dep() const { return m_import.Dep(); }
    QComboBox *ObjCombo() const { return m_cbObj; }
    QLineEdit *FileEdit() const { return m_edFile; }
    TVT *FieldsGrid() const { return m_vtFields; }
    TVT *FileGrid() const { return m_vtFile; }
    QLabel *ProgressLabel() const { return m_lbProgress; }
    TBotBtn *ImportButton() const { return m_btImport; }
    TMyToolBar *MyToolBar() const { return m_toolBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ObjChange();
    void FillFields();
    void FillFile();
    void UpdateLink(int ARow);
    void SetRunning(bool ARunning);
    TLink *FocusedLink() const;
    void CloseLater();

    TImport m_import;
    QComboBox *m_cbObj = nullptr;
    QLineEdit *m_edFile = nullptr;
    QToolButton *m_btFile = nullptr;
    TMyToolBar *m_toolBar = nullptr;
    TVT *m_vtFields = nullptr;
    TVT *m_vtFile = nullptr;
    QStandardItemModel *m_fields = nullptr;
    QStandardItemModel *m_file = nullptr;
    QLabel *m_lbProgress = nullptr;
    TPnBotBtns *m_pnBotBtns = nullptr;
    TBotBtn *m_btImport = nullptr;
    bool m_closeAfterImport = false;
    Variant m_parentId = Variant::null();
};
