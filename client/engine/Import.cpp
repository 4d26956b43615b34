#include "client/engine/Import.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/SecretFld.h"
#include "client/engine/TmplIndex.h"
#include "foundation/Format.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Fields whose values the database or the catalog keeps: the destinations of summary triggers, formulas, virtual
// fields and secrets (the users' password). An import never links or writes them.
bool KeptByDatabase(const TFld *AFld)
{
    return AFld->TriDst() > 0 || AFld->HasFrml() || AFld->Virt() || IsSecretFld(AFld);
}

} // namespace

TImport::TImport() = default;

TImport::~TImport() = default;

TObj *TImport::TargetObj() const
{
    if (m_dep)
        return m_dep->ChildFld()->Obj();
    return m_obj;
}

void TImport::ClearTarget()
{
    m_obj = nullptr;
    m_dep = nullptr;
    m_parentId = Variant::null();
    LinkList.Clear();
    m_tmplIndex.clear();
    ImportStatus = isSetting;
}

void TImport::SetObj(TObj *AObj)
{
    ClearTarget();
    m_obj = AObj;
    MakeLinks();
}

void TImport::SetDep(TDep *ADep, const Variant &AParentId)
{
    ClearTarget();
    m_dep = ADep;
    m_parentId = AParentId;
    MakeLinks();
}

void TImport::MakeLinks()
{
    if (TObj *obj = TargetObj())
        for (TFld *f : obj->FldList)
            // Fields the database keeps are never filled from a file, and a password is set in the user card only.
            if (!f->NoTbl() && !KeptByDatabase(f) && !IsSecretFld(f))
                LinkList.Add(f);
}

void TImport::OpenFile(const QString &AFileName, int ACodePage)
{
    ImportStatus = isSetting;
    LinkList.ClearLinks();
    FileFields.clear();
    m_counter = 0;
    try {
        StrFile.OpenFile(AFileName, ACodePage);
        if (StrFile.ReadLine())
            FileFields = StrFile.Strings;
    } catch (...) {
        StrFile.CloseFile();
        FileFields.clear();
        throw;
    }
}

void TImport::CloseFile()
{
    StrFile.CloseFile();
    FileFields.clear();
    LinkList.ClearLinks();
    ImportStatus = isSetting;
}

void TImport::Link(TLink *ALink, int AFileFldIndex)
{
    if (!ALink || AFileFldIndex < 0 || AFileFldIndex >= FileFields.size())
        return;
    ALink->FileFldIndex = AFileFldIndex;
}

void TImport::ClearLink(TLink *ALink)
{
    if (ALink)
        ALink->FileFldIndex = -1;
}

void TImport::LinkAll()
{
    // A key is taken from the file only when linked by hand: keys of another database would clash with this one's.
    for (const auto &l : LinkList)
        if (l->FileFldIndex < 0 && l->Fld->FldType() != ftPK)
            l->FileFldIndex = int(FileFields.indexOf(l->Fld->Name()));
}

void TImport::ClearAll()
{
    LinkList.ClearLinks();
}

void TImport::Check() const
{
    if (!TargetObj())
        RaiseErr(QStringLiteral("Не указан объект для импорта."));
    // The catalog's own objects (fields, users, rights) change through the catalog's windows and commands only.
    if (TargetObj()->Meta())
        RaiseErrFmt(QStringLiteral("Объект \"%s\" относится к каталогу системы: импорт в него невозможен."),
                    {TargetObj()->Name()});
    if (!StrFile.IsOpen())
        RaiseErr(QStringLiteral("Не указан файл для импорта."));
    if (!LinkList.AnyLinked()) {
        CheckHeaderLines();
        RaiseErr(QStringLiteral("Не связаны поля для импорта."));
    }
}

void TImport::CheckHeaderLines() const
{
    // The whole file was read as its header: its lines end neither with CR LF nor (all of them) with LF.
    if (std::any_of(FileFields.cbegin(), FileFields.cend(), [](const QString &AValue) {
            return AValue.contains(QLatin1Char('\r')) || AValue.contains(QLatin1Char('\n'));
        }))
        RaiseErrFmt(QStringLiteral("В файле \"%s\" не найдено строк для импорта: весь файл прочитан как строка "
                                   "заголовка. Строки файла должны оканчиваться на CR LF или на LF."),
                    {StrFile.FileName()});
}

void TImport::Abort()
{
    if (ImportStatus == isImporting)
        ImportStatus = isAbort;
}

QString TImport::ProgressText() const
{
    return Format(QStringLiteral("Импортировано записей: %d (%d%%)."), {m_counter, StrFile.Proc()});
}

QString TImport::CancelText() const
{
    return Format(QStringLiteral("Импорт %d записей отменен."), {m_counter + 1});
}

QString TImport::LineData() const
{
    QString data;
    for (const auto &l : LinkList) {
        if (l->FileFldIndex < 0)
            continue;
        const QString value =
            l->FileFldIndex < StrFile.Strings.size() ? StrFile.Strings.at(l->FileFldIndex) : QString();
        data = Format(QStringLiteral("%s%s\t%s:\t%s"),
                      {data, data.isEmpty() ? QString() : QStringLiteral("\r"), l->Fld->Name(), value});
    }
    return data;
}

void TImport::AddToOrder(TRec &ARec, TRecItem *AItem, std::vector<TRecItem *> &AVisited)
{
    if (std::find(AVisited.begin(), AVisited.end(), AItem) != AVisited.end())
        return;
    AVisited.push_back(AItem);
    // The fields this field's formula reads are set first, so that the file's value of a computed field is not
    // overwritten by its formula afterwards.
    for (const auto &other : ARec) {
        const auto &readers = other->FrmlRecItemList;
        if (std::find(readers.begin(), readers.end(), AItem) != readers.end())
            AddToOrder(ARec, other.get(), AVisited);
    }
    TLink *link = LinkList.GetByFld(AItem->Fld);
    if (link && link->FileFldIndex >= 0)
        m_order.push_back(link);
}

void TImport::SetOrder(TRec &ARec)
{
    m_order.clear();
    std::vector<TRecItem *> visited;
    for (const auto &l : LinkList)
        if (TRecItem *item = ARec.RecItemByFld(l->Fld))
            AddToOrder(ARec, item, visited);
}

Variant TImport::FileValue(TLink *ALink, const QString &AText)
{
    TFld *f = ALink->Fld;
    const TFldType type = f->FldType();
    if (type == ftFK && f->FKObj() && !AText.isEmpty()) {
        std::unique_ptr<TTmplIndex> &index = m_tmplIndex[f];
        if (!index) {
            index = std::make_unique<TTmplIndex>(f->FKObj());
            index->NoAcc = NoAcc;
        }
        return index->KeyOf(AText, f);
    }
    return DB().StrToVarByFldType(AText, type);
}

void TImport::SetField(TRec &ARec, TLink *ALink)
{
    if (ALink->Imported || ALink->FileFldIndex < 0)
        return;
    const QStringList &values = StrFile.Strings;
    const QString text = ALink->FileFldIndex < values.size() ? values.at(ALink->FileFldIndex) : QString();
    const TFld *f = ALink->Fld;
    if (f->FldType() == ftStr && f->Len() > 0 && text.size() > f->Len())
        RaiseErrFmt(QStringLiteral("Значение поля \"%s\" длиннее %d символов: %d."), {f->Name(), f->Len(), text.size()});
    const Variant value = FileValue(ALink, text);
    ARec.RecItemByFld(ALink->Fld)->SetValue(value);
    ALink->Imported = true;
    if (ALink->Fld->FldType() == ftPK && !value.isEmpty() && value.toInt() > m_maxKey)
        m_maxKey = value.toInt();
}

int TImport::Run()
{
    if (ImportStatus == isFinished)
        RaiseErr(QStringLiteral("Этот файл уже импортирован."));
    Check();
    TObj *obj = TargetObj();
    m_counter = 0;
    m_lineNo = 1;
    m_maxKey = 0;
    m_order.clear();
    m_tmplIndex.clear();
    TDB &db = DB();
    db.StartTransaction();
    try {
        TRec rec;
        rec.SetObj(obj);
        // Rows this import inserted earlier are seen by the formulas that read through links.
        for (const auto &item : rec)
            if (item->Fld->FldType() == ftFK)
                item->RefreshValuesInChangeTR = true;
        rec.DefaultValues = DefaultValues;
        ImportStatus = isImporting;
        StrFile.StartPos();
        StrFile.ReadLine();
        bool ordered = false;
        QElapsedTimer progress;
        progress.start();
        while (StrFile.ReadLine()) {
            if (ImportStatus == isAbort)
                throw EImportAbort();
            ++m_lineNo;
            // An empty line (the line break after the last record) holds no record.
            if (StrFile.Strings.size() == 1 && StrFile.Strings.front().isEmpty())
                continue;
            try {
                // More values than columns: they would be dropped and the columns behind them shifted.
                if (StrFile.Strings.size() > FileFields.size())
                    RaiseErrFmt(QStringLiteral("В строке значений больше, чем столбцов в заголовке файла: %d из %d."),
                                {StrFile.Strings.size(), FileFields.size()});
                if (m_dep)
                    rec.SetDefaultValues(m_dep, m_parentId);
                else
                    rec.SetDefaultValues();
                if (!ordered) {
                    SetOrder(rec);
                    ordered = true;
                }
                for (TLink *l : m_order)
                    SetField(rec, l);
                rec.Post();
            } catch (...) {
                RaiseErrFmt(QStringLiteral("Ошибка при импорте.\rНомер строки: %d.\rДанные для импорта:\r%s"),
                            {m_lineNo, LineData()});
            }
            LinkList.ResetImported();
            ++m_counter;
            if (progress.elapsed() >= ProgressInterval) {
                if (OnProgress)
                    OnProgress(m_counter, StrFile.Proc());
                progress.restart();
            }
        }
        if (ImportStatus == isAbort)
            throw EImportAbort();
        if (m_counter == 0)
            CheckHeaderLines();
        if (m_maxKey > 0 && obj->GetGenId(0) < m_maxKey)
            obj->SetGenId(m_maxKey);
        db.CommitTransaction();
    } catch (...) {
        LinkList.ResetImported();
        ImportStatus = isAbort;
        m_tmplIndex.clear();
        try {
            if (db.ActiveTransaction())
                db.RollbackTransaction();
        } catch (...) {
            // The cause of the failure is what the user needs to see; the connection reports its own state later.
        }
        throw;
    }
    m_tmplIndex.clear();
    ImportStatus = isFinished;
    if (OnProgress)
        OnProgress(m_counter, StrFile.Proc());
    return m_counter;
}
