/*
 * Keeps one document template: its TMDC row (file, object, name) and its column trees, with tree 0
 * for the object's own fields and one more tree per child link, each loaded from and saved to TBL
 * rows. Filling reads a copy of the template file into memory and replaces "[caption]"
 * placeholders with the record's values. Then, for each child tree, every table row holding "[link
 * id:caption]" becomes one row per child record. SetId comes before OpenDoc, Fill or Save, and
 * OpenDoc(true) before Fill; FillToFolder runs that sequence.
 */
#include "client/outputcore/TmplDoc.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/SecretFld.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/Join.h"
#include "client/engine/SQL.h"
#include "client/engine/Tbl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The leaf columns of a tree, depth first in item order (link steps are not columns).
void Leaves(TTblIt *ANode, std::vector<TTblIt *> &AOut)
{
    // Items with children are link steps and are walked into; a childless item counts only when it
    // has a field, so an empty link step adds nothing.
    for (TTblIt *child : ANode->TblItList) {
        if (child->TblItList.IsEmpty()) {
            if (child->Fld())
                AOut.push_back(child);
        } else {
            Leaves(child, AOut);
        }
    }
}

std::vector<TTblIt *> Leaves(const TTblTree &ATree)
{
    std::vector<TTblIt *> out;
    if (ATree.Root)
        Leaves(ATree.Root.get(), out);
    return out;
}

QString FormattedValue(FbStatement &AQ, const TTblIt *AItem)
{
    // A password hash is never printed, as no grid shows it.
    if (IsSecretFld(AItem->Fld()))
        return SecretText(AQ.field(AItem->ColNum));
    return DB().VarToStrByFldType(AQ.field(AItem->ColNum), AItem->Fld()->FldType(), true);
}

} // namespace

TTmplDoc::TTmplDoc(bool ALoadTblTreeList) : FLoadTblTreeList(ALoadTblTreeList)
{
    // Tree 0, for the object's own columns, exists from construction on, and SetObj keeps it, so
    // index 0 stays valid for the code here.
    TblTreeList.push_back(std::make_unique<TTblTree>());
}

TTmplDoc::~TTmplDoc() = default;

bool TTmplDoc::IsRelative(const QString &AFileName)
{
    // Only names starting with ".\" or "./" count as relative; "templates/a.docx" or "a.docx" are
    // returned by ExpandFileName unchanged.
    return AFileName.startsWith(QStringLiteral(".\\")) || AFileName.startsWith(QStringLiteral("./"));
}

QString TTmplDoc::ExpandFileName(const QString &AFileName)
{
    return ExpandFileName(AFileName, QCoreApplication::applicationDirPath());
}

QString TTmplDoc::ExpandFileName(const QString &AFileName, const QString &AProgramDir)
{
    if (!IsRelative(AFileName))
        return AFileName;
    QString rest = AFileName.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString beside = QDir(AProgramDir).filePath(rest);
    if (QFileInfo::exists(beside))
        return beside;
    // The files shipped with the program: an installed program keeps them in share/norvalex beside its lib folder
    // (/usr/lib/norvalex/bin/client finds /usr/share/norvalex/templates), a copied one in the folders above it.
    QDir dir(AProgramDir);
    // Up to three parent folders are tried, nearest first, each as it is and with share/norvalex/
    // in front; cdUp failing at the root ends the loop. When nothing exists, the path beside the
    // program is returned.
    for (int up = 0; up < 3 && dir.cdUp(); ++up)
        for (const QString &candidate : {dir.filePath(rest), dir.filePath(QStringLiteral("share/norvalex/") + rest)})
            if (QFileInfo::exists(candidate))
                return QDir::cleanPath(candidate);
    return beside;
}

QString TTmplDoc::Placeholder(qint64 ADepId, const TTblIt *ATblIt)
{
    // A link id of 7 and the caption "Amount" give "[7:Amount]"; id 0, used for tree 0, gives
    // "[Amount]".
    return ADepId != 0 ? QStringLiteral("[%1:%2]").arg(ADepId).arg(ATblIt->Capt())
                       : QStringLiteral("[%1]").arg(ATblIt->Capt());
}

void TTmplDoc::SetObj(TObj *AObj)
{
    // Keeps the tree 0 object but empties it and forgets its TBL id, then drops all child trees
    // and the loaded TBL rows.
    TblTreeList.resize(1);
    TblTreeList[0]->Clear();
    TblTreeList[0]->TblId = Variant::null();
    TblList.clear();
    if (AObj)
        for (TDep *dep : AObj->ChildList) {
            TFld *child = dep->ChildFld();
            // A link is skipped when it has no child field, that field has no object, or the
            // object is Meta(); each other link gets an empty tree tagged with its id.
            if (!child || !child->Obj() || child->Obj()->Meta())
                continue;
            auto tree = std::make_unique<TTblTree>();
            tree->Tag = int(dep->Id());
            TblTreeList.push_back(std::move(tree));
        }
    FObj = AObj;
}

void TTmplDoc::SetId(const Variant &AId)
{
    CloseDoc();
    if (AId.isEmpty()) {
        FileName.clear();
        Name.clear();
        SetObj(nullptr);
        FId = Variant::null();
        return;
    }
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select TMDC_FILE, OBJ_ID, TMDC_NAME from TMDC where TMDC_ID = :TMDC_ID"));
    q->setParam(QStringLiteral("TMDC_ID"), AId);
    q->execQuery();
    if (q->eof())
        RaiseErrFmt(QStringLiteral("Шаблон документа с кодом \"%s\" не найден."), {AId.toString()});
    FileName = q->field(0).toString();
    const Variant objId = q->field(1);
    Name = q->field(2).isEmpty() ? QString() : q->field(2).toString();
    q->close();
    SetObj(objId.isEmpty() ? nullptr : ObjList().GetObjById(objId.toInt()));
    if (FLoadTblTreeList && FObj)
        LoadTblTreeList(AId);
    // FId is assigned last, only after every step before it succeeded.
    FId = AId;
}

void TTmplDoc::LoadTblTreeList(const Variant &AId)
{
    TblList.clear();
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select TBL_ID, DEP_ID from TBL where TMDC_ID = :TMDC_ID"));
    q->setParam(QStringLiteral("TMDC_ID"), AId);
    for (q->execQuery(); !q->eof(); q->next())
        TblList.push_back({q->field(0), q->field(1)});
    q->close();

    // Tree 0 takes the first TBL row without DEP_ID; any further such rows are ignored.
    Variant first = Variant::null();
    for (const TTblInfo &info : TblList)
        if (info.DepId.isEmpty()) {
            first = info.TblId;
            break;
        }
    LoadTblTree(*TblTreeList[0], first);
    TblTreeList[0]->TblId = first;
    // Each child tree takes the first TBL row whose DEP_ID equals its Tag; a tree with no such row
    // stays as SetObj left it.
    for (size_t i = 1; i < TblTreeList.size(); ++i) {
        TTblTree &tree = *TblTreeList[i];
        for (const TTblInfo &info : TblList)
            if (!info.DepId.isEmpty() && info.DepId.toInt() == tree.Tag) {
                LoadTblTree(tree, info.TblId);
                tree.TblId = info.TblId;
                break;
            }
    }
}

void TTmplDoc::CreateDoc(const QString &AFileName)
{
    CloseDoc();
    if (AFileName.isEmpty())
        RaiseErr(QStringLiteral("Не указан файл документа."));
    // Writes the blank package at the expanded path but keeps FileName as given, so a relative
    // name stays relative when saved.
    TDocxDoc::WriteBlank(ExpandFileName(AFileName));
    FileName = AFileName;
    if (OnShowFile)
        OnShowFile(ExpandFileName(FileName));
}

void TTmplDoc::OpenDoc(bool ANew)
{
    if (!FId.isEmpty()) {
        const Variant file = DB().SelVals(QStringLiteral("TMDC_FILE"), QStringLiteral("TMDC"),
                                          {QStringLiteral("TMDC_ID")}, {FId});
        FileName = file.isEmpty() ? QString() : file.toString();
    }
    if (FileName.trimmed().isEmpty())
        RaiseErr(QStringLiteral("Не указан файл документа."));
    CloseDoc();
    const QString path = ExpandFileName(FileName);
    // ANew reads a copy into memory for filling; otherwise the document stays closed and the
    // existing file is only handed to OnShowFile.
    if (ANew) {
        m_doc.OpenNew(path);
        return;
    }
    if (!QFileInfo::exists(path))
        RaiseErrFmt(QStringLiteral("Файл документа \"%s\" не найден."), {path});
    if (OnShowFile)
        OnShowFile(path);
}

void TTmplDoc::CloseDoc()
{
    m_doc.Close();
}

void TTmplDoc::Save()
{
    if (FId.isEmpty())
        RaiseErr(QStringLiteral("Шаблон не выбран."));
    // A name outside the program's folder is kept as the full path, so that it does not depend on the current
    // folder of whoever fills the template.
    if (!FileName.isEmpty() && !IsRelative(FileName))
        FileName = QFileInfo(FileName).absoluteFilePath();
    TDB &db = DB();
    // The template row, the deletion of its old TBL rows and the reinsertion of the nonempty trees
    // happen in one transaction; any exception rolls all of it back and is rethrown.
    db.StartTransaction();
    try {
        db.UpdRows(QStringLiteral("TMDC"), {QStringLiteral("OBJ_ID"), QStringLiteral("TMDC_FILE")},
                   {FObj ? Variant(FObj->Id()) : Variant::null(),
                    FileName.isEmpty() ? Variant::null() : Variant(FileName)},
                   {QStringLiteral("TMDC_ID")}, {FId}, 1);
        db.DelRows(QStringLiteral("TBL"), {QStringLiteral("TMDC_ID")}, {FId});
        if (FObj)
            for (size_t i = 0; i < TblTreeList.size(); ++i) {
                TTblTree &tree = *TblTreeList[i];
                // A tree with no columns gets no TBL row and loses its id; tree 0 is stored with a
                // null DEP_ID, each child tree with its link id from Tag.
                if (!tree.Root || tree.Root->TblItList.IsEmpty()) {
                    tree.TblId = Variant::null();
                    continue;
                }
                const qint64 tblId = db.InsRow(QStringLiteral("TBL"),
                                               {QStringLiteral("TMDC_ID"), QStringLiteral("DEP_ID")},
                                               {FId, i == 0 ? Variant::null() : Variant(qint64(tree.Tag))}, true);
                SaveTblTree(tree, tblId);
                tree.TblId = tblId;
            }
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
}

void TTmplDoc::Fill(const Variant &AId)
{
    if (!m_doc.Opened())
        RaiseErr(QStringLiteral("Документ не создан или не открыт."));
    if (!FObj)
        RaiseErr(QStringLiteral("У шаблона не указан объект."));

    // Selects the single record AId of the object, with tree 0's columns joined onto its key.
    TSQL sql;
    sql.NoAcc = NoAcc;
    sql.SetObj(FObj);
    sql.AddTbl(FObj->PKFld, *TblTreeList[0]);
    TFltr keyFltr;
    TFltrIt *key = keyFltr.AddChild(nullptr, Variant::null(), FObj->PKFld, nullptr, false, fitEqual, fitvConst, AId,
                                    fifNone, nullptr, Variant::null());
    (void)key;
    sql.AddFltr(&keyFltr);
    // The record as the grid lists it (row rights, hidden filters) and as its card opens it.
    if (!NoAcc)
        sql.AddHideFltrs();
    auto q = DB().CreateIBSQLS();
    q->setSQL(sql.GetSelectSQL(false, false));
    sql.SetFltrParams(*q);
    q->execQuery();
    if (q->eof())
        RaiseErr(QStringLiteral("Запись с данными не найдена."));
    if (!NoAcc) {
        auto column = [&](int AIndex) { return AIndex >= 0 ? q->field(AIndex) : Variant::null(); };
        if (!FObj->CanAcc(column(sql.OwnSQLFldIndex()), column(sql.GrpAccSQLFldIndex()),
                          column(sql.UsrAccSQLFldIndex()), aReadCrd)) {
            q->close();
            RaiseErrFmt(QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."),
                        {FObj->Name()});
        }
    }
    for (TTblIt *item : Leaves(*TblTreeList[0]))
        m_doc.ReplaceAll(Placeholder(0, item), FormattedValue(*q, item));
    q->close();

    // Rows added for one child tree go into this set, so later Find calls, for that tree and the
    // next ones, skip rows already filled.
    std::set<pugi::xml_node> filled;
    for (size_t i = 1; i < TblTreeList.size(); ++i)
        if (TblTreeList[i]->Root)
            FillTree(int(i), AId, filled);
}

void TTmplDoc::FillTree(int AIndex, const Variant &AId, std::set<pugi::xml_node> &AFilled)
{
    TTblTree &tree = *TblTreeList[size_t(AIndex)];
    const std::vector<TTblIt *> leaves = Leaves(tree);
    if (leaves.empty())
        return;
    TDep *dep = nullptr;
    // The link is looked up by the tree's Tag; a link that is no longer among the object's
    // children leaves the tree unfilled.
    for (TDep *d : FObj->ChildList)
        if (d->Id() == tree.Tag)
            dep = d;
    if (!dep)
        return;
    TObj *child = dep->ChildFld()->Obj();

    TSQL sql;
    sql.NoAcc = NoAcc;
    sql.SetObj(child);
    sql.AddTbl(child->PKFld, tree);
    // Lines in the order they were entered unless the tree sorts them.
    if (!sql.SortSQLFld.Fld)
        sql.SortSQLFld = TSQLFld(child->PKFld, sql.JoinList().front().get());
    TFltr linkFltr;
    linkFltr.AddChild(nullptr, Variant::null(), dep->ChildFld(), nullptr, false, fitEqual, fitvConst, AId, fifNone,
                      nullptr, Variant::null());
    sql.AddFltr(&linkFltr);
    // The child rows the link's detail grid lists: its hidden filters and the child object's.
    TFltrSaveList depFltrs;
    if (!NoAcc) {
        depFltrs.Load(ObjList().GetObjByTable(QStringLiteral("FLTR"))->GetFldByField(QStringLiteral("DEP_ID")),
                      Variant(dep->Id()));
        sql.AddHideFltrs(&depFltrs);
    }
    const QString text = sql.GetSelectSQL(true, false);

    for (;;) {
        TDocxDoc::TFound found;
        QString placeholder;
        // Looks for the first placeholder of any leaf, tried in leaf order, outside the rows
        // already filled.
        for (TTblIt *item : leaves) {
            placeholder = Placeholder(tree.Tag, item);
            found = m_doc.Find(placeholder, AFilled);
            if (found.Found())
                break;
        }
        if (!found.Found())
            return;
        // A placeholder found outside a table stops the fill with an error, since there is no row
        // to copy.
        if (!found.InTable())
            RaiseErrFmt(QStringLiteral("Поле \"%s\" должно быть в таблице."), {placeholder});

        auto q = DB().CreateIBSQLS();
        q->setSQL(text);
        sql.SetFltrParams(*q);
        int n = 0;
        // Each child record adds a copy of the template row before it and fills that copy; "[N]"
        // becomes its 1-based line number, so the third record shows 3.
        for (q->execQuery(); !q->eof(); q->next()) {
            pugi::xml_node row = m_doc.AddRowBefore(found.Row);
            AFilled.insert(row);
            ++n;
            for (TTblIt *item : leaves)
                m_doc.ReplaceIn(row, Placeholder(tree.Tag, item), FormattedValue(*q, item));
            m_doc.ReplaceIn(row, QStringLiteral("[N]"), QString::number(n));
        }
        q->close();
        // The template row is removed even with no child records, so it cannot be found again; the
        // loop ends once no placeholder of this tree is left.
        m_doc.DeleteRow(found.Row);
    }
}

QString TTmplDoc::SafeFileName(const QString &AText)
{
    QString out;
    // Control characters and <>:"/\|?* become spaces, runs of whitespace collapse, trailing dots
    // are dropped, and the text is cut to 120 characters; "Act: 12/3." gives "Act 12 3".
    for (QChar c : AText) {
        if (c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    out = out.simplified();
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.left(120).trimmed();
}

QString TTmplDoc::FillToFolder(const Variant &ARecId, const QString &AFolder)
{
    OpenDoc(true);
    Fill(ARecId);
    // The record is named by the object's value template; an object without a usable one, or an
    // empty value, falls back to the record's key.
    QString record;
    if (FObj) {
        try {
            TFldTmpl tmpl(FObj);
            if (tmpl.CreateSQL(TFldTmplType::fttValue, ARecId))
                record = tmpl.GetValue();
        } catch (const ExceptionPos &) {
            // An object without a usable value template is named by the record's key.
        }
    }
    if (record.trimmed().isEmpty())
        record = ARecId.toString();
    // The name joins the template's name, or else its file's base name, with the record: "Invoice"
    // and record 42 give "Invoice 42".
    QString base = SafeFileName((Name.isEmpty() ? QFileInfo(FileName).completeBaseName() : Name) +
                                QLatin1Char(' ') + record);
    if (base.isEmpty())
        base = QStringLiteral("Документ");
    QDir dir(AFolder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        RaiseErrFmt(QStringLiteral("Не удалось создать папку \"%s\"."), {AFolder});
    QString path = dir.filePath(base + QStringLiteral(".docx"));
    // No existing file is overwritten: if "Invoice 42.docx" is taken, the next tries are "Invoice
    // 42 (2).docx", then "(3)" and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).docx").arg(base).arg(n));
    m_doc.SaveAs(path);
    CloseDoc();
    return path;
}
