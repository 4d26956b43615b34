#include "client/catalog/UpdateDB.h"

#include "client/catalog/SampleTmplDoc.h"
#include "client/catalog/TmplDocView.h"
#include "client/core/HistTrigger.h"
#include "client/core/UpgradeBackup.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>

namespace {

// Joins the lines of assembled statements and trigger bodies.
const QString CRLF = QStringLiteral("\r\n");

// Field-type, rule and control-type keys of the shipped code tables.
enum FldTypeKey { ftPK = 1, ftStr = 2, ftFK = 3, ftInteg = 4, ftBool = 5 };
// Written to DEP.FKRULE_ID; the SQL rule of the constraint itself is passed to AddFK as text.
enum RuleKey { fkNoAction = 1, fkCascade = 2 };
enum CtrlTypeKey { ctRoot = 1, ctStrEdit = 4, ctCheckBox = 7, ctInteg = 8, ctObjEditBtn = 9 };

// Objects, fields, views and cards of the shipped catalog that the steps edit.
constexpr qint64 CrdSt = 41, TblSt = 37;
constexpr qint64 ObjDep = 9, ObjFld = 18, ObjFltr = 20, ObjFltrIt = 21, ObjObj = 28, ObjSt = 33, ObjTbl = 37,
                 ObjTri = 41, ObjUoa = 44, ObjUsr = 45;
constexpr qint64 FldCtrlName = 29, FldFltrItTp = 137, FldFrmlType = 149, FldFrmlFunc = 150, FldFrmlValue = 155,
                 FldFldTypeFrml = 211;
constexpr qint64 TblFld = 9, TblFldDev = 10, TblObj = 40, TblObjDev = 41, TblUsr = 60;
constexpr qint64 CrdFld = 14, CrdFldDev = 15, CrdObj = 27, CrdObjDev = 28, CrdFldType = 31, CrdTriDst = 34,
                 CrdTri = 35, CrdUsr = 50;

// Card rows: 22 pixels apart; labels at 8 (152 wide), editors at 168 (296 wide).
constexpr int RowHeight = 22, LabelLeft = 8, LabelWidth = 152, LabelHeight = 13, LabelShift = 4, CtrlLeft = 168,
              CtrlWidth = 296, EditHeight = 21, CheckHeight = 17;

// Empty strings are stored as Null, so optional captions, SIDs and templates leave their column
// unset.
Variant orNull(const QString &s)
{
    return s.isEmpty() ? Variant::null() : Variant(s);
}

// Booleans are written to the catalog as the integers 1 and 0.
Variant flag(bool b)
{
    return Variant(b ? 1 : 0);
}

// The stored form of the empty password: Base64 of its SHA-1 digest.
QString emptyPasswordDigest()
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1).toBase64());
}

} // namespace

// Two statements on the connection: m_sel serves SelectOne and the step loops that read one row at
// a time, and m_ddl serves ExecDDL with its parameter check turned off.
TUpdateDB::TUpdateDB(TDB &db)
    : m_db(db), m_sel(db.CreateIBSQLS(true)), m_ddl(db.CreateIBSQLC())
{
    m_ddl->setParamCheck(false);
    // "N.P": see StopPoint.
    const QStringList stop = qEnvironmentVariable("NORVALEX_UPGRADE_STOP").split(QLatin1Char('.'));
    // Anything but exactly two dot-separated parts leaves m_stopAt as it is. Unreadable numbers
    // read as 0, so "5.x" gives {5, 0}, and "3.-1" gives {3, -1}.
    if (stop.size() == 2)
        m_stopAt = {stop[0].toInt(), stop[1].toInt()};
}

TUpdateDB::~TUpdateDB() = default;

void TUpdateDB::Update(int AFromVer)
{
    // Another attachment stops the upgrade before anything is written or backed up.
    if (m_db.Database().attachedUsers().size() > 1)
        RaiseErr(QStringLiteral(
            "Требуется обновление базы, но это невозможно, т.к. обнаружены другие подключения к базе."));
    // A run that was killed or failed left its status, and how many parts of its step it committed.
    bool resuming = false;
    m_resumePart = 0;
    // The check starts at version 2 because version 1 has no UpdateStatus row. Any status other
    // than "0" means a step was left unfinished.
    if (AFromVer > 1 && m_db.GetInfo(QStringLiteral("UpdateStatus")).trimmed() != QLatin1String("0")) {
        resuming = true;
        auto q = m_db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'UpdatePart'"));
        q->execQuery();
        if (!q->eof())
            m_resumePart = std::max(0, q->field(0).toString().trimmed().toInt());
        q->close();
    }
    // The version whose step ends this upgrade: with both bounds at 27, the steps for versions 1
    // to 26 run and m_lastVer is 26.
    m_lastVer = std::min(TargetVersion, int(TDB::DbVersion)) - 1;
    // A backup is taken or reused only when at least one step will run.
    if (MakeBackup && AFromVer <= m_lastVer)
        KeepBackup(AFromVer, resuming);
    const int start = AFromVer;
    int current = AFromVer;
    // current starts at AFromVer, so lower versions are skipped and each finished step lets the
    // next one run. A failed step raises out of RunStep and ends the loop. A from-version of 0 or
    // below matches no step.
    for (int v = 1; v < TargetVersion && v < TDB::DbVersion; ++v) {
        if (current != v)
            continue;
        RunStep(v, start);
        ++current;
    }
}

void TUpdateDB::KeepBackup(int AFromVer, bool AResuming)
{
    const QString location = m_db.GetDatabaseName();
    // A run killed between two steps leaves no status, only a version in between and the record of where it
    // started: the backup of that run shows the database before it; a new one would show a half-upgraded one.
    const int started = UpgradeBackup::StartVersion(m_db, AFromVer);
    // The backup is reused only when this run continues an earlier one (a status left behind, or a
    // recorded start below AFromVer) and that run's file still exists. E.g. a run started at 20
    // and killed between steps 22 and 23 gives AFromVer 23 and started 20, so the file of version
    // 20 is kept.
    const bool kept = (AResuming || started != AFromVer) && UpgradeBackup::Exists(location, started);
    const int version = kept ? started : AFromVer;
    if (!kept)
        UpgradeBackup::Make(location, version, m_db.Database().params());
    // UpgradeFrom is committed before any step runs, so a run killed in its first step still finds
    // where it started.
    m_db.StartTransaction();
    try {
        m_db.ExecSQL(QStringLiteral("delete from INFO where INFO_SID = 'UpgradeFrom'"), {});
        m_db.ExecSQL(QStringLiteral("insert into INFO (INFO_ID, INFO_SID, INFO_NAME, INFO_VALUE)") + CRLF +
                         QStringLiteral("values (gen_id(INFO_ID, 1), 'UpgradeFrom', 'Версия до обновления', '%d')"),
                     {version}, 1);
        m_db.CommitTransaction();
    } catch (...) {
        if (m_db.ActiveTransaction())
            m_db.RollbackTransaction();
        throw;
    }
    // BackupFile and BackupVersion go into the error text of a failing step; OnBackup learns
    // whether the file was reused (kept) or just made.
    BackupFile = UpgradeBackup::FileFor(location, version);
    BackupVersion = version;
    if (OnBackup)
        OnBackup(BackupFile, kept);
}

void TUpdateDB::StopPoint(int AVer, int APoint) const
{
    // For the tests of interrupted upgrades: NORVALEX_UPGRADE_STOP="N.P" kills this process in step N, at point
    // -1 before the step begins (between two steps), at point 0 right after UpdateStatus is committed, or at point
    // P >= 1 with the work of part P done but not committed.
    if (m_stopAt == std::pair{AVer, APoint})
        std::raise(SIGKILL);
}

void TUpdateDB::RunStep(int AVer, int AStartVer)
{
    // steps[v - 1] upgrades version v to v + 1, so the table's order must follow the version
    // order.
    static const Step steps[] = {
        &TUpdateDB::Update1to2, &TUpdateDB::Update2to3, &TUpdateDB::Update3to4, &TUpdateDB::Update4to5,
        &TUpdateDB::Update5to6, &TUpdateDB::Update6to7, &TUpdateDB::Update7to8, &TUpdateDB::Update8to9,
        &TUpdateDB::Update9to10, &TUpdateDB::Update10to11, &TUpdateDB::Update11to12, &TUpdateDB::Update12to13,
        &TUpdateDB::Update13to14, &TUpdateDB::Update14to15, &TUpdateDB::Update15to16, &TUpdateDB::Update16to17,
        &TUpdateDB::Update17to18, &TUpdateDB::Update18to19, &TUpdateDB::Update19to20, &TUpdateDB::Update20to21,
        &TUpdateDB::Update21to22, &TUpdateDB::Update22to23, &TUpdateDB::Update23to24, &TUpdateDB::Update24to25,
        &TUpdateDB::Update25to26, &TUpdateDB::Update26to27,
    };
    // Before the step begins: the steps before it committed, UpdateStatus is "0".
    StopPoint(AVer, -1);
    // Version 1 has no UpdateStatus row yet: its step creates it.
    if (AVer != 1)
        m_db.SetInfo(QStringLiteral("UpdateStatus"), QStringLiteral("1"), true);
    StopPoint(AVer, 0);
    // m_ver and m_part are read by CommitPart and StopPoint while the step runs.
    m_ver = AVer;
    m_part = 0;
    // Parts committed by an interrupted run cannot be rolled back any more.
    bool safe = m_resumePart == 0;
    bool failed = false;
    try {
        // The step runs in this transaction unless it calls CommitPart, which commits and opens
        // the next one.
        m_db.StartTransaction();
        // Reports the first version of the run, the final version and the step now running.
        if (NotifyPosition)
            NotifyPosition(AStartVer, TDB::DbVersion, AVer);
        (this->*steps[AVer - 1])(safe);
        // The status back to "0", the new dbver and the removed part counter commit with the
        // step's last part, so an interruption leaves either all of them or none.
        m_db.SetInfo(QStringLiteral("UpdateStatus"), QStringLiteral("0"), false);
        m_db.SetInfo(QStringLiteral("dbver"), QString::number(AVer + 1), false);
        m_db.ExecSQL(QStringLiteral("delete from INFO where INFO_SID = 'UpdatePart'"), {});
        // The upgrade is finished with its last step: its backup may be replaced by the next upgrade's.
        if (AVer >= m_lastVer)
            m_db.ExecSQL(QStringLiteral("delete from INFO where INFO_SID = 'UpgradeFrom'"), {});
        // The point for the last part, after the ones CommitPart numbered: a step with two
        // CommitPart calls stops at 1 and 2 inside them and at 3 here, before the final commit.
        StopPoint(AVer, m_part + 1);
        m_db.CommitTransaction();
        LastStepError.clear();
    } catch (...) {
        failed = true;
        // The step's own error is kept in LastStepError; the exception raised below names only the
        // step.
        LastStepError = ErrorText(std::current_exception());
        // The rollback and the status write are each guarded, so a second failure cannot escape
        // the handler.
        try {
            if (m_db.ActiveTransaction())
                m_db.RollbackTransaction();
        } catch (...) {
        }
        if (AVer != 1) {
            try {
                // Status "0" when no part of the step was committed, so the next run starts the
                // step afresh. Status "2" when some parts were, so the next run resumes: it reads
                // UpdatePart and keeps the earlier backup if its file exists. After a failed
                // version-1 step nothing is written.
                m_db.SetInfo(QStringLiteral("UpdateStatus"), safe ? QStringLiteral("0") : QStringLiteral("2"),
                             true);
            } catch (...) {
            }
        }
    }
    // Cleared after any outcome, so only the first step of a resumed run skips parts.
    m_resumePart = 0;
    // Raised outside the handler: the user sees which step failed, not the step's own error.
    if (!failed)
        return;
    const QString message = Format(QStringLiteral("Ошибка при обновлении базы данных c версии %d на версию %d."),
                                   {AVer, AVer + 1});
    // Without a backup file only the plain message is raised.
    if (BackupFile.isEmpty())
        RaiseErr(message);
    // The backup and what to do with it follow the message (its inner error).
    try {
        RaiseErr(QStringLiteral("Резервная копия базы до обновления: %1. Когда причина устранена, команда "
                                "\"dbadmin upgrade %2\" продолжит обновление с этого шага. %3")
                     .arg(BackupFile, m_db.GetDatabaseName(),
                          UpgradeBackup::RestoreHint(m_db.GetDatabaseName(), BackupVersion)));
    } catch (...) {
        RaiseErr(message);
    }
}

// Numbers the parts of the current step. A part numbered at or below m_resumePart was committed by
// the interrupted run and is only counted. Otherwise UpdatePart is set to the number and committed
// with the part's work, ASafe is cleared because a rollback can no longer undo that, and a new
// transaction opens. E.g. when resuming with UpdatePart 1, the first call only counts and the
// second records 2 and commits.
void TUpdateDB::CommitPart(bool &ASafe)
{
    ++m_part;
    if (m_part <= m_resumePart)
        return;
    m_db.ExecSQL(QStringLiteral("delete from INFO where INFO_SID = 'UpdatePart'"), {});
    m_db.ExecSQL(QStringLiteral("insert into INFO (INFO_ID, INFO_SID, INFO_NAME, INFO_VALUE)") + CRLF +
                     QStringLiteral("values (gen_id(INFO_ID, 1), 'UpdatePart', 'Выполнено частей шага обновления', "
                                    "'%d')"),
                 {m_part}, 1);
    StopPoint(m_ver, m_part);
    m_db.CommitTransaction();
    ASafe = false;
    m_db.StartTransaction();
}

// ---- helpers --------------------------------------------------------------------------------------------------

Variant TUpdateDB::SelectOne(const QString &ASQL, const QList<std::pair<QString, Variant>> &AParams)
{
    // Reuses m_sel and returns the first column, or Unassigned when the query yields no row;
    // callers treat an empty result as not found.
    FbStatement &q = *m_sel;
    q.setSQL(ASQL);
    for (const auto &[name, value] : AParams)
        q.setParam(name, value);
    q.execQuery();
    const Variant v = q.eof() ? Variant::unassigned() : q.field(0);
    q.close();
    return v;
}

void TUpdateDB::ExecDDL(const QString &ASQL)
{
    m_ddl->setSQL(ASQL);
    m_ddl->execQuery();
}

qint64 TUpdateDB::GetObjId(const QString &ATable)
{
    const Variant v = SelectOne(Format(QStringLiteral("select OBJ_ID from OBJ where OBJ_TABLE = '%s'"), {ATable}));
    // A missing object raises instead of returning a key.
    if (v.isEmpty())
        RaiseErrFmt(QStringLiteral("TUpdateDB.GetObjId: Таблица \"%s\" не найдена в метаданных."), {ATable});
    return v.toInt();
}

qint64 TUpdateDB::GetFldId(const QString &ATable, const QString &AField)
{
    const Variant v = SelectOne(QStringLiteral("select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID") +
                                    CRLF + QStringLiteral("where O.OBJ_TABLE = :OBJ_TABLE and F.FLD_FIELD = :FLD_FIELD"),
                                {{QStringLiteral("OBJ_TABLE"), ATable}, {QStringLiteral("FLD_FIELD"), AField}});
    if (v.isEmpty())
        RaiseErrFmt(QStringLiteral("TUpdateDB.GetFldId: Поле \"%s.%s\" не найдено в метаданных."), {ATable, AField});
    return v.toInt();
}

qint64 TUpdateDB::GetCodeId(const QString &ATable, const QString &ASId)
{
    // ATable names the code table and the prefix of its _ID and _SID columns: GetCodeId("ACCF",
    // "NoAccess") reads ACCF_ID where ACCF_SID = 'NoAccess'.
    const Variant v = SelectOne(Format(QStringLiteral("select %s_ID from %s where %s_SID = :SID"),
                                       {ATable, ATable, ATable}),
                                {{QStringLiteral("SID"), ASId}});
    if (v.isEmpty())
        RaiseErrFmt(QStringLiteral("TUpdateDB.GetCodeId: В таблице \"%s\" нет строки \"%s\"."), {ATable, ASId});
    return v.toInt();
}

// Registers a new object and creates its table. It writes the OBJ row and the key's FLD row, then
// creates a table holding only the key column (domain PK), its primary key, and a sequence named
// like the key. Further columns come from AddFld.
qint64 TUpdateDB::AddObj(const QString &ATable, const QString &AName, const QString &AName2, bool ARef, bool ASys,
                         bool AMeta, bool AHasTmpl, const QString &ATmpl)
{
    const qint64 id = m_db.InsRow(
        QStringLiteral("OBJ"),
        {QStringLiteral("OBJ_TABLE"), QStringLiteral("OBJ_NAME"), QStringLiteral("OBJ_NAME2"), QStringLiteral("OBJ_REF"),
         QStringLiteral("OBJ_SYS"), QStringLiteral("OBJ_META"), QStringLiteral("OBJ_HASTMPL"), QStringLiteral("OBJ_TMPL")},
        {ATable, AName, AName2, flag(ARef), flag(ASys), flag(AMeta), flag(AHasTmpl), orNull(ATmpl)}, true);
    const QString key = ATable + QStringLiteral("_ID");
    // AField equals ATable_ID here, so AddFld writes only the catalog row; the column comes from
    // the create table that follows.
    AddFld(ATable, key, QStringLiteral("Код"), id, true, ftPK, false, true, 1, false, false);
    ExecDDL(Format(QStringLiteral("create table %s (%s PK NOT NULL)"), {ATable, key}));
    ExecDDL(Format(QStringLiteral("alter table %s add constraint PK_%s primary key (%s)"), {ATable, key, key}));
    ExecDDL(Format(QStringLiteral("create sequence %s"), {key}));
    return id;
}

// A catalog row only, with no column created; AHidden sets both FLD_NOCRD and FLD_NOTBL.
qint64 TUpdateDB::AddFldRow(const QString &AField, const QString &AName, qint64 AObjId, bool ANotNull, int AFldType,
                            bool ADef0, bool ASys, int ALen, bool AAcc, bool AHidden)
{
    return m_db.InsRow(
        QStringLiteral("FLD"),
        {QStringLiteral("FLD_FIELD"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_NAME"), QStringLiteral("FLD_NOTNULL"),
         QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLD_DEF0"), QStringLiteral("FLD_SYS"), QStringLiteral("FLD_LEN"),
         QStringLiteral("FLD_ACC"), QStringLiteral("FLD_NOCRD"), QStringLiteral("FLD_NOTBL")},
        {AField, AObjId, AName, flag(ANotNull), AFldType, flag(ADef0), flag(ASys), ALen, flag(AAcc), flag(AHidden),
         flag(AHidden)},
        true);
}

qint64 TUpdateDB::AddFld(const QString &ATable, const QString &AField, const QString &AName, qint64 AObjId,
                         bool ANotNull, int AFldType, bool ADef0, bool ASys, int ALen, bool AAcc, bool AHidden)
{
    // The key column of a table comes from AddObj's create table, so only its catalog row is
    // written here.
    const qint64 id = AddFldRow(AField, AName, AObjId, ANotNull, AFldType, ADef0, ASys, ALen, AAcc, AHidden);
    if (AField == ATable + QStringLiteral("_ID"))
        return id;
    QString type;
    // The catalog type picks the column type. The primary-key type and any unknown code raise
    // after the FLD row is written, and the step's transaction undoes that row with the rest.
    switch (AFldType) {
    case ftStr: type = Format(QStringLiteral(" varchar(%d) character set UTF8"), {ALen}); break;
    case ftFK: type = QStringLiteral(" FK"); break;
    case ftInteg: type = QStringLiteral(" INTEG"); break;
    case ftBool: type = QStringLiteral(" BOOL"); break;
    default:
        RaiseErrFmt(QStringLiteral("TUpdateDB.AddFld: Недопустимый тип поля с кодом \"%d\"."), {AFldType});
    }
    // E.g. ftStr with ALen 50 on OBJ gives "alter table OBJ add OBJ_COPYGRP varchar(50) character
    // set UTF8 collate UNICODE_CI"; a Boolean with ADef0 and ANotNull ends in "BOOL default 0 not
    // null".
    QString sql = Format(QStringLiteral("alter table %s add "), {ATable}) + AField + type;
    if (ADef0)
        sql += QStringLiteral(" default 0");
    if (ANotNull)
        sql += QStringLiteral(" not null");
    if (AFldType == ftStr)
        sql += QStringLiteral(" collate UNICODE_CI");
    ExecDDL(sql);
    return id;
}

// A system link (DEP_SYS 1) from the parent object to the child's foreign-key field, with
// DEP_DELTR 0; an empty name is stored as Null.
qint64 TUpdateDB::AddDep(qint64 AParentObjId, qint64 AFldId, int ARule, const QString &AName)
{
    return m_db.InsRow(QStringLiteral("DEP"),
                       {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"), QStringLiteral("FKRULE_ID"),
                        QStringLiteral("DEP_NAME"), QStringLiteral("DEP_SYS"), QStringLiteral("DEP_DELTR")},
                       {AParentObjId, AFldId, ARule, orNull(AName), 1, 0}, true);
}

void TUpdateDB::AddFK(const QString &AChild, const QString &AField, const QString &AParent,
                      const QString &ADeleteRule, const QString &AUpdateRule)
{
    // The indexed arguments reuse one value: %0:s is the child in both the table and the
    // constraint name, and %2:s is the parent table and the prefix of its key. So AddFK("TMDC",
    // "OBJ_ID", "OBJ", "CASCADE") references OBJ(OBJ_ID).
    ExecDDL(Format(QStringLiteral("alter table %0:s add constraint FK_%0:s_%1:s") + CRLF +
                       QStringLiteral("foreign key (%1:s) references %2:s(%2:s_ID)") + CRLF +
                       QStringLiteral("on delete %3:s on update %4:s"),
                   {AChild, AField, AParent, ADeleteRule, AUpdateRule}));
}

void TUpdateDB::AddObjValue(qint64 AObjId, qint64 AFldId)
{
    m_db.InsRow(QStringLiteral("OBJVALUE"),
                {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"), QStringLiteral("OBJVALUE_HASPATH")},
                {AObjId, AFldId, 0});
}

// A code table: an object with a 50-character name and a mandatory SID. The name is registered as
// the object's value, the template text "%s" is stored, and the object is hidden from the menu.
void TUpdateDB::AddCodeTable(const QString &ATable, const QString &AName, const QString &AName2)
{
    const qint64 obj = AddObj(ATable, AName, AName2, true, true, true, true, QStringLiteral("%s"));
    const qint64 name = AddFld(ATable, ATable + QStringLiteral("_NAME"), QStringLiteral("Название"), obj, false,
                               ftStr, false, true, 50, false, false);
    AddFld(ATable, ATable + QStringLiteral("_SID"), QStringLiteral("Идентификатор"), obj, true, ftStr, false, true, 50,
           false, false);
    AddObjValue(obj, name);
    m_db.UpdRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_NOMENU")}, {1}, {QStringLiteral("OBJ_ID")}, {obj}, 1);
}

// Inserts a column directly under the root of a view's nested set, at ALft, as a chain of n nodes
// nested one inside the next. Rows from ALft on move right by 2n, columns at position APos or
// later move one position on, and the root widens by 2n. ARows1 and ARows2 are passed to ExecSQL
// as the expected counts of the two shifts. With a two-field path at ALft 20, the link gets 20-23
// and the leaf 21-22.
void TUpdateDB::InsTblIt(const QList<qint64> &APath, qint64 ATblId, int ALft, int APos, int AWidth,
                         const QString &ACapt, qint64 ARows1, qint64 ARows2)
{
    const int n = int(APath.size());
    m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_LFT = TBLIT_LFT + %d, TBLIT_RGT = TBLIT_RGT + %d "
                                "where TBL_ID = %d and TBLIT_LFT >= %d"),
                 {2 * n, 2 * n, ATblId, ALft}, ARows1);
    m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_POS = TBLIT_POS + 1 where TBL_ID = %d and TBLIT_POS >= %d"),
                 {ATblId, APos}, ARows2);
    m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_RGT = TBLIT_RGT + %d where TBL_ID = %d and TBLIT_LFT = 1"),
                 {2 * n, ATblId}, 1);
    for (int k = 0; k < n - 1; ++k)
        InsTblItFlat(APath[k], ATblId, ALft + k, ALft + 2 * n - 1 - k, 70, Variant::null(), QString());
    InsTblItFlat(APath.last(), ATblId, ALft + n - 1, ALft + n, AWidth, APos, ACapt);
}

// One TBLIT row with explicit bounds and TBLIT_DESC 0; keeping the nested set consistent is up to
// the caller.
void TUpdateDB::InsTblItFlat(const Variant &AFldId, qint64 ATblId, int ALft, int ARgt, const Variant &AWidth,
                             const Variant &APos, const QString &ACapt)
{
    m_db.InsRow(QStringLiteral("TBLIT"),
                {QStringLiteral("TBL_ID"), QStringLiteral("FLD_ID"), QStringLiteral("TBLIT_LFT"), QStringLiteral("TBLIT_RGT"),
                 QStringLiteral("TBLIT_WIDTH"), QStringLiteral("TBLIT_POS"), QStringLiteral("TBLIT_DESC"),
                 QStringLiteral("TBLIT_NAME")},
                {ATblId, AFldId, ALft, ARgt, AWidth, APos, 0, orNull(ACapt)});
}

// Inserts one card control as a leaf at ALft under the card's root. Controls from ALft on are
// taken to be the ones below it on the card: they move right by 2 in the tree and down one
// 22-pixel row. The root widens by 2 and the card's control area grows by a row. E.g. at ALft 10,
// a control at 10-11 becomes 12-13, 22 pixels lower. ARows is the expected count for both shifts.
void TUpdateDB::InsCtrl(const Variant &AFldId, int ACtrlType, qint64 ACrdId, int ALft, const Variant &ACLeft,
                        const Variant &ACTop, const Variant &ACHeight, const Variant &ACWidth, const Variant &ALLeft,
                        const Variant &ALTop, const Variant &ALHeight, const Variant &ALWidth, const QString &ACapt,
                        bool AROAdd, bool AROEdt, const QString &ASId, bool AMand, qint64 ARows)
{
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_LFT = CTRL_LFT + 2, CTRL_RGT = CTRL_RGT + 2 "
                                "where CRD_ID = %d and CTRL_LFT >= %d"),
                 {ACrdId, ALft}, ARows);
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_RGT = CTRL_RGT + 2 where CRD_ID = %d and CTRL_LFT = 1"),
                 {ACrdId}, 1);
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_CTOP = CTRL_CTOP + %d, CTRL_LTOP = CTRL_LTOP + %d "
                                "where CRD_ID = %d and CTRL_LFT >= %d"),
                 {RowHeight, RowHeight, ACrdId, ALft}, ARows);
    m_db.ExecSQL(QStringLiteral("update CRD set CRD_CTRLHEIGHT = CRD_CTRLHEIGHT + %d where CRD_ID = %d"),
                 {RowHeight, ACrdId}, 1);
    m_db.InsRow(QStringLiteral("CTRL"),
                {QStringLiteral("CRD_ID"), QStringLiteral("FLD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"),
                 QStringLiteral("CTRL_RGT"), QStringLiteral("CTRL_CLEFT"), QStringLiteral("CTRL_CTOP"),
                 QStringLiteral("CTRL_CHEIGHT"), QStringLiteral("CTRL_CWIDTH"), QStringLiteral("CTRL_LLEFT"),
                 QStringLiteral("CTRL_LTOP"), QStringLiteral("CTRL_LHEIGHT"), QStringLiteral("CTRL_LWIDTH"),
                 QStringLiteral("CTRL_NAME"), QStringLiteral("CTRL_ROADD"), QStringLiteral("CTRL_ROEDT"),
                 QStringLiteral("CTRL_SID"), QStringLiteral("CTRL_MAND")},
                {ACrdId, AFldId, ACtrlType, ALft, ALft + 1, ACLeft, ACTop, ACHeight, ACWidth, ALLeft, ALTop, ALHeight,
                 ALWidth, orNull(ACapt), flag(AROAdd), flag(AROEdt), orNull(ASId), flag(AMand)});
}

// Places a field's control in the editor column at ATop. A check box is 17 high and gets no
// separate label (its label columns are Null). Other types are 21 high with a label on the left, 4
// pixels below the editor's top. AReadOnly applies to both adding and editing.
void TUpdateDB::InsFldCtrl(qint64 AFldId, int ACtrlType, qint64 ACrdId, int ALft, int ATop, qint64 ARows,
                           bool AReadOnly)
{
    if (ACtrlType == ctCheckBox)
        InsCtrl(AFldId, ACtrlType, ACrdId, ALft, CtrlLeft, ATop, CheckHeight, CtrlWidth, Variant::null(),
                Variant::null(), Variant::null(), Variant::null(), QString(), AReadOnly, AReadOnly, QString(), false,
                ARows);
    else
        InsCtrl(AFldId, ACtrlType, ACrdId, ALft, CtrlLeft, ATop, EditHeight, CtrlWidth, LabelLeft, ATop + LabelShift,
                LabelHeight, LabelWidth, QString(), AReadOnly, AReadOnly, QString(), false, ARows);
}

// Undoes a one-node InsTblIt: the field's single row in that view is deleted, later rows move left
// by 2 and the root narrows by 2. ALft must be the left bound of the deleted row.
void TUpdateDB::DelTblIt(qint64 ATblId, qint64 AFldId, int ALft, qint64 ARows)
{
    m_db.ExecSQL(QStringLiteral("delete from TBLIT where TBL_ID = %d and FLD_ID = %d"), {ATblId, AFldId}, 1);
    m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_LFT = TBLIT_LFT - 2, TBLIT_RGT = TBLIT_RGT - 2 "
                                "where TBL_ID = %d and TBLIT_LFT > %d"),
                 {ATblId, ALft}, ARows);
    m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_RGT = TBLIT_RGT - 2 where TBL_ID = %d and TBLIT_LFT = 1"),
                 {ATblId}, 1);
}

// Undoes InsCtrl: the field's control goes, later controls move left by 2 and up one row, and the
// root and the card's control area shrink by one.
void TUpdateDB::DelCtrl(qint64 ACrdId, qint64 AFldId, int ALft, qint64 ARows)
{
    m_db.ExecSQL(QStringLiteral("delete from CTRL where CRD_ID = %d and FLD_ID = %d"), {ACrdId, AFldId}, 1);
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_LFT = CTRL_LFT - 2, CTRL_RGT = CTRL_RGT - 2, "
                                "CTRL_CTOP = CTRL_CTOP - %d, CTRL_LTOP = CTRL_LTOP - %d "
                                "where CRD_ID = %d and CTRL_LFT > %d"),
                 {RowHeight, RowHeight, ACrdId, ALft}, ARows);
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_RGT = CTRL_RGT - 2 where CRD_ID = %d and CTRL_LFT = 1"),
                 {ACrdId}, 1);
    m_db.ExecSQL(QStringLiteral("update CRD set CRD_CTRLHEIGHT = CRD_CTRLHEIGHT - %d where CRD_ID = %d"),
                 {RowHeight, ACrdId}, 1);
}

// The FLD row is found by column name alone and must be the only one with that name (expected
// count 1); then the column itself is dropped.
void TUpdateDB::DropFld(const QString &ATable, const QString &AField)
{
    m_db.DelRows(QStringLiteral("FLD"), {QStringLiteral("FLD_FIELD")}, {AField}, 1);
    ExecDDL(Format(QStringLiteral("alter table %s drop %s"), {ATable, AField}));
}

void TUpdateDB::AddCtrlType(const QString &ASId, const QString &AName)
{
    m_db.InsRow(QStringLiteral("CTRLTYPE"), {QStringLiteral("CTRLTYPE_SID"), QStringLiteral("CTRLTYPE_NAME")},
                {ASId, AName});
}

void TUpdateDB::AddFrmlFunc(const QString &ASId, const QString &AName)
{
    m_db.InsRow(QStringLiteral("FRMLFUNC"), {QStringLiteral("FRMLFUNC_SID"), QStringLiteral("FRMLFUNC_NAME")},
                {ASId, AName});
}

void TUpdateDB::AddTriType(const QString &ASId, const QString &AName)
{
    m_db.InsRow(QStringLiteral("TRITYPE"), {QStringLiteral("TRITYPE_SID"), QStringLiteral("TRITYPE_NAME")},
                {ASId, AName});
}

// ---- the steps ------------------------------------------------------------------------------------------------
// Card and view positions below are those of the shipped catalog after the steps before; each insertion also
// states how many existing rows it expects to move, which checks that assumption.

void TUpdateDB::Update1to2(bool &)
{
    // Creates the UpdateStatus row that RunStep writes for later versions. It commits with this
    // step, whose end sets it to "0".
    m_db.ExecSQL(QStringLiteral("insert into info (INFO_ID, INFO_SID, INFO_NAME, INFO_VALUE)") + CRLF +
                     QStringLiteral("values (gen_id(INFO_ID, 1), 'UpdateStatus', 'Статус обновления', '1')"),
                 {}, 1);
    // USR_PAS becomes the digest of the empty password, with no key columns given to restrict the
    // rows.
    m_db.UpdRows(QStringLiteral("USR"), {QStringLiteral("USR_PAS")}, {emptyPasswordDigest()}, {}, {});
}

namespace {

// The catalog row of a right added to UOA by the steps to versions 3 and 4.
QStringList uoaRightFields()
{
    return {QStringLiteral("FLD_FIELD"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_NAME"), QStringLiteral("FLD_NOTNULL"),
            QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLD_VIRT"), QStringLiteral("FLD_SYS"), QStringLiteral("FLD_HASFRML"),
            QStringLiteral("FLD_DEF0"), QStringLiteral("FLD_SID"), QStringLiteral("FLD_ACC"), QStringLiteral("FLD_NOTBL"),
            QStringLiteral("FLD_NOCRD"), QStringLiteral("FLD_BOOL3"), QStringLiteral("FLD_TRIDST"),
            QStringLiteral("FLD_TRISRC"), QStringLiteral("FLD_LEN")};
}

} // namespace

void TUpdateDB::Update2to3(bool &ASafe)
{
    // The new column is made in a part of its own; the rows are filled and its catalog row written
    // in the part after CommitPart.
    if (Todo())
        ExecDDL(QStringLiteral("ALTER TABLE UOA ADD UOA_IMPORT BOOL NOT NULL"));
    CommitPart(ASafe);
    m_db.ExecSQL(QStringLiteral("UPDATE UOA SET UOA_IMPORT = 0"), {});
    // FLD_DEF0 is 1 in the catalog here, but the column gets its default 0 only in the step to
    // version 6.
    m_db.InsRow(QStringLiteral("FLD"), uoaRightFields(),
                {QStringLiteral("UOA_IMPORT"), GetObjId(QStringLiteral("UOA")), QStringLiteral("Импорт"), 1, ftBool, 0, 1, 0,
                 1, Variant::null(), 0, 0, 0, 0, 0, 0, 1});
}

void TUpdateDB::Update3to4(bool &ASafe)
{
    if (Todo())
        ExecDDL(QStringLiteral("ALTER TABLE UOA ADD UOA_EXPORT BOOL NOT NULL"));
    CommitPart(ASafe);
    m_db.ExecSQL(QStringLiteral("UPDATE UOA SET UOA_EXPORT = 0"), {});
    m_db.InsRow(QStringLiteral("FLD"), uoaRightFields(),
                {QStringLiteral("UOA_EXPORT"), GetObjId(QStringLiteral("UOA")), QStringLiteral("Экспорт"), 1, ftBool, 0, 1, 0,
                 1, Variant::null(), 0, 0, 0, 0, 0, 0, 1});
}

void TUpdateDB::Update4to5(bool &ASafe)
{
    if (Todo())
        ExecDDL(QStringLiteral("alter table FLD add FLD_NOTICE BOOL default 0 not null"));
    CommitPart(ASafe);
    m_db.ExecSQL(QStringLiteral("UPDATE FLD SET FLD_NOTICE = 0"), {});
    // A catalog row only: the column was made in the first part.
    const qint64 fld = AddFldRow(QStringLiteral("FLD_NOTICE"), QStringLiteral("Напоминание"), ObjFld, true, ftBool,
                                 true, true, 1, false, false);
    // The non-developer and the developer field card, each with one row more at its end.
    const int lft[2] = {34, 42}, top[2] = {360, 448};
    // dev 0 is the ordinary field card and dev 1 the developer's; each card is found by object and
    // CRD_DEV rather than by a fixed key.
    for (int dev = 0; dev <= 1; ++dev) {
        const Variant crd = SelectOne(Format(QStringLiteral("select crd_id from crd where obj_id = %d and crd_dev = %d"),
                                             {ObjFld, dev}));
        if (crd.isEmpty())
            RaiseErr(QStringLiteral("TUpdateDB.Update4to5: Карточка для объекта \"Поле\" не найдена."));
        // Read-only when a row is added, editable afterwards, and mandatory; no control is
        // expected to move because it goes last.
        InsCtrl(fld, ctCheckBox, crd.toInt(), lft[dev], CtrlLeft, top[dev], CheckHeight, CtrlWidth, Variant::null(),
                Variant::null(), Variant::null(), Variant::null(), QString(), true, false, QString(), true, 0);
    }
    // Each view gets the column last in its tree (left bounds 20 and 34) at positions 9 and 16,
    // moving nothing.
    InsTblIt({fld}, TblFld, 20, 9, 85, QString(), 0, 0);
    InsTblIt({fld}, TblFldDev, 34, 16, 85, QString(), 0, 0);
}

void TUpdateDB::Update5to6(bool &)
{
    // The document-template object TMDC has a name, a file and an owning object; it is a code-like
    // object hidden from the menu. Views may then point at a template, and users and rights rows
    // gain the template right.
    const qint64 tmdc = AddObj(QStringLiteral("TMDC"), QStringLiteral("Шаблон документа"), QStringLiteral("Шаблоны документов"),
                               true, true, true, true, QStringLiteral("%s"));
    const qint64 name = AddFld(QStringLiteral("TMDC"), QStringLiteral("TMDC_NAME"), QStringLiteral("Название"), tmdc,
                               false, ftStr, false, true, 50, false, false);
    AddFld(QStringLiteral("TMDC"), QStringLiteral("TMDC_FILE"), QStringLiteral("Файл"), tmdc, false, ftStr, false, true,
           260, false, false);
    const qint64 objFld = AddFld(QStringLiteral("TMDC"), QStringLiteral("OBJ_ID"), QStringLiteral("Объект"), tmdc, true,
                                 ftFK, false, true, 1, false, true);
    // Deleting an object deletes its templates, and deleting a template deletes the views that
    // point at it (both CASCADE), each mirrored by a catalog link.
    AddFK(QStringLiteral("TMDC"), QStringLiteral("OBJ_ID"), QStringLiteral("OBJ"), QStringLiteral("CASCADE"));
    AddDep(ObjObj, objFld, fkCascade, QStringLiteral("Шаблоны документов"));
    AddObjValue(tmdc, name);
    m_db.UpdRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_NOMENU")}, {1}, {QStringLiteral("OBJ_ID")}, {tmdc}, 1);

    const qint64 tblFld = AddFld(QStringLiteral("TBL"), QStringLiteral("TMDC_ID"), QStringLiteral("Шаблон документа"),
                                 GetObjId(QStringLiteral("TBL")), false, ftFK, false, true, 1, false, false);
    AddFK(QStringLiteral("TBL"), QStringLiteral("TMDC_ID"), QStringLiteral("TMDC"), QStringLiteral("CASCADE"));
    AddDep(tmdc, tblFld, fkCascade, QString());

    // Both rights flags are not null with default 0, so existing users and rights rows read false.
    AddFld(QStringLiteral("USR"), QStringLiteral("USR_TMDC"), QStringLiteral("Шаблоны документов"), ObjUsr, true, ftBool,
           true, true, 1, false, false);
    AddFld(QStringLiteral("UOA"), QStringLiteral("UOA_TMDC"), QStringLiteral("Шаблоны документов"), ObjUoa, true, ftBool,
           true, true, 1, false, false);
    // The import and export rights added for versions 3 and 4 now default to 0 for rows inserted
    // without them.
    ExecDDL(QStringLiteral("alter table UOA alter UOA_IMPORT set default 0"));
    ExecDDL(QStringLiteral("alter table UOA alter UOA_EXPORT set default 0"));
}

void TUpdateDB::Update6to7(bool &)
{
    m_db.ExecSQL(QStringLiteral("update OBJ O set OBJ_HASTMPL = 1 where O.OBJ_TREE = 1 and OBJ_HASTMPL = 0"), {});

    // The OBJ-to-TMDC link made in the previous step. It is marked DEP_DELTR 1, and the trigger
    // below deletes an object's templates before the object itself.
    const Variant dep = SelectOne(
        QStringLiteral("select D.DEP_ID from DEP D") + CRLF + QStringLiteral("join FLD F on F.FLD_ID = D.FLD_ID") + CRLF +
        QStringLiteral("join OBJ O on O.OBJ_ID = F.OBJ_ID") + CRLF +
        QStringLiteral("where O.OBJ_TABLE = 'TMDC' and F.FLD_FIELD = 'OBJ_ID' and D.OBJ_ID = %1").arg(ObjObj));
    if (dep.isEmpty())
        RaiseErr(QStringLiteral("Не удалось найти связь для создания триггера удаления для шаблонов документов."));
    m_db.UpdRows(QStringLiteral("DEP"), {QStringLiteral("DEP_DELTR")}, {1}, {QStringLiteral("DEP_ID")}, {dep}, 1);
    ExecDDL(QStringList{QStringLiteral("create trigger FK_OBJ_TMDC for OBJ"),
                        QStringLiteral("active before delete position 0"), QStringLiteral("as"), QStringLiteral("begin"),
                        QStringLiteral("  delete"), QStringLiteral("  from TMDC"),
                        QStringLiteral("  where OBJ_ID = OLD.OBJ_ID;"), QStringLiteral("end")}
                .join(CRLF));

    // A summary trigger without a link (a replacing one) has no DEP_ID.
    const qint64 triDep = GetFldId(QStringLiteral("TRI"), QStringLiteral("DEP_ID"));
    // The catalog row and the column change together, so FLD_NOTNULL matches the column.
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NOTNULL")}, {0}, {QStringLiteral("FLD_ID")}, {triDep}, 1);
    ExecDDL(QStringLiteral("alter table TRI alter DEP_ID drop not null"));

    const qint64 pos = AddFld(QStringLiteral("TRI"), QStringLiteral("TRI_POS"), QStringLiteral("Порядок"), ObjTri, true,
                              ftInteg, true, true, 1, false, false);
    // Above the recalculation box, which moves down one row.
    for (qint64 crd : {CrdTriDst, CrdTri})
        InsFldCtrl(pos, ctInteg, crd, 10, 96, 1);
    // Both trigger cards stop requiring the link that may now be Null; exactly two controls are
    // expected.
    m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_MAND = 0 where CRD_ID in (%d, %d) and FLD_ID = %d"),
                 {CrdTriDst, CrdTri, triDep}, 2);

    m_db.UpdRows(QStringLiteral("CTRLTYPE"), {QStringLiteral("CTRLTYPE_NAME")}, {QStringLiteral("Однострочное")},
                 {QStringLiteral("CTRLTYPE_ID")}, {ctStrEdit}, 1);
    AddCtrlType(QStringLiteral("StrMemo"), QStringLiteral("Многострочное"));
    AddCtrlType(QStringLiteral("StrSkype"), QStringLiteral("Skype"));
    AddCtrlType(QStringLiteral("StrFile"), QStringLiteral("Ссылка на файл"));
    AddCtrlType(QStringLiteral("StrSite"), QStringLiteral("Сайт"));
    AddCtrlType(QStringLiteral("StrEmail"), QStringLiteral("Email"));
    AddCtrlType(QStringLiteral("StrPhone"), QStringLiteral("Телефон"));
    AddCtrlType(QStringLiteral("ObjComboBox"), QStringLiteral("Выпадающий список"));
    // Control type 9 gets a new SID and name in place, keeping its key.
    m_db.UpdRows(QStringLiteral("CTRLTYPE"), {QStringLiteral("CTRLTYPE_SID"), QStringLiteral("CTRLTYPE_NAME")},
                 {QStringLiteral("ObjEditBtn"), QStringLiteral("Поле с кнопкой")}, {QStringLiteral("CTRLTYPE_ID")},
                 {ctObjEditBtn}, 1);

    AddFld(QStringLiteral("UOA"), QStringLiteral("UOA_DOUBLE"), QStringLiteral("Дублировать"), ObjUoa, true, ftBool, true,
           true, 1, false, false);
}

void TUpdateDB::Update7to8(bool &)
{
    // Three formula fields are renamed by fixed key; each update must hit one row.
    const std::pair<qint64, QString> names[] = {{FldFrmlType, QStringLiteral("Тип константы")},
                                                {FldFrmlFunc, QStringLiteral("Функция")},
                                                {FldFrmlValue, QStringLiteral("Константа")}};
    for (const auto &[fld, name] : names)
        m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NAME")}, {name}, {QStringLiteral("FLD_ID")}, {fld}, 1);
}

void TUpdateDB::Update8to9(bool &)
{
    const std::pair<const char *, const char *> funcs[] = {
        {"If", "Если"}, {"And", "И"}, {"Or", "Или"}, {"Equal", "Равно"}, {"Greater", "Больше"},
        {"GreaterEqual", "Больше или равно"}, {"Less", "Меньше"}, {"LessEqual", "Меньше или равно"},
        {"Empty", "Пустое"}, {"Containing", "Содержит"}, {"Not", "Не"}, {"SimpleRoundTo", "Округлить"},
        {"Percent", "Процент"}, {"NumberPercent", "Число процента"}, {"DayOf", "День"}, {"WeekOf", "Неделя"},
        {"MonthOf", "Месяц"}, {"YearOf", "Год"}, {"Inc", "Счетчик"}};
    for (const auto &[sid, name] : funcs)
        AddFrmlFunc(QString::fromUtf8(sid), QString::fromUtf8(name));
    // The field-type card's formula flag goes in as a check box at left bound 10, top 96, with no
    // control after it expected to move.
    InsFldCtrl(FldFldTypeFrml, ctCheckBox, CrdFldType, 10, 96, 0);

    const qint64 fld = AddFld(QStringLiteral("FLD"), QStringLiteral("FLD_UPDFRML"), QStringLiteral("Обновлять значение"),
                              ObjFld, true, ftBool, true, true, 1, false, false);
    // Each new FLD flag takes the next slot after the previous one. FLD_NOTICE sat at 34/360 on
    // the card and 20, position 9, in the view; so this flag takes 36/382 (22 pixels lower) and
    // 22, position 10, and 44/470 on the developer's card.
    InsFldCtrl(fld, ctCheckBox, CrdFld, 36, 382, 0);
    InsFldCtrl(fld, ctCheckBox, CrdFldDev, 44, 470, 0);
    InsTblIt({fld}, TblFld, 22, 10, 121, QString(), 0, 0);
    InsTblIt({fld}, TblFldDev, 36, 17, 121, QString(), 0, 0);
}

void TUpdateDB::Update9to10(bool &)
{
    const qint64 fld = AddFld(QStringLiteral("FLD"), QStringLiteral("FLD_COPYCHLD"),
                              QStringLiteral("Копировать дочерние записи"), ObjFld, true, ftBool, true, true, 1, false,
                              false);
    // The next slot again: 38/404 on the card, 46/492 on the developer's, and 24 at position 11 in
    // the view.
    InsFldCtrl(fld, ctCheckBox, CrdFld, 38, 404, 0);
    InsFldCtrl(fld, ctCheckBox, CrdFldDev, 46, 492, 0);
    InsTblIt({fld}, TblFld, 24, 11, 166, QString(), 0, 0);
    InsTblIt({fld}, TblFldDev, 38, 18, 166, QString(), 0, 0);

    // A 50-character string on OBJ; its editor gets a label on the left, unlike the check boxes.
    const qint64 grp = AddFld(QStringLiteral("OBJ"), QStringLiteral("OBJ_COPYGRP"), QStringLiteral("Группа копирования"),
                              ObjObj, false, ftStr, false, true, 50, false, false);
    InsFldCtrl(grp, ctStrEdit, CrdObj, 18, 184, 0);
    InsFldCtrl(grp, ctStrEdit, CrdObjDev, 24, 250, 0);
    InsTblIt({grp}, TblObj, 18, 8, 123, QString(), 0, 0);
    InsTblIt({grp}, TblObjDev, 24, 11, 123, QString(), 0, 0);
}

void TUpdateDB::Update10to11(bool &ASafe)
{
    if (Todo()) {
        // One card for every role of a summary trigger instead of one per role.
        m_db.ExecSQL(QStringLiteral("delete from CTRL where CRD_ID = %d"), {CrdTriDst}, 7);
        m_db.ExecSQL(QStringLiteral("delete from CRD where CRD_ID = %d"), {CrdTriDst}, 1);

        const qint64 s2 = AddFld(QStringLiteral("TRI"), QStringLiteral("S2FLD_ID"), QStringLiteral("Источник 2"), ObjTri,
                                 false, ftFK, false, true, 1, false, false);
        AddFK(QStringLiteral("TRI"), QStringLiteral("S2FLD_ID"), QStringLiteral("FLD"), QStringLiteral("NO ACTION"));
        const qint64 dep = AddDep(ObjFld, s2, fkNoAction, QStringLiteral("Триггеры источника 2"));

        m_db.UpdRows(QStringLiteral("CRD"), {QStringLiteral("CRD_SID"), QStringLiteral("CRD_NAME")},
                     {QStringLiteral("All"), QString()}, {QStringLiteral("CRD_ID")}, {CrdTri}, 1);
        // Below the first source; the order and the recalculation box move down.
        InsFldCtrl(s2, ctObjEditBtn, CrdTri, 10, 96, 2);
        // The four link editors are laid out again on rows 1 to 4 at top = 8 + 22 × row, e.g.
        // DFLD_ID at 52 with its label at 56.
        const std::pair<QString, int> rows[] = {{QStringLiteral("DEP_ID"), 1}, {QStringLiteral("DFLD_ID"), 2},
                                                {QStringLiteral("SFLD_ID"), 3}, {QStringLiteral("S2FLD_ID"), 4}};
        for (const auto &[field, row] : rows) {
            const int top = 8 + RowHeight * row;
            m_db.ExecSQL(QStringLiteral("update CTRL set CTRL_CLEFT = %d, CTRL_CTOP = %d, CTRL_CWIDTH = %d, "
                                        "CTRL_LLEFT = %d, CTRL_LTOP = %d, CTRL_LWIDTH = %d "
                                        "where CRD_ID = %d and FLD_ID = %d"),
                         {CtrlLeft, top, CtrlWidth, LabelLeft, top + LabelShift, LabelWidth, CrdTri,
                          GetFldId(QStringLiteral("TRI"), field)},
                         1);
        }

        // The link's own view of triggers: a root at 1-16 with seven nodes. DEP_ID at 4-7 is a
        // link holding DEP.OBJ_ID at 5-6, and the six leaves take positions 0 to 5.
        const qint64 tbl = m_db.InsRow(QStringLiteral("TBL"),
                                       {QStringLiteral("DEP_ID"), QStringLiteral("TBL_DEF"), QStringLiteral("TBL_DEV"),
                                        QStringLiteral("TBL_SYS")},
                                       {dep, 1, 0, 1}, true);
        InsTblItFlat(Variant::null(), tbl, 1, 16, Variant::null(), Variant::null(), QString());
        InsTblItFlat(GetFldId(QStringLiteral("TRI"), QStringLiteral("TRITYPE_ID")), tbl, 2, 3, 150, 0,
                     QStringLiteral("Тип триггера"));
        InsTblItFlat(GetFldId(QStringLiteral("TRI"), QStringLiteral("DEP_ID")), tbl, 4, 7, 70, Variant::null(), QString());
        InsTblItFlat(GetFldId(QStringLiteral("DEP"), QStringLiteral("OBJ_ID")), tbl, 5, 6, 150, 1,
                     QStringLiteral("Родительский объект"));
        InsTblItFlat(GetFldId(QStringLiteral("TRI"), QStringLiteral("DFLD_ID")), tbl, 8, 9, 150, 2, QStringLiteral("Приемник"));
        InsTblItFlat(GetFldId(QStringLiteral("TRI"), QStringLiteral("SFLD_ID")), tbl, 10, 11, 150, 3, QStringLiteral("Источник"));
        InsTblItFlat(s2, tbl, 12, 13, 150, 4, QStringLiteral("Источник 2"));
        InsTblItFlat(GetFldId(QStringLiteral("TRI"), QStringLiteral("TRI_POS")), tbl, 14, 15, 70, 5, QStringLiteral("Порядок"));

        const qint64 src2 = AddFld(QStringLiteral("FLD"), QStringLiteral("FLD_TRISRC2"), QStringLiteral("Источник 2"), ObjFld,
                                   true, ftInteg, true, true, 1, false, false);
        // A read-only count in the next slot on both cards (40/426 and 48/514) and in both views
        // (26 and 40).
        InsFldCtrl(src2, ctInteg, CrdFld, 40, 426, 0, true);
        InsFldCtrl(src2, ctInteg, CrdFldDev, 48, 514, 0, true);
        InsTblIt({src2}, TblFld, 26, 12, 70, QString(), 0, 0);
        InsTblIt({src2}, TblFldDev, 40, 19, 70, QString(), 0, 0);

        AddTriType(QStringLiteral("Add"), QStringLiteral("Сложить"));
        AddTriType(QStringLiteral("Ded"), QStringLiteral("Вычесть"));
        AddTriType(QStringLiteral("Mul"), QStringLiteral("Умножить"));
        AddTriType(QStringLiteral("Div"), QStringLiteral("Разделить"));
        AddFld(QStringLiteral("TRI"), QStringLiteral("TRI_VER"), QStringLiteral("Версия"), ObjTri, true, ftInteg, true, true,
               1, false, false);
        AddFld(QStringLiteral("FLD"), QStringLiteral("FLD_TRIDST1"), QStringLiteral("Приемник 1"), ObjFld, true, ftBool, true,
               true, 1, false, false);
    }
    CommitPart(ASafe);

    // The count of second-source uses, kept like the other two counts by a system summary trigger.
    const qint64 src2 = GetFldId(QStringLiteral("FLD"), QStringLiteral("FLD_TRISRC2"));
    const qint64 dep = SelectOne(QStringLiteral("select DEP_ID from DEP where FLD_ID = :FLD_ID"),
                                 {{QStringLiteral("FLD_ID"), GetFldId(QStringLiteral("TRI"), QStringLiteral("S2FLD_ID"))}})
                           .toInt();
    // A system summary trigger of type AddCnt on the second-source link, with FLD_TRISRC2 as its
    // destination.
    m_db.InsRow(QStringLiteral("TRI"),
                {QStringLiteral("TRITYPE_ID"), QStringLiteral("DEP_ID"), QStringLiteral("DFLD_ID"), QStringLiteral("TRI_SYS"),
                 QStringLiteral("TRI_POS"), QStringLiteral("TRI_VER")},
                {GetCodeId(QStringLiteral("TRITYPE"), QStringLiteral("AddCnt")), dep, src2, 1, 0, 0});
    // Its two database triggers are named after the link's key and add or subtract 1 on the source
    // field, counting from 0 when the field is Null.
    ExecDDL(Format(QStringLiteral("create trigger CNT_FLD_TRISRC2_%dAI for TRI\r\nactive after insert position 0\r\n"
                                  "as\r\nbegin\r\n    update FLD T\r\n"
                                  "    set T.FLD_TRISRC2 = coalesce(T.FLD_TRISRC2, 0) + 1\r\n"
                                  "    where T.FLD_ID = NEW.S2FLD_ID;\r\nend"),
                   {dep}));
    ExecDDL(Format(QStringLiteral("create trigger CNT_FLD_TRISRC2_%dAD for TRI\r\nactive after delete position 0\r\n"
                                  "as\r\nbegin\r\n    update FLD T\r\n"
                                  "    set T.FLD_TRISRC2 = coalesce(T.FLD_TRISRC2, 0) - 1\r\n"
                                  "    where T.FLD_ID = OLD.S2FLD_ID;\r\nend"),
                   {dep}));

    // Controls of fields that are summary destinations (FLD_TRIDST > 0) become read-only for both
    // adding and editing.
    m_db.ExecSQL(QStringLiteral("update ctrl c set c.ctrl_roadd = 1, c.ctrl_roedt = 1\r\n"
                                "where c.fld_id is not null and exists(\r\n"
                                "select * from fld f where f.fld_id = c.fld_id and f.fld_tridst > 0)"),
                 {});
    m_db.UpdRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_TMPL")}, {QStringLiteral("%s < %s (%s)")},
                 {QStringLiteral("OBJ_ID")}, {ObjDep}, 1);
}

void TUpdateDB::Update11to12(bool &ASafe)
{
    if (Todo()) {
        AddCodeTable(QStringLiteral("FLTRITTOV"), QStringLiteral("Тип значения фильтра"), QStringLiteral("Типы значений фильтра"));
        AddCodeTable(QStringLiteral("FLTRITFN"), QStringLiteral("Функция фильтра"), QStringLiteral("Функции фильтра"));
        const std::pair<QString, QString> links[] = {{QStringLiteral("FLTRITTOV_ID"), QStringLiteral("FLTRITTOV")},
                                                     {QStringLiteral("FLTRITFN_ID"), QStringLiteral("FLTRITFN")},
                                                     {QStringLiteral("FLD_ID_VALUE"), QStringLiteral("FLD")}};
        const QString names[] = {QStringLiteral("Тип значения"), QStringLiteral("Функция"), QStringLiteral("Поле")};
        // Three nullable links from filter items (to the two code tables and to FLD), each with a
        // NO ACTION constraint and a catalog link from the parent object.
        for (int k = 0; k < 3; ++k) {
            const auto &[field, parent] = links[k];
            const qint64 fld = AddFld(QStringLiteral("FLTRIT"), field, names[k], ObjFltrIt, false, ftFK, false, true, 1,
                                      false, false);
            AddFK(QStringLiteral("FLTRIT"), field, parent, QStringLiteral("NO ACTION"));
            AddDep(GetObjId(parent), fld, fkNoAction, QString());
        }
        AddFld(QStringLiteral("FLTRIT"), QStringLiteral("FLTRIT_LAG"), QStringLiteral("Смещение"), ObjFltrIt, false, ftInteg,
               false, true, 1, false, false);
        m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NAME")}, {QStringLiteral("Условие")}, {QStringLiteral("FLD_ID")},
                     {FldFltrItTp}, 1);
        AddFld(QStringLiteral("UOA"), QStringLiteral("UOA_ADVFLTR"), QStringLiteral("Сложный фильтр"), ObjUoa, true, ftBool,
               true, true, 1, false, false);
    }
    CommitPart(ASafe);

    // The code rows go in only in the part after the tables' DDL was committed.
    const std::pair<const char *, const char *> kinds[] = {{"Const", "Константа"}, {"Func", "Функция"}, {"Field", "Поле"}};
    for (const auto &[sid, name] : kinds)
        m_db.InsRow(QStringLiteral("FLTRITTOV"), {QStringLiteral("FLTRITTOV_SID"), QStringLiteral("FLTRITTOV_NAME")},
                    {QString::fromUtf8(sid), QString::fromUtf8(name)});
    const std::pair<const char *, const char *> funcs[] = {
        {"CurDT", "Текущая дата и время"}, {"CurD", "Текущая дата"}, {"BegD", "Начало текущей даты"},
        {"BegW", "Начало текущей недели"}, {"BegTd", "Начало текущей декады"}, {"BegM", "Начало текущего месяца"},
        {"BegQ", "Начало текущего квартала"}, {"BegHy", "Начало текущего полугодия"},
        {"BegY", "Начало текущего года"}, {"CurU", "Текущий пользователь"}};
    for (const auto &[sid, name] : funcs)
        m_db.InsRow(QStringLiteral("FLTRITFN"), {QStringLiteral("FLTRITFN_SID"), QStringLiteral("FLTRITFN_NAME")},
                    {QString::fromUtf8(sid), QString::fromUtf8(name)});
    // By SID: a run killed after inserting the rows has used up their first keys (sequences ignore rollbacks).
    m_db.ExecSQL(QStringLiteral("update FLTRIT set FLTRITTOV_ID = %d"), {GetCodeId(QStringLiteral("FLTRITTOV"), QStringLiteral("Const"))});
}

void TUpdateDB::Update12to13(bool &)
{
    // The filter's owner, with FLD_ACC set; deleting the user deletes their filters.
    const qint64 usr = AddFld(QStringLiteral("FLTR"), QStringLiteral("USR_ID"), QStringLiteral("Пользователь"), ObjFltr,
                              false, ftFK, false, true, 1, true, false);
    AddFK(QStringLiteral("FLTR"), QStringLiteral("USR_ID"), QStringLiteral("USR"), QStringLiteral("CASCADE"));
    AddDep(ObjUsr, usr, fkCascade, QString());
    AddFld(QStringLiteral("UOA"), QStringLiteral("UOA_ADVLIST"), QStringLiteral("Список в таблице"), ObjUoa, true, ftBool,
           true, true, 1, false, false);
    // Renamed by column name; exactly one row is expected.
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NAME")}, {QStringLiteral("Настройка")},
                 {QStringLiteral("FLD_FIELD")}, {QStringLiteral("UOA_ADVFLTR")}, 1);
}

void TUpdateDB::Update13to14(bool &)
{
    const qint64 st = AddFld(QStringLiteral("FLTR"), QStringLiteral("ST_ID"), QStringLiteral("Сводная таблица"), ObjFltr,
                             false, ftFK, false, true, 1, false, false);
    AddFK(QStringLiteral("FLTR"), QStringLiteral("ST_ID"), QStringLiteral("ST"), QStringLiteral("CASCADE"));
    AddDep(ObjSt, st, fkCascade, QString());
}

void TUpdateDB::Update14to15(bool &ASafe)
{
    if (Todo()) {
        AddCodeTable(QStringLiteral("ACCF"), QStringLiteral("Доступ к фильтру"), QStringLiteral("Доступ к фильтрам"));
        // Added nullable: the existing filters get their level below, then the column becomes not null.
        const qint64 accf = AddFld(QStringLiteral("FLTR"), QStringLiteral("ACCF_ID"), QStringLiteral("Доступ"), ObjFltr,
                                   false, ftFK, false, true, 1, false, false);
        AddFK(QStringLiteral("FLTR"), QStringLiteral("ACCF_ID"), QStringLiteral("ACCF"), QStringLiteral("NO ACTION"),
              QStringLiteral("NO ACTION"));
        AddDep(GetObjId(QStringLiteral("ACCF")), accf, fkNoAction, QString());
        const qint64 chdep = AddFld(QStringLiteral("FLTR"), QStringLiteral("FLTR_CHDEP"),
                                    QStringLiteral("Использовать в дочерних связях"), ObjFltr, true, ftBool, true, true, 1,
                                    false, false);
        // UOA_ADVLIST, added for version 13, goes with both its column and its catalog row.
        DropFld(QStringLiteral("UOA"), QStringLiteral("UOA_ADVLIST"));
        AddFld(QStringLiteral("USR"), QStringLiteral("USR_FLTR"), QStringLiteral("Фильтры"), ObjUsr, true, ftBool, true, true,
               1, false, false);
        AddFld(QStringLiteral("ST"), QStringLiteral("ST_NAME"), QStringLiteral("Название"), ObjSt, false, ftStr, false, true,
               50, false, false);

        // The filters window lists the filters of objects and links ("data") and of pivot tables ("st").
        const qint64 name = GetFldId(QStringLiteral("FLTR"), QStringLiteral("FLTR_NAME"));
        const qint64 user = GetFldId(QStringLiteral("FLTR"), QStringLiteral("USR_ID"));
        const struct {
            const char *sid;
            QList<std::pair<qint64, QString>> cols;
        } views[] = {
            {"data",
             {{name, QString()},
              {GetFldId(QStringLiteral("FLTR"), QStringLiteral("OBJ_ID")), QString()},
              {GetFldId(QStringLiteral("FLTR"), QStringLiteral("DEP_ID")), QString()},
              {user, QString()},
              {accf, QString()},
              {chdep, QString()}}},
            {"st",
             {{name, QString()},
              {GetFldId(QStringLiteral("FLTR"), QStringLiteral("ST_ID")), QString()},
              {user, QString()},
              {accf, QString()}}},
        };
        // Each view is a TBL row with its SID and a flat nested set. The root spans 1 to 2n + 2,
        // and column k sits at 2k + 2 to 2k + 3 with position k; the first column is 200 wide, the
        // rest 150. E.g. "st" has 4 columns, so its root spans 1 to 10.
        for (const auto &v : views) {
            const qint64 tbl = m_db.InsRow(QStringLiteral("TBL"),
                                           {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_SID"), QStringLiteral("TBL_DEF"),
                                            QStringLiteral("TBL_DEV"), QStringLiteral("TBL_SYS")},
                                           {ObjFltr, QString::fromUtf8(v.sid), 0, 0, 1}, true);
            const int n = int(v.cols.size());
            InsTblItFlat(Variant::null(), tbl, 1, 2 * n + 2, Variant::null(), Variant::null(), QString());
            for (int k = 0; k < n; ++k)
                InsTblItFlat(v.cols[k].first, tbl, 2 * k + 2, 2 * k + 3, k == 0 ? 200 : 150, k, v.cols[k].second);
        }
    }
    // The second part fills the new code table and the existing filters once the column is
    // committed.
    CommitPart(ASafe);
    if (Todo()) {
        const std::pair<const char *, const char *> levels[] = {
            {"NoAccess", "Нет доступа"}, {"AsGroup", "Как у группы"}, {"Temp", "Временный"},
            {"TempDef", "Временный, по умолчанию"}, {"Perm", "Постоянный"}, {"PermDef", "Постоянный, по умолчанию"},
            {"PermDefHide", "Постоянный, по умолчанию, скрыт"}, {"Detail", "Детальный"}};
        for (const auto &[sid, lvl] : levels)
            m_db.InsRow(QStringLiteral("ACCF"), {QStringLiteral("ACCF_SID"), QStringLiteral("ACCF_NAME")},
                        {QString::fromUtf8(sid), QString::fromUtf8(lvl)});
        // Every existing filter gets the NoAccess level, found by its SID.
        m_db.ExecSQL(QStringLiteral("update FLTR set ACCF_ID = %d"),
                     {GetCodeId(QStringLiteral("ACCF"), QStringLiteral("NoAccess"))});
    }
    // The third part makes the column not null only once its rows are filled and committed; the
    // catalog row follows.
    CommitPart(ASafe);
    const qint64 accf = GetFldId(QStringLiteral("FLTR"), QStringLiteral("ACCF_ID"));
    ExecDDL(QStringLiteral("alter table FLTR alter ACCF_ID set not null"));
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NOTNULL")}, {1}, {QStringLiteral("FLD_ID")}, {accf}, 1);
}

void TUpdateDB::Update15to16(bool &)
{
    // USR_FLTR is hidden from cards and views, found by field name and object.
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NOCRD"), QStringLiteral("FLD_NOTBL")}, {1, 1},
                 {QStringLiteral("FLD_FIELD"), QStringLiteral("OBJ_ID")}, {QStringLiteral("USR_FLTR"), ObjUsr}, 1);
}

void TUpdateDB::Update16to17(bool &ASafe)
{
    if (Todo()) {
        const struct {
            const char *table, *name, *name2, *owner, *ownerName;
        } rights[] = {
            {"FUA", "Фильтр - Пользователь", "Фильтры - Пользователи", "USR", "Пользователь"},
            {"FGA", "Фильтр - Группа", "Фильтры - Группы", "USRGRP", "Иерархия"},
        };
        // Two rights tables, FUA and FGA. Each row ties a filter to an owner (a user, or a group)
        // with an access level and is unique per owner and filter. Deleting the filter or the
        // owner deletes the row.
        for (const auto &r : rights) {
            const QString table = QString::fromUtf8(r.table), owner = QString::fromUtf8(r.owner);
            const QString ownerKey = owner + QStringLiteral("_ID");
            const qint64 obj = AddObj(table, QString::fromUtf8(r.name), QString::fromUtf8(r.name2), true, true, true, false,
                                      QString());
            const qint64 fltr = AddFld(table, QStringLiteral("FLTR_ID"), QStringLiteral("Фильтр"), obj, true, ftFK, false,
                                       true, 1, false, false);
            AddFK(table, QStringLiteral("FLTR_ID"), QStringLiteral("FLTR"), QStringLiteral("CASCADE"));
            AddDep(ObjFltr, fltr, fkCascade, QString());
            const qint64 who = AddFld(table, ownerKey, QString::fromUtf8(r.ownerName), obj, true, ftFK, false, true, 1,
                                      false, false);
            AddFK(table, ownerKey, owner, QStringLiteral("CASCADE"));
            AddDep(GetObjId(owner), who, fkCascade, QString());
            const qint64 acc = AddFld(table, QStringLiteral("ACCF_ID"), QStringLiteral("Доступ"), obj, true, ftFK, false, true,
                                      1, false, false);
            AddFK(table, QStringLiteral("ACCF_ID"), QStringLiteral("ACCF"), QStringLiteral("NO ACTION"));
            AddDep(GetObjId(QStringLiteral("ACCF")), acc, fkNoAction, QString());
            ExecDDL(Format(QStringLiteral("alter table %s add constraint UK_%s unique (%s, FLTR_ID)"),
                           {table, table, ownerKey}));
            m_db.UpdRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_NOMENU")}, {1}, {QStringLiteral("OBJ_ID")}, {obj}, 1);
        }

        // PARAMS holds one configuration name. Its card is written directly: a root at 1-4 and one
        // string editor at 2-3 in the first row (top 8, label at 12).
        const qint64 params = AddObj(QStringLiteral("PARAMS"), QStringLiteral("Параметры"), QStringLiteral("Параметры"), true,
                                     true, true, false, QString());
        const qint64 conf = AddFld(QStringLiteral("PARAMS"), QStringLiteral("PARAMS_CONFNAME"),
                                   QStringLiteral("Название конфигурации"), params, false, ftStr, false, true, 100, false,
                                   false);
        m_db.UpdRows(QStringLiteral("OBJ"), {QStringLiteral("OBJ_NOMENU")}, {1}, {QStringLiteral("OBJ_ID")}, {params}, 1);
        const qint64 crd = m_db.InsRow(QStringLiteral("CRD"),
                                       {QStringLiteral("OBJ_ID"), QStringLiteral("CRD_NAME"), QStringLiteral("CRD_DEF"),
                                        QStringLiteral("CRD_DEV"), QStringLiteral("CRD_WIDTH"), QStringLiteral("CRD_CTRLHEIGHT"),
                                        QStringLiteral("CRD_DETHEIGHT"), QStringLiteral("CRD_SYS")},
                                       {params, QStringLiteral("Параметры"), 1, 0, 480, 38, 200, 1}, true);
        m_db.InsRow(QStringLiteral("CTRL"),
                    {QStringLiteral("CRD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"), QStringLiteral("CTRL_RGT"),
                     QStringLiteral("CTRL_ROADD"), QStringLiteral("CTRL_ROEDT"), QStringLiteral("CTRL_MAND")},
                    {crd, ctRoot, 1, 4, 0, 0, 0});
        m_db.InsRow(QStringLiteral("CTRL"),
                    {QStringLiteral("CRD_ID"), QStringLiteral("FLD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"),
                     QStringLiteral("CTRL_RGT"), QStringLiteral("CTRL_CLEFT"), QStringLiteral("CTRL_CTOP"),
                     QStringLiteral("CTRL_CWIDTH"), QStringLiteral("CTRL_CHEIGHT"), QStringLiteral("CTRL_LLEFT"),
                     QStringLiteral("CTRL_LTOP"), QStringLiteral("CTRL_LWIDTH"), QStringLiteral("CTRL_LHEIGHT"),
                     QStringLiteral("CTRL_ROADD"), QStringLiteral("CTRL_ROEDT"), QStringLiteral("CTRL_MAND")},
                    {crd, conf, ctStrEdit, 2, 3, CtrlLeft, 8, CtrlWidth, EditHeight, LabelLeft, 8 + LabelShift, LabelWidth,
                     LabelHeight, 0, 0, 0});
        AddFld(QStringLiteral("USR"), QStringLiteral("USR_PARAMS"), QStringLiteral("Параметры"), ObjUsr, true, ftBool, true,
               true, 1, false, false);
    }
    CommitPart(ASafe);

    // The row goes in after its table was committed in the first part.
    m_db.InsRow(QStringLiteral("PARAMS"), {QStringLiteral("PARAMS_CONFNAME")}, {QStringLiteral("Новая конфигурация")});
}

void TUpdateDB::Update17to18(bool &)
{
    // USR_PARAMS is hidden from cards and views, like USR_FLTR for version 16.
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NOCRD"), QStringLiteral("FLD_NOTBL")}, {1, 1},
                 {QStringLiteral("FLD_FIELD"), QStringLiteral("OBJ_ID")}, {QStringLiteral("USR_PARAMS"), ObjUsr}, 1);
}

void TUpdateDB::Update18to19(bool &ASafe)
{
    if (Todo()) {
        // System filters hide themselves and apply to everybody; one filter now serves the filter table and the
        // filters of an object, replacing filters 3 and 7.
        m_db.ExecSQL(QStringLiteral("update FLTR set ACCF_ID = %d where FLTR_DEV = 1"),
                     {GetCodeId(QStringLiteral("ACCF"), QStringLiteral("PermDefHide"))});
        // Exactly one row for filter 1 is expected, and both filters 3 and 7 must exist (expected
        // 2).
        m_db.ExecSQL(QStringLiteral("update FLTR set OBJ_ID = %d, DEP_ID = %d where FLTR_ID = 1"), {ObjFltr, 4}, 1);
        m_db.ExecSQL(QStringLiteral("delete from FLTR where FLTR_ID in (3, 7)"), {}, 2);

        const qint64 mand = GetFldId(QStringLiteral("FLTR"), QStringLiteral("FLTR_MAND"));
        const qint64 chdep = GetFldId(QStringLiteral("FLTR"), QStringLiteral("FLTR_CHDEP"));
        // Controls and view columns of FLTR_MAND move to FLTR_CHDEP before FLTR_MAND's column and
        // catalog row are dropped, so nothing points at the removed field.
        m_db.ExecSQL(QStringLiteral("update CTRL set FLD_ID = %d where FLD_ID = %d"), {chdep, mand});
        m_db.ExecSQL(QStringLiteral("update TBLIT set FLD_ID = %d where FLD_ID = %d"), {chdep, mand});
        ExecDDL(QStringLiteral("ALTER TABLE FLTR DROP FLTR_MAND"));
        m_db.DelRows(QStringLiteral("FLD"), {QStringLiteral("FLD_ID")}, {mand}, 1);

        // The sample application becomes the user's own.
        m_db.ExecSQL(QStringLiteral("update obj set obj_sys = 0 where obj_id in (13, 14, 15, 16, 31, 32)"), {});
        m_db.ExecSQL(QStringLiteral("update tri set tri_sys = 0 where tri_id in (2, 3, 4)"), {});
        m_db.ExecSQL(QStringLiteral("update fld set fld_sys = 0 where obj_id in (14, 15, 16, 31, 32) and fldtype_id <> 1"), {});
        m_db.ExecSQL(QStringLiteral("update dep set dep_sys = 0 where obj_id in (13, 14, 15, 16)"), {});

        // OBJ_HASTMPL leaves both object views and both object cards at left bound 10, moving 4
        // and 7 later rows; then its column goes.
        const qint64 hasTmpl = GetFldId(QStringLiteral("OBJ"), QStringLiteral("OBJ_HASTMPL"));
        DelTblIt(TblObj, hasTmpl, 10, 4);
        DelTblIt(TblObjDev, hasTmpl, 10, 7);
        DelCtrl(CrdObj, hasTmpl, 10, 4);
        DelCtrl(CrdObjDev, hasTmpl, 10, 7);
        DropFld(QStringLiteral("OBJ"), QStringLiteral("OBJ_HASTMPL"));

        const qint64 updFrml = GetFldId(QStringLiteral("FLD"), QStringLiteral("FLD_UPDFRML"));
        m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_NAME")}, {QStringLiteral("Обновлять при изменении")},
                     {QStringLiteral("FLD_ID")}, {updFrml}, 1);
        // Width 160 in both field views; exactly two rows are expected.
        m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_WIDTH = 160 where TBL_ID in (%d, %d) and FLD_ID = %d"),
                     {TblFld, TblFldDev, updFrml}, 2);

        const qint64 dbl = AddFld(QStringLiteral("FLD"), QStringLiteral("FLD_UPDFRMLDBL"),
                                  QStringLiteral("Обновлять при дублировании"), ObjFld, true, ftBool, true, true, 1, false,
                                  false);
        // The next field slot: FLD_TRISRC2 sat at 40/426, so this flag takes 42/448, and 28 at
        // position 13 in the view.
        InsFldCtrl(dbl, ctCheckBox, CrdFld, 42, 448, 0);
        InsFldCtrl(dbl, ctCheckBox, CrdFldDev, 50, 536, 0);
        InsTblIt({dbl}, TblFld, 28, 13, 170, QString(), 0, 0);
        InsTblIt({dbl}, TblFldDev, 42, 20, 170, QString(), 0, 0);

        const qint64 hide = AddFld(QStringLiteral("USR"), QStringLiteral("USR_HIDE"), QStringLiteral("Скрыть"), ObjUsr, true,
                                   ftBool, true, true, 1, false, false);
        // USR_HIDE takes left bound 16, top 162 on the user card and left bound 16, position 7 in
        // the users view.
        InsFldCtrl(hide, ctCheckBox, CrdUsr, 16, 162, 0);
        InsTblIt({hide}, TblUsr, 16, 7, 50, QString(), 0, 0);

        const qint64 fetch = AddFld(QStringLiteral("OBJ"), QStringLiteral("OBJ_FETCHALL"), QStringLiteral("Загружать все"),
                                    ObjObj, true, ftBool, true, true, 1, false, false);
        // With OBJ_HASTMPL gone, OBJ_COPYGRP moved back from 18/184 to 16/162, so OBJ_FETCHALL
        // takes 18/184 after it.
        InsFldCtrl(fetch, ctCheckBox, CrdObj, 18, 184, 0);
        InsFldCtrl(fetch, ctCheckBox, CrdObjDev, 24, 250, 0);
        InsTblIt({fetch}, TblObj, 18, 9, 90, QString(), 0, 0);
        InsTblIt({fetch}, TblObjDev, 24, 12, 90, QString(), 0, 0);
    }
    CommitPart(ASafe);

    // Every catalog object gets the flag; the column was committed in the first part.
    m_db.ExecSQL(QStringLiteral("update OBJ set OBJ_FETCHALL = 1 where OBJ_META = 1"), {});
}

void TUpdateDB::Update19to20(bool &)
{
    // CTRL_NAME is widened to 200 in both the catalog length and the column type.
    m_db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_LEN")}, {200}, {QStringLiteral("FLD_ID")}, {FldCtrlName}, 1);
    ExecDDL(QStringLiteral("alter table CTRL alter CTRL_NAME type varchar(200)"));
    // Both helpers return without writing when their conditions are not met, so this step also
    // succeeds on a database without the sample.
    AddTmplDocView(m_db);
    AddSampleTmplDoc(m_db);
}

void TUpdateDB::Update20to21(bool &)
{
    // Reports are told apart by their names: the name leads the card and the list of reports.
    const qint64 stName = GetFldId(QStringLiteral("ST"), QStringLiteral("ST_NAME"));
    // ST_NAME goes first: left bound 2 right after the root and top 8 on the card, and position 0
    // in the list; -1 is passed as the expected counts.
    InsFldCtrl(stName, ctStrEdit, CrdSt, 2, 8, -1);
    InsTblIt({stName}, TblSt, 2, 0, 200, QString(), -1, -1);

    // The sample application's pivot report "Продажи по месяцам": the orders' sums by client (through the order's
    // link) and month. Left out when the sample objects are gone; another id when a report already has 1.
    const auto fld = [&](const char *table, const char *field) {
        return SelectOne(QStringLiteral("select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID") + CRLF +
                             QStringLiteral("where O.OBJ_TABLE = :OBJ_TABLE and F.FLD_FIELD = :FLD_FIELD"),
                         {{QStringLiteral("OBJ_TABLE"), QString::fromLatin1(table)},
                          {QStringLiteral("FLD_FIELD"), QString::fromLatin1(field)}});
    };
    // Looked up without raising: a missing field gives an empty value and the report is left out.
    const Variant client = fld("ORD", "CLIENT_ID"), name = fld("CLIENT", "CLIENT_NAME"), date = fld("ORD", "ORD_DATE"),
                  sum = fld("ORD", "ORD_SUM");
    if (client.isEmpty() || name.isEmpty() || date.isEmpty() || sum.isEmpty())
        return;
    const bool oneTaken = !SelectOne(QStringLiteral("select ST_ID from ST where ST_ID = 1")).isEmpty();
    // When key 1 is taken, GetGenId with step 1 draws the next sequence value; otherwise key 1 is
    // used, and the sequence is raised to it at the end if it is lower.
    const qint64 st = oneTaken ? m_db.GetGenId(QStringLiteral("ST_ID"), 1) : 1;
    // A statement of its own, because GetObjId and GetCodeId, called while its parameters are set,
    // use m_sel.
    auto q = m_db.CreateIBSQLC();
    q->setSQL(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ROWFLD_ID, COLFLD_ID, DATFLD_ID, COLGRP_ID, ST_NAME)") + CRLF +
              QStringLiteral("values (:ST_ID, :OBJ_ID, :ROWFLD_ID, :COLFLD_ID, :DATFLD_ID, :COLGRP_ID, :ST_NAME)"));
    q->setParam(QStringLiteral("ST_ID"), st);
    q->setParam(QStringLiteral("OBJ_ID"), GetObjId(QStringLiteral("ORD")));
    q->setParam(QStringLiteral("ROWFLD_ID"), name);
    q->setParam(QStringLiteral("COLFLD_ID"), date);
    q->setParam(QStringLiteral("DATFLD_ID"), sum);
    q->setParam(QStringLiteral("COLGRP_ID"), GetCodeId(QStringLiteral("DATEGRP"), QStringLiteral("Month")));
    q->setParam(QStringLiteral("ST_NAME"), QStringLiteral("Продажи по месяцам"));
    q->execQuery();
    // One STROWPT row ties the report to ORD.CLIENT_ID.
    m_db.InsRow(QStringLiteral("STROWPT"), {QStringLiteral("ST_ID"), QStringLiteral("FLD_ID")}, {st, client});
    // The sequence is moved to at least the key used, so a later report drawn from it does not
    // reuse that key.
    if (m_db.GetGenId(QStringLiteral("ST_ID"), 0) < st)
        m_db.SetGenId(QStringLiteral("ST_ID"), st);
}

void TUpdateDB::Update21to22(bool &)
{
    // The catalog's own views showed links as bare keys ("Тип поля" 1, a trigger's fields 341, 339): every column
    // of a link becomes the path to what the linked row is called. A field is named by its object and its own
    // name, a link by its field's object and field; other rows by their "_NAME" column. One column at a time, the
    // nested set widened behind it; columns whose rows have no name stay as they are.
    const QString pick = QStringLiteral(
        "select first 1 I.TBLIT_ID, I.TBL_ID, I.TBLIT_LFT, I.TBLIT_POS, I.TBLIT_WIDTH, I.TBLIT_NAME, F.FLD_NAME, "
        "RO.OBJ_ID, RO.OBJ_TABLE\r\n"
        "from TBLIT I\r\n"
        "join TBL T on T.TBL_ID = I.TBL_ID\r\n"
        "join FLD F on F.FLD_ID = I.FLD_ID\r\n"
        "join DEP D on D.FLD_ID = F.FLD_ID\r\n"
        "join OBJ RO on RO.OBJ_ID = D.OBJ_ID\r\n"
        "where T.TBL_SYS = 1 and T.TMDC_ID is null and F.FLDTYPE_ID = 3 and I.TBLIT_RGT = I.TBLIT_LFT + 1\r\n"
        "and exists(select * from OBJ O where O.OBJ_META = 1 and (O.OBJ_ID = T.OBJ_ID or O.OBJ_ID = (\r\n"
        "  select F2.OBJ_ID from DEP D2 join FLD F2 on F2.FLD_ID = D2.FLD_ID where D2.DEP_ID = T.DEP_ID)))\r\n"
        "and I.TBLIT_ID > :DONE\r\n"
        "order by I.TBLIT_ID");
    // Fields of the paths: a FLD row is named through FLD.OBJ_ID then OBJ.OBJ_NAME, and by
    // FLD.FLD_NAME; a DEP row adds DEP.FLD_ID in front of both.
    const qint64 objName = GetFldId(QStringLiteral("OBJ"), QStringLiteral("OBJ_NAME"));
    const qint64 fldObj = GetFldId(QStringLiteral("FLD"), QStringLiteral("OBJ_ID"));
    const qint64 fldName = GetFldId(QStringLiteral("FLD"), QStringLiteral("FLD_NAME"));
    const qint64 depFld = GetFldId(QStringLiteral("DEP"), QStringLiteral("FLD_ID"));
    // done moves past every picked row, including one that is skipped, so no row is visited twice.
    qint64 done = 0;
    for (;;) {
        FbStatement &q = *m_sel;
        q.setSQL(pick);
        q.setParam(QStringLiteral("DONE"), done);
        q.execQuery();
        if (q.eof()) {
            q.close();
            break;
        }
        const qint64 id = q.field(0).toInt(), tbl = q.field(1).toInt();
        const int lft = int(q.field(2).toInt());
        const Variant pos = q.field(3), width = q.field(4);
        // The column's own caption wins; otherwise the link field's catalog name is used.
        const QString capt = q.field(5).isEmpty() ? q.field(6).toString() : q.field(5).toString();
        const qint64 target = q.field(7).toInt();
        const QString table = q.field(8).toString();
        q.close();
        done = id;

        // The leaves below the link column, as paths of field keys, each with its caption.
        QList<std::pair<QList<qint64>, QString>> leaves;
        // A column captioned "X" gives the leaves "X: объект" for the object and "X" for the name.
        const QString objCapt = capt + QStringLiteral(": объект");
        // A link to FLD shows the field's object and its name. A link to DEP shows the same for
        // the link's field, one step deeper. A link to any other object shows that object's
        // <TABLE>_NAME field, and a column without one is left alone.
        if (table == QLatin1String("FLD")) {
            leaves = {{{fldObj, objName}, objCapt}, {{fldName}, capt}};
        } else if (table == QLatin1String("DEP")) {
            leaves = {{{depFld, fldObj, objName}, objCapt}, {{depFld, fldName}, capt}};
        } else {
            const Variant name = SelectOne(
                QStringLiteral("select FLD_ID from FLD where OBJ_ID = :OBJ_ID and FLD_FIELD = :FLD_FIELD"),
                {{QStringLiteral("OBJ_ID"), target}, {QStringLiteral("FLD_FIELD"), table + QStringLiteral("_NAME")}});
            if (name.isEmpty())
                continue;
            leaves = {{{name.toInt()}, capt}};
        }

        // The nodes below the column in pre-order: path steps are shared by the leaves that pass through them.
        struct Node
        {
            qint64 fld;
            int depth;
            int leaf;  // index into leaves, -1 for a path step
        };
        QList<Node> nodes;
        QList<qint64> prev;
        // Consecutive paths share their common steps except the last. For DEP, [depFld, fldObj,
        // objName] then [depFld, fldName] give depFld (depth 0), fldObj (1), objName (2, leaf 0)
        // and fldName (1, leaf 1): four nodes.
        for (int k = 0; k < leaves.size(); ++k) {
            const QList<qint64> &path = leaves[k].first;
            int common = 0;
            while (common < path.size() - 1 && common < prev.size() - 1 && path[common] == prev[common])
                ++common;
            for (int d = common; d < path.size(); ++d)
                nodes.append({path[d], d, d == path.size() - 1 ? k : -1});
            prev = path;
        }
        // Each node needs two bounds, 8 for the four nodes above. Every right bound above lft
        // moves, the column's own included, so the column now encloses the new nodes; ancestors
        // widen too.
        const int shift = 2 * int(nodes.size());
        m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_RGT = TBLIT_RGT + %d where TBL_ID = %d and TBLIT_RGT > %d"),
                     {shift, tbl, lft});
        m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_LFT = TBLIT_LFT + %d where TBL_ID = %d and TBLIT_LFT > %d"),
                     {shift, tbl, lft});
        // The extra leaves take the positions after pos, so other columns past it move by the
        // number of leaves minus 1.
        if (!pos.isEmpty() && leaves.size() > 1)
            m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_POS = TBLIT_POS + %d where TBL_ID = %d and TBLIT_POS > %d"),
                         {int(leaves.size()) - 1, tbl, pos.toInt()});
        // The link column itself becomes an unpositioned path step 70 wide.
        m_db.ExecSQL(QStringLiteral("update TBLIT set TBLIT_POS = null, TBLIT_WIDTH = 70 where TBLIT_ID = %d"), {id}, 1);
        // Nested-set bounds: a node's right bound closes after the nodes below it.
        int counter = lft + 1;
        QList<int> lfts(nodes.size()), rgts(nodes.size());
        QList<int> open;
        for (int n = 0; n < nodes.size(); ++n) {
            while (!open.isEmpty() && nodes[open.last()].depth >= nodes[n].depth)
                rgts[open.takeLast()] = counter++;
            lfts[n] = counter++;
            open.append(n);
        }
        while (!open.isEmpty())
            rgts[open.takeLast()] = counter++;
        for (int n = 0; n < nodes.size(); ++n) {
            const int leaf = nodes[n].leaf;
            // Leaves keep the column's width and get positions pos, pos + 1, …; path steps are 70
            // wide with no position.
            InsTblItFlat(nodes[n].fld, tbl, lfts[n], rgts[n], leaf < 0 ? Variant(70) : width,
                         leaf < 0 || pos.isEmpty() ? Variant::null() : Variant(pos.toInt() + leaf),
                         leaf < 0 ? QString() : leaves[leaf].second);
        }
    }

    // The field cards say where summary fields come from, right below the trigger counts.
    const qint64 label = GetCodeId(QStringLiteral("CTRLTYPE"), QStringLiteral("Label"));
    const qint64 src2 = GetFldId(QStringLiteral("FLD"), QStringLiteral("FLD_TRISRC2"));
    // The hint goes right after the FLD_TRISRC2 control in tree order (its right bound + 1) and
    // one row below it; a card without that control is skipped.
    for (const qint64 crd : {CrdFld, CrdFldDev}) {
        FbStatement &q = *m_sel;
        q.setSQL(QStringLiteral("select CTRL_RGT, CTRL_CTOP from CTRL where CRD_ID = :CRD_ID and FLD_ID = :FLD_ID"));
        q.setParam(QStringLiteral("CRD_ID"), crd);
        q.setParam(QStringLiteral("FLD_ID"), src2);
        q.execQuery();
        if (q.eof()) {
            q.close();
            continue;
        }
        const int lft = int(q.field(0).toInt()) + 1, top = int(q.field(1).toInt()) + RowHeight;
        q.close();
        // A label with no field: the editor columns are Null and the label spans both columns plus
        // the 8-pixel gap, 152 + 296 + 8 = 456.
        InsCtrl(Variant::null(), int(label), crd, lft, Variant::null(), Variant::null(), Variant::null(),
                Variant::null(), LabelLeft, top + LabelShift, LabelHeight, LabelWidth + CtrlWidth + 8,
                QStringLiteral("Итоговые поля создаются кнопками \"Приемник\" и \"Источник\"."), false, false,
                QStringLiteral("TriHint"), false, -1);
    }
}

void TUpdateDB::Update22to23(bool &)
{
    // The users as everyone may read them: every column of USR but the password digest. Accounts that may not
    // read USR itself read the logins, names and groups here.
    QStringList cols;
    {
        auto q = m_db.CreateIBSQLC();
        // The columns are read from the system tables in their stored order, USR_PAS left out, so
        // the view follows whatever columns USR has at this version.
        q->setSQL(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS") + CRLF +
                  QStringLiteral("where RDB$RELATION_NAME = 'USR' and RDB$FIELD_NAME <> 'USR_PAS'") + CRLF +
                  QStringLiteral("order by RDB$FIELD_POSITION"));
        for (q->execQuery(); !q->eof(); q->next())
            cols << q->field(0).toString();
    }
    // With columns USR_ID and USR_LOGIN this reads "create view USRPUB as select USR_ID, USR_LOGIN
    // from USR".
    ExecDDL(QStringLiteral("create view USRPUB as select %1 from USR").arg(cols.join(QStringLiteral(", "))));

    // The tag that makes this database's account names its own on a server that holds several databases: the
    // account of a user is "NX" + tag + "_" + USR_ID.
    const QString tag = QString::number(QRandomGenerator::system()->bounded(0x100000, 0x1000000), 16).toUpper();
    m_db.ExecSQL(QStringLiteral("insert into INFO (INFO_ID, INFO_SID, INFO_NAME, INFO_VALUE)") + CRLF +
                     QStringLiteral("values (gen_id(INFO_ID, 1), 'AccTag', 'Метка учетных записей базы', '%s')"),
                 {tag}, 1);

    // The owner manages the accounts and grants with the database's administrator role.
    const QString owner = SelectOne(QStringLiteral("select trim(CURRENT_USER) from RDB$DATABASE")).toString();
    // Double quotes in the name are doubled so the quoted identifier stays one name.
    ExecDDL(QStringLiteral("grant RDB$ADMIN to \"%1\"").arg(QString(owner).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
}

void TUpdateDB::Update23to24(bool &ASafe)
{
    // The change history: one row per changed field, written by the triggers of the objects that keep it.
    if (Todo()) {
        // HIST is made by DDL alone, with no catalog object for it.
        ExecDDL(QStringLiteral("create table HIST (") + CRLF +
                QStringLiteral("    HIST_ID bigint not null,") + CRLF +
                QStringLiteral("    HIST_MOMENT timestamp not null,") + CRLF +
                QStringLiteral("    HIST_USER varchar(255) character set UTF8,") + CRLF +
                QStringLiteral("    OBJ_ID integer not null,") + CRLF +
                QStringLiteral("    HIST_ROW integer not null,") + CRLF +
                QStringLiteral("    FLD_ID integer,") + CRLF +
                QStringLiteral("    HIST_KIND char(1) not null,") + CRLF +
                QStringLiteral("    HIST_OLD varchar(4000) character set UTF8,") + CRLF +
                QStringLiteral("    HIST_NEW varchar(4000) character set UTF8,") + CRLF +
                QStringLiteral("    constraint PK_HIST_ID primary key (HIST_ID))"));
        ExecDDL(QStringLiteral("create sequence HIST_ID"));
        ExecDDL(QStringLiteral("create index HIST_OBJ_ROW on HIST (OBJ_ID, HIST_ROW, HIST_MOMENT)"));
        const qint64 hist = AddFld(QStringLiteral("OBJ"), QStringLiteral("OBJ_HIST"), QStringLiteral("Вести историю"),
                                   ObjObj, true, ftBool, true, true, 1, false, false);
        // Both object cards take the next slot after OBJ_FETCHALL: 18/184 becomes 20/206, and
        // 26/272 on the developer's card.
        InsFldCtrl(hist, ctCheckBox, CrdObj, 20, 206, -1);
        InsFldCtrl(hist, ctCheckBox, CrdObjDev, 26, 272, -1);
    }
    CommitPart(ASafe);

    // Every existing object is set explicitly, before the sample objects are switched on.
    m_db.ExecSQL(QStringLiteral("update OBJ set OBJ_HIST = 0"), {});
    // The sample application keeps the history of its orders, payments and clients.
    for (const char *table : {"ORD", "PAYMENT", "CLIENT"}) {
        const Variant id = SelectOne(QStringLiteral("select OBJ_ID from OBJ where OBJ_TABLE = :OBJ_TABLE"),
                                     {{QStringLiteral("OBJ_TABLE"), QString::fromLatin1(table)}});
        if (id.isEmpty())
            continue;
        m_db.ExecSQL(QStringLiteral("update OBJ set OBJ_HIST = 1 where OBJ_ID = %d"), {id.toInt()}, 1);
        // Triggers are made only for the sample objects that exist; missing ones are skipped.
        THistTrigger::Create(m_db, id.toInt());
    }
}

void TUpdateDB::Update24to25(bool &)
{
    // The shipped administrator (key 1) is the one who sets up everybody else, so nothing may be hidden from them:
    // every menu, and on every object of the application (not the catalog's own) every row of everyone with every
    // flag; the menu lists the objects that are not hidden from menus. Rights given before are raised in place
    // (rows of one object are not yet unique, so every such row is), the missing rows added.
    if (SelectOne(QStringLiteral("select USR_ID from USR where USR_ID = 1")).isEmpty())
        return;
    m_db.ExecSQL(QStringLiteral("update USR set USR_ST = 1, USR_CONF = 1, USR_ACC = 1, USR_FLTR = 1, USR_TMDC = 1, "
                                "USR_PARAMS = 1 where USR_ID = 1"),
                 {}, 1);
    const qint64 full = GetCodeId(QStringLiteral("ACC"), QStringLiteral("Full"));
    // An SQL expression placed into both statements by %s: 1 unless the object has OBJ_NOMENU = 1.
    const QString menu = QStringLiteral("iif(coalesce(O.OBJ_NOMENU, 0) = 1, 0, 1)");
    m_db.ExecSQL(QStringLiteral("update UOA U set NOOWNACC_ID = %d, OWNACC_ID = %d, UOA_ADD = 1, UOA_TREE = 1, "
                                "UOA_IMPORT = 1, UOA_EXPORT = 1, UOA_TMDC = 1, UOA_DOUBLE = 1, UOA_ADVFLTR = 1,") + CRLF +
                     QStringLiteral("UOA_MENU = (select %s from OBJ O where O.OBJ_ID = U.OBJ_ID)") + CRLF +
                     QStringLiteral("where U.USR_ID = 1 and exists(select * from OBJ O where O.OBJ_ID = U.OBJ_ID and "
                                    "O.OBJ_META = 0)"),
                 {full, full, menu});
    // Keys come from the UOA_ID sequence: one row for each application object that has no row for
    // user 1.
    m_db.ExecSQL(QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE, "
                                "UOA_MENU, UOA_IMPORT, UOA_EXPORT, UOA_TMDC, UOA_DOUBLE, UOA_ADVFLTR)") + CRLF +
                     QStringLiteral("select gen_id(UOA_ID, 1), 1, O.OBJ_ID, %d, %d, 1, 1, %s, 1, 1, 1, 1, 1 from OBJ O")
                     + CRLF +
                     QStringLiteral("where O.OBJ_META = 0 and not exists(select * from UOA U where U.USR_ID = 1 and "
                                    "U.OBJ_ID = O.OBJ_ID)") + CRLF + QStringLiteral("order by O.OBJ_ID"),
                 {full, full, menu});
}

void TUpdateDB::Update25to26(bool &ASafe)
{
    // One rights row per user and object. Two administrators saving at once could each add one, and every grid row
    // of the object then showed twice. The newest row (the highest key) stays; the rows that point at the others
    // move to it, except a per-owner level for an owner the kept row already has its own level for.
    if (Todo()) {
        struct Ref
        {
            QString table, column, owner; // owner: the column that names whose rows a per-owner level is about
        };
        QList<Ref> refs;
        {
            // Every foreign key that references UOA is found in the system tables, so each table
            // pointing at a rights row is followed.
            auto q = m_db.CreateIBSQLC();
            q->setSQL(QStringLiteral("select trim(C.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME)") + CRLF +
                      QStringLiteral("from RDB$RELATION_CONSTRAINTS C") + CRLF +
                      QStringLiteral("join RDB$REF_CONSTRAINTS R on R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME") + CRLF +
                      QStringLiteral("join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ") +
                      CRLF + QStringLiteral("join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME") + CRLF +
                      QStringLiteral("where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and P.RDB$RELATION_NAME = 'UOA'") +
                      CRLF + QStringLiteral("order by 1, 2"));
            for (q->execQuery(); !q->eof(); q->next()) {
                Ref r{q->field(0).toString(), q->field(1).toString(), QString()};
                // Only UUA and UGA get an owner column, USR_ID and USRGRP_ID respectively.
                if (r.table == QLatin1String("UUA"))
                    r.owner = QStringLiteral("USR_ID");
                else if (r.table == QLatin1String("UGA"))
                    r.owner = QStringLiteral("USRGRP_ID");
                refs << r;
            }
        }
        QList<std::pair<qint64, qint64>> merges; // dropped row, kept row
        {
            auto q = m_db.CreateIBSQLC();
            // Pairs each row that has a newer duplicate with the newest key of its user and
            // object. Rows 5, 8 and 9 for one pair give (8, 9) then (5, 9).
            q->setSQL(QStringLiteral("select A.UOA_ID, (select max(B.UOA_ID) from UOA B where B.USR_ID = A.USR_ID and "
                                     "B.OBJ_ID = A.OBJ_ID)") + CRLF +
                      QStringLiteral("from UOA A") + CRLF +
                      QStringLiteral("where exists (select 1 from UOA B where B.USR_ID = A.USR_ID and B.OBJ_ID = "
                                     "A.OBJ_ID and B.UOA_ID > A.UOA_ID)") + CRLF +
                      QStringLiteral("order by A.UOA_ID desc"));
            for (q->execQuery(); !q->eof(); q->next())
                merges.append({q->field(0).toInt(), q->field(1).toInt()});
        }
        // From the newest dropped row down: a level moved first is the one kept.
        for (const auto &[drop, keep] : std::as_const(merges)) {
            for (const Ref &r : std::as_const(refs)) {
                // For a per-owner table, the dropped row's entry for an owner is deleted when the
                // kept row already has one for that owner; the remaining entries then move to the
                // kept row.
                if (!r.owner.isEmpty())
                    m_db.ExecSQL(QStringLiteral("delete from %s where %s = %d and %s in (select %s from %s where %s = %d)"),
                                 {r.table, r.column, drop, r.owner, r.owner, r.table, r.column, keep});
                m_db.ExecSQL(QStringLiteral("update %s set %s = %d where %s = %d"),
                             {r.table, r.column, keep, r.column, drop});
            }
            // The duplicate is deleted once nothing references it; exactly one row is expected.
            m_db.ExecSQL(QStringLiteral("delete from UOA where UOA_ID = %d"), {drop}, 1);
        }
    }
    // The key is made on committed rows: the merge's deleted duplicates are gone for it.
    CommitPart(ASafe);
    ExecDDL(QStringLiteral("alter table UOA add constraint UK_UOA unique (USR_ID, OBJ_ID)"));
}

void TUpdateDB::Update26to27(bool &)
{
    // The history triggers name a person signed in with their own account by that account, no longer by what the
    // connection set for itself, which anyone with an account could set to another person's login.
    auto q = m_db.CreateIBSQLC();
    q->setSQL(QStringLiteral("select OBJ_ID from OBJ where OBJ_HIST = 1 order by OBJ_ID"));
    QList<qint64> objs;
    for (q->execQuery(); !q->eof(); q->next())
        objs << q->field(0).toInt();
    q->close();
    // The triggers are made again for each object that keeps history.
    for (qint64 obj : objs)
        THistTrigger::Create(m_db, obj);

    // The user card shows every menu right, so that a user made in the rights window gets them all in one place:
    // the filters, the document templates and the parameters go before "Скрыть" (or last, on a card rearranged by
    // hand).
    const auto hideCtrl = [this] {
        // Joins CTRL_LFT and CTRL_CTOP as "lft:top", e.g. "16:162"; the text is empty when the
        // user card has no USR_HIDE control.
        return SelectOne(QStringLiteral("select C.CTRL_LFT || ':' || C.CTRL_CTOP from CTRL C join FLD F on F.FLD_ID = "
                                        "C.FLD_ID where C.CRD_ID = %1 and F.FLD_FIELD = 'USR_HIDE'").arg(CrdUsr))
            .toString();
    };
    for (const char *field : {"USR_FLTR", "USR_TMDC", "USR_PARAMS"}) {
        const Variant fld = SelectOne(QStringLiteral("select FLD_ID from FLD where OBJ_ID = %1 and FLD_FIELD = '%2'")
                                          .arg(ObjUsr)
                                          .arg(QString::fromLatin1(field)));
        // Fields missing from the catalog, or already on the user card, are skipped.
        if (fld.isEmpty() || !SelectOne(QStringLiteral("select CTRL_ID from CTRL where CRD_ID = %1 and FLD_ID = %2")
                                            .arg(CrdUsr)
                                            .arg(fld.toInt()))
                                  .isEmpty())
            continue;
        // Read again for each field: the insertion before moved USR_HIDE right by 2 and down one
        // row, so each new control still lands just before it. With USR_HIDE at 16/162, USR_FLTR
        // takes 16/162 and USR_TMDC then takes 18/184.
        const QStringList hide = hideCtrl().split(u':');
        int lft = 0, top = 0;
        if (hide.size() == 2 && !hide[1].isEmpty()) {
            lft = hide[0].toInt();
            top = hide[1].toInt();
        } else {
            // Without USR_HIDE the control goes after the last one (the root's right bound) and
            // one row below the lowest.
            lft = SelectOne(QStringLiteral("select CTRL_RGT from CTRL where CRD_ID = %1 and CTRL_LFT = 1").arg(CrdUsr))
                      .toInt();
            top = SelectOne(QStringLiteral("select coalesce(max(CTRL_CTOP), 0) from CTRL where CRD_ID = %1").arg(CrdUsr))
                      .toInt() + RowHeight;
        }
        // A card without a root row gives 0, and nothing is added.
        if (lft > 1)
            InsFldCtrl(fld.toInt(), ctCheckBox, CrdUsr, lft, top, -1);
    }
}

// Registers the upgrade with the database layer. Each call builds a TUpdateDB on the gateway it is
// given, passes on the progress callback, and upgrades from fromVersion.
void InstallCatalogUpgrade(TDB &db)
{
    db.SetCatalogUpgrade([](TDB &gateway, int fromVersion, const TNotifyPosition &progress) {
        TUpdateDB upd(gateway);
        upd.NotifyPosition = progress;
        upd.Update(fromVersion);
    });
}
