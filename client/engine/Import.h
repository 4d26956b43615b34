#pragma once

#include "client/engine/ImportStatus.h"
#include "client/engine/LinkList.h"
#include "client/engine/StrFile.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Variant.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDep;
class TFld;
class TFldValueList;
class TObj;
class TRec;
class TRecItem;
class TTmplIndex;

// An import stopped by the user ("Прервать"): the import is rolled back and nothing more is shown.
class EImportAbort : public ExceptionPos
{
public:
    EImportAbort() : ExceptionPos(QStringLiteral("Импорт прерван.")) {}
};

// Loads the lines of a tab-separated file into an object as new rows: the work of the import window and of
// "dbadmin import", without widgets.
//
// The target is an object, or a link whose child rows are imported under one parent row; never an object of the
// catalog itself (Meta). Every
// field of the target object that the grids show (not NoTbl) gets a link, except the fields the database keeps
// (summary destinations, formulas, virtual fields) and the users' password; a link names the file column its field
// takes its value from. "Link all" leaves the key alone: a key is imported only when linked by hand.
// Run inserts one row per line after the header through one record (the user's rights, the record's defaults, the
// given DefaultValues, the parent's key of a link, formulas) in one transaction: any failing line (also one with more
// values than the header has columns, or a text longer than its field), or an abort, rolls everything back; empty
// lines are skipped. A value given for a link field is looked up by the text of the referenced object's value
// template first; a whole number that no row shows is taken as the key of a row the user may see.
//
//   TImport imp;
//   imp.SetObj(clients);
//   imp.OpenFile(path);
//   imp.LinkAll();
//   imp.Run();
//
// Errors are ExceptionPos; a failing line raises "Ошибка при импорте.\rНомер строки: %d.\rДанные для импорта:\r%s"
// with the cause as its inner error. UI thread only; Run calls OnProgress (which may process pending events, and
// through them Abort) at most every half second.
class TImport
{
public:
    TImport();
    ~TImport();
    TImport(const TImport &) = delete;
    TImport &operator=(const TImport &) = delete;

    // The target: an object, or a link with the parent row's key. Clears the links and returns to isSetting.
    void SetObj(TObj *AObj);
    void SetDep(TDep *ADep, const Variant &AParentId);
    void ClearTarget();
    TObj *Obj() const { return m_obj; }
    TDep *Dep() const { return m_dep; }
    const Variant &ParentId() const { return m_parentId; }
    // The object rows go into: Obj, or the link's child object; null when none is chosen.
    TObj *TargetObj() const;

    // Opens the file and reads its header into FileFields; links are cleared, the status is isSetting. On failure
    // the file is closed and FileFields emptied before the error passes on.
    void OpenFile(const QString &AFileName, int ACodePage = 0);
    void CloseFile();
    bool FileOpen() const { return StrFile.IsOpen(); }

    // Linking a field to a file column, clearing a link, every unlinked field to the first column named exactly
    // as the field (letter case counts), every link cleared.
    void Link(TLink *ALink, int AFileFldIndex);
    void ClearLink(TLink *ALink);
    void LinkAll();
    void ClearAll();

    // Raises "Не указан объект для импорта.", "Не указан файл для импорта." or "Не связаны поля для импорта." (or,
    // with no field linked to a header that swallowed line breaks, that the file holds no lines to import).
    void Check() const;
    // Imports every line after the header; returns the number of rows imported. Raises "Этот файл уже
    // импортирован." after a finished import, and "В файле \"%s\" не найдено строк для импорта: ..." when the whole
    // file was read as its header (lines ended by a lone CR, or by LF in a file that also holds CR LF). On failure or abort the transaction is rolled back, the status is
    // isAbort and CancelText tells how many rows were given up.
    int Run();
    // Asks a running import to stop before its next line.
    void Abort();

    // "Импортировано записей: %d (%d%%)." for the rows done so far.
    QString ProgressText() const;
    // "Импорт %d записей отменен." after a failure or abort.
    QString CancelText() const;
    int Counter() const { return m_counter; }

    TLinkList LinkList;
    QStringList FileFields;
    TStrFile StrFile;
    TImportStatus ImportStatus = isSetting;
    // Link fields given as text find their rows among all rows, not only those the user may see.
    bool NoAcc = false;
    // Values every imported row starts with; not owned.
    TFldValueList *DefaultValues = nullptr;
    // Called with the rows done and the percentage of the file read, at most every half second while importing
    // and once at the end.
    std::function<void(int ACount, int AProc)> OnProgress;
    // Milliseconds between two calls of OnProgress.
    int ProgressInterval = 500;

private:
    void MakeLinks();
    // Raises that the file holds nothing to import when its header swallowed line breaks.
    void CheckHeaderLines() const;
    void SetOrder(TRec &ARec);
    void AddToOrder(TRec &ARec, TRecItem *AItem, std::vector<TRecItem *> &AVisiting);
    void SetField(TRec &ARec, TLink *ALink);
    Variant FileValue(TLink *ALink, const QString &AText);
    QString LineData() const;

    TObj *m_obj = nullptr;
    TDep *m_dep = nullptr;
    Variant m_parentId = Variant::null();
    int m_counter = 0;
    // The number of the file line being imported (the header is line 1).
    int m_lineNo = 0;
    qint64 m_maxKey = 0;
    // The linked fields in the order they are set: the fields a formula reads before the formula's own field.
    std::vector<TLink *> m_order;
    std::map<const TFld *, std::unique_ptr<TTmplIndex>> m_tmplIndex;
};
