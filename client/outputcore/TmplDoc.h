#pragma once

#include "client/catalog/TblTree.h"
#include "client/outputcore/DocxDoc.h"
#include "foundation/Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class TObj;
class TTblIt;

// A document template: a TMDC row (a .docx file bound to an object) with its column trees (TBL rows owned by the
// template), and the filling of the file for one record of the object.
//
// Placeholders in the file name the captions of the trees' leaf columns: "[Номер]" for a field of the record,
// "[38:Товар]" for a field of a child record of link 38 (only inside a table row, which is repeated per child
// record) and "[N]" for the running number of the child record in such a row.
//
//   TTmplDoc t(true);
//   t.SetId(1);
//   t.OpenDoc(true);                 // a new document from the template's file
//   t.Fill(orderId);
//   t.Doc().SaveAs(path);
//
// Tree 0 holds the object's own fields; then one tree per child link of the object whose child object is not a
// system object, in link order, Tag = the link's id. A tree without Root has no fields chosen.
// File names beginning with ".\" (or "./") are relative to the program's folder and are stored that way.
// Errors raise ExceptionPos with the system's messages. UI thread (the thread that owns the gateway) only.
class TTmplDoc
{
public:
    struct TTblInfo
    {
        Variant TblId, DepId;
    };

    explicit TTmplDoc(bool ALoadTblTreeList);
    ~TTmplDoc();
    TTmplDoc(const TTmplDoc &) = delete;
    TTmplDoc &operator=(const TTmplDoc &) = delete;

    Variant Id() const { return FId; }
    // Loads the TMDC row (Null: no template): file name, object, and with ALoadTblTreeList the trees.
    void SetId(const Variant &AId);
    TObj *Obj() const { return FObj; }
    // Rebuilds the list of trees for the object (all empty).
    void SetObj(TObj *AObj);
    void LoadTblTreeList(const Variant &AId);

    QString FileName;
    // TMDC_NAME of the template.
    QString Name;
    std::vector<std::unique_ptr<TTblTree>> TblTreeList;
    std::vector<TTblInfo> TblList;
    // Read the record and its child rows without the current user's rights: otherwise Fill reads them as the grids
    // list them (row rights, hidden filters of the object and of the link's detail grid) and needs the right to
    // open the record's card. For the administrator's tool acting as nobody in particular.
    bool NoAcc = false;
    // Opens a file in the desktop's default application (OpenDoc(false), CreateDoc); set by the windows.
    std::function<void(const QString &APath)> OnShowFile;

    // Writes an empty document under AFileName, which becomes the template's file, and shows it.
    void CreateDoc(const QString &AFileName);
    // ANew: a new document based on the file (the file stays untouched), kept in memory for Fill; otherwise the
    // file itself is shown for editing. No file name raises "Не указан файл документа.".
    void OpenDoc(bool ANew);
    void CloseDoc();
    bool DocOpened() const { return m_doc.Opened(); }
    TDocxDoc &Doc() { return m_doc; }
    // Stores the TMDC row's object and file and the trees as the template's TBL rows, in one change transaction.
    void Save();
    // The placeholder of a column: "[%d:%s]" with the link's id for a child tree (ADepId non-zero), else "[%s]".
    static QString Placeholder(qint64 ADepId, const TTblIt *ATblIt);
    // Replaces the placeholders of the open new document with the values of record AId and its child records.
    void Fill(const Variant &AId);

    // Fills a new document for record ARecId and writes it into AFolder (made when missing) under a new name after
    // the template and the record ("Бланк заказа № 2024-001 от 04.03.2024.docx", " (2)" and so on when taken);
    // returns the file's path.
    QString FillToFolder(const Variant &ARecId, const QString &AFolder);
    // A file name made of the texts, without the characters file systems refuse.
    static QString SafeFileName(const QString &AText);

    // The path a stored file name stands for: ".\name" and "./name" are taken in the program's folder, or, when the
    // file is not there, where the program's shipped files are installed (share/norvalex) or in a folder above the
    // program's. A file found nowhere is named in the program's folder.
    static QString ExpandFileName(const QString &AFileName);
    static QString ExpandFileName(const QString &AFileName, const QString &AProgramDir);
    static bool IsRelative(const QString &AFileName);

private:
    void FillTree(int AIndex, const Variant &AId, std::set<pugi::xml_node> &AFilled);

    Variant FId = Variant::null();
    TObj *FObj = nullptr;
    bool FLoadTblTreeList;
    TDocxDoc m_doc;
};
