#pragma once

#include "client/outputcore/TmplDoc.h"
#include "client/workspace/MDI.h"

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TMyToolBar;
class TMyToolBtn;
class TPageCon;
class TPnTbl;
class TPnObjTreeChk;

// "Шаблоны документов": the templates (TMDC rows) on the left; on the right the focused template's document and
// fields. The document is a .docx file edited in the desktop's word processor: "Создать" writes an empty one and
// opens it, "Открыть" opens the template's file (or picks one); "Сохранить" stores the template's object, file and
// chosen fields. "Вставить" (or a double click on a field) puts the field's placeholder on the clipboard, to be
// pasted into the document. Closing stores the user's columns. UI thread only.
class TMDITmplDoc : public TMDI
{
    Q_OBJECT
public:
    explicit TMDITmplDoc(QWidget *AParent = nullptr);
    ~TMDITmplDoc() override;

    TPnTbl *PnTbl() const { return m_pnTbl; }
    TTmplDoc &TmplDoc() { return m_tmplDoc; }
    QComboBox *ObjBox() const { return m_cbObj; }
    TPnObjTreeChk *FldTree() const { return m_fldTree; }
    TPageCon *Tables() const { return m_tables; }
    const std::vector<TPnObjTreeChk *> &TableTrees() const { return m_tableTrees; }
    QLabel *Hint() const { return m_hint; }

    // A new template named by the user (its object and file are chosen afterwards); deleting the focused one.
    void NewTemplateClick();
    void DeleteTemplateClick();
    void CreateDocClick();
    void OpenDocClick();
    void SaveClick();
    // Puts the placeholder of the focused field of the tree (tree 0 or a table's tree) on the clipboard.
    void InsertField(TPnObjTreeChk *ATree);

    // The file dialogs; tests replace them. Empty when cancelled.
    static std::function<QString(QWidget *AParent, bool ASave)> &AskFileName();

protected:
    void FormClose() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void RowFocusChanged();
    void ObjChanged();
    void Rebuild();
    void UpdateEnabled();
    // Unbinds the field trees from the template's column trees before these are replaced.
    void ClearTrees();

    TTmplDoc m_tmplDoc{true};
    TPnTbl *m_pnTbl = nullptr;
    TMyToolBar *m_toolBar = nullptr;
    QComboBox *m_cbObj = nullptr;
    TPnObjTreeChk *m_fldTree = nullptr;
    QPushButton *m_btInsert = nullptr;
    TPageCon *m_tables = nullptr;
    std::vector<TPnObjTreeChk *> m_tableTrees;
    QLabel *m_hint = nullptr;
    QWidget *m_right = nullptr;
    bool m_building = false;
    TPnObjTreeChk *m_lastTree = nullptr;
};

// Makes ShowMDI open the templates window (TMDIType::mtTmplDoc).
void RegisterMDITmplDoc();
