#pragma once

#include "client/workspace/Form.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class TFltr;
class TObj;
class TPnBotBtns;
class TPnTbl;

// The document templates of one object, for one record: "Заполнить" (or a double click) fills the focused template
// with the record's values and its child records, writes the new document into the user's folder for filled
// documents (remembered per database; "Папка..." changes it) and opens it in the desktop's default application.
// The form closes itself only through "Закрыть". Errors are shown over the form, which stays open.
//
//   TFmTmplDocList fm(obj, recId);
//   fm.Execute(grid);
class TFmTmplDocList : public TForm
{
    Q_OBJECT
public:
    TFmTmplDocList(TObj *AObj, const Variant &ARecId, QWidget *AParent = nullptr);
    ~TFmTmplDocList() override;

    // Opens the list, centres the form over AParentPosition and runs it modally.
    int Execute(QWidget *AParentPosition);
    // Fills the focused template; returns the new file's path. Without a focused row raises "Шаблон не выбран.".
    QString Fill();
    // What the box after a fill says: the document and its folder, and, when no application took it, that the
    // user opens it.
    static QString FilledMessage(const QString &APath, bool AOpened);
    TPnTbl *PnTbl() const { return m_pnTbl; }
    TPnBotBtns *PnBotBtns() const { return m_pnBotBtns; }

    // The folder filled documents are written to: the remembered one, else "Документы Norvalex" in the user's
    // documents folder.
    static QString OutFolder();
    static void SetOutFolder(const QString &AFolder);
    // Asks for a folder (tests replace the question); empty when cancelled.
    static std::function<QString(QWidget *AParent, const QString &ACurrent)> &AskFolder();

protected:
    void done(int r) override;

private:
    TObj *FObj;
    Variant FRecId;
    TPnTbl *m_pnTbl = nullptr;
    TPnBotBtns *m_pnBotBtns = nullptr;
    std::unique_ptr<TFltr> m_objFltr;
};

// Plugs the template list into the grids' "Шаблоны документов" command.
void RegisterTmplDocList();
