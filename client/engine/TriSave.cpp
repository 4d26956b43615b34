/*
 * Validates, creates and drops summary-trigger rules. The checks work only on a TTriSpec and the
 * catalog, and raise at the first broken rule. SaveTri then writes the TRI row, builds the
 * database triggers and flags a replacing destination in one transaction, and adjusts the
 * in-memory field counters and the history sync only after the commit. Deletion follows the same
 * pattern: ReadTri turns a stored row into catalog pointers, DeleteTri does the database work
 * inside a transaction, and AfterDeleteTri updates memory afterwards. CheckTriAlone guards both
 * transactions, once before they start and once right before the commit.
 */
#include "client/engine/TriSave.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/History.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/DBFactory.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <algorithm>

namespace {

// Joins the lines of the SQL texts below; the server treats these line breaks as whitespace.
const QString CRLF = QStringLiteral("\r\n");

// Decimals of a type, in the order the checks compare them (ftInteg < ftNum182 < ftNum183 < ftNum184).
int decimalsOf(TFldType AType)
{
    // Any type without decimals (integer, Boolean or another) counts as 0. So an ftNum183 source
    // (3) into an ftNum182 destination (2) fails the sum check in CheckTri, while ftInteg or
    // ftBool into ftNum182 passes (0 ≤ 2).
    switch (AType) {
    case ftNum182: return 2;
    case ftNum183: return 3;
    case ftNum184: return 4;
    default: return 0;
    }
}

// Destinations take only the integer type and the three numeric types. Sources also take Boolean,
// through numericSrc below.
bool numericDst(TFldType AType)
{
    return AType == ftInteg || AType == ftNum182 || AType == ftNum183 || AType == ftNum184;
}

bool numericSrc(TFldType AType)
{
    return numericDst(AType) || AType == ftBool;
}

// The name of a column of TRI as the catalog shows it ("Источник").
QString triFldName(const QString &AField)
{
    // Looks up the catalog object of TRI on each call, so the message shows the caption the
    // catalog gives the column, not a raw name such as SFLD_ID.
    return ObjList().GetObjByTable(QStringLiteral("TRI"))->GetFldByField(AField)->Name();
}

void checkChosen(const TFld *AFld, bool ADst)
{
    // A null field passes here. Whether it is required is decided by TriMissing, CheckTriMand and
    // the DFld check of CheckTriChoice.
    if (!AFld)
        return;
    // The virtual check comes before the type check, so a virtual field of an allowed type still
    // gets the virtual message.
    if (AFld->Virt())
        RaiseErrFmt(QStringLiteral("Поле \"%s\" объекта \"%s\" виртуальное: у него нет столбца в базе, триггер его не "
                                   "изменит."),
                    {AFld->Name(), AFld->Obj()->Name()});
    if (ADst ? !numericDst(AFld->FldType()) : !numericSrc(AFld->FldType()))
        RaiseErrFmt(ADst ? QStringLiteral("Поле-приемник \"%s\" должно быть целым или числовым.")
                         : QStringLiteral("Поле-источник \"%s\" должно быть целым, числовым или логическим."),
                    {AFld->Name()});
}

void checkOwner(const TFld *AFld, const TObj *AObj, const QString &ARole)
{
    // A null field passes; ARole only fills in the message.
    if (AFld && AFld->Obj() != AObj)
        RaiseErrFmt(QStringLiteral("Поле \"%s\" (%s) должно принадлежать объекту \"%s\"."),
                    {AFld->Name(), ARole, AObj->Name()});
}

void addCount(TFld *AFld, const char *AField, int ADelta)
{
    // Optional sources are null in a spec or row, and they are skipped here.
    if (!AFld)
        return;
    const QString field = QString::fromLatin1(AField);
    const Variant v = AFld->Get(field);
    // An empty counter counts as 0, and the result is clamped at 0. For example, an empty
    // FLD_TRISRC with ADelta -1 becomes 0, not -1.
    AFld->Set(field, std::max<qint64>(0, (v.isEmpty() ? 0 : v.toInt()) + ADelta));
}

} // namespace

TTriRole TriRoleOf(const QString &AField)
{
    // The match is exact and case-sensitive. Any other text, including a lower-case column name,
    // reaches the raise below.
    if (AField == QLatin1String("FLD_TRIDST"))
        return TTriRole::Dst;
    if (AField == QLatin1String("FLD_TRISRC"))
        return TTriRole::Src;
    if (AField == QLatin1String("FLD_TRISRC2"))
        return TTriRole::Src2;
    RaiseErrFmt(QStringLiteral("TriRoleOf: Неизвестное поле триггера \"%s\"."), {AField});
}

bool TriIsSum(TTriType AType) { return AType == ttAddSum || AType == ttDedSum; }
bool TriIsCnt(TTriType AType) { return AType == ttAddCnt || AType == ttDedCnt; }
// Every type that is neither a sum nor a count is a replacing type, and TriHasLink is its
// negation. TriHasPos is true for ttAddSum without Dep, false for ttAddSum with a Dep, and false
// for every count type.
bool TriIsReplacing(TTriType AType) { return !TriIsSum(AType) && !TriIsCnt(AType); }
bool TriHasLink(TTriType AType) { return !TriIsReplacing(AType); }
bool TriHasPos(TTriType AType, const TDep *ADep) { return !ADep && !TriIsCnt(AType); }

QString TriMissing(TTriRole ARole, const TTriSpec &ATri)
{
    // For the Src role only S2Fld is examined, and for Src2 only SFld; the role's own source is
    // not checked here.
    const TTriType t = ATri.TriType;
    switch (ARole) {
    case TTriRole::Src:
        return TriIsReplacing(t) && !ATri.S2Fld ? QStringLiteral("S2FLD_ID") : QString();
    case TTriRole::Src2:
        return TriIsReplacing(t) && !ATri.SFld ? QStringLiteral("SFLD_ID") : QString();
    case TTriRole::Dst:
        // A count needs only the link. Any sources are rejected separately by CheckTriChoice.
        if (TriIsCnt(t))
            return ATri.Dep ? QString() : QStringLiteral("DEP_ID");
        if (TriIsReplacing(t)) {
            // For a replacing type with both sources empty, SFLD_ID is reported first.
            if (!ATri.SFld)
                return QStringLiteral("SFLD_ID");
            return ATri.S2Fld ? QString() : QStringLiteral("S2FLD_ID");
        }
        // A sum needs at least one source: SFld null with S2Fld set returns empty, and both null
        // returns SFLD_ID.
        return ATri.SFld || ATri.S2Fld ? QString() : QStringLiteral("SFLD_ID");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

void CheckTriMand(TTriRole ARole, const TTriSpec &ATri)
{
    // The destination is checked before TriMissing, so a missing DFld is reported even when other
    // columns are missing as well.
    if (!ATri.DFld)
        RaiseErrFmt(QStringLiteral("Поле \"%s\" обязательно к заполнению."), {triFldName(QStringLiteral("DFLD_ID"))});
    const QString missing = TriMissing(ARole, ATri);
    if (!missing.isEmpty())
        RaiseErrFmt(QStringLiteral("Поле \"%s\" обязательно к заполнению."), {triFldName(missing)});
}

void CheckTriChoice(const TTriSpec &ATri)
{
    if (!ATri.DFld)
        RaiseErrFmt(QStringLiteral("Поле \"%s\" обязательно к заполнению."), {triFldName(QStringLiteral("DFLD_ID"))});
    // Order of the checks: virtual and type of each chosen field, no sources for counts, a link
    // only for sums and counts, an order only where TriHasPos allows it, and then ownership.
    checkChosen(ATri.DFld, true);
    checkChosen(ATri.SFld, false);
    checkChosen(ATri.S2Fld, false);
    if (TriIsCnt(ATri.TriType) && (ATri.SFld || ATri.S2Fld))
        RaiseErr(QStringLiteral("У триггера, считающего количество, нет полей-источников."));
    if (ATri.Dep && !TriHasLink(ATri.TriType))
        RaiseErr(QStringLiteral("У заменяющего триггера нет связи: его поля принадлежат одному объекту."));
    if (ATri.Pos != 0 && !TriHasPos(ATri.TriType, ATri.Dep))
        RaiseErr(QStringLiteral("Порядок задаётся только у триггера без связи."));
    // The line at 217 has already rejected a null DFld, so the branch without a link can use
    // DFld's object.
    if (ATri.Dep) {
        checkOwner(ATri.DFld, ATri.Dep->ParentObj(), QStringLiteral("приемник"));
        checkOwner(ATri.SFld, ATri.Dep->ChildFld()->Obj(), QStringLiteral("источник"));
        checkOwner(ATri.S2Fld, ATri.Dep->ChildFld()->Obj(), QStringLiteral("источник 2"));
    } else {
        checkOwner(ATri.SFld, ATri.DFld->Obj(), QStringLiteral("источник"));
        checkOwner(ATri.S2Fld, ATri.DFld->Obj(), QStringLiteral("источник 2"));
    }
}

void CheckTri(const TTriSpec &ATri)
{
    // DFld is dereferenced without a check, so CheckTriChoice or CheckTriMand must have rejected a
    // null destination first.
    const TFld *d = ATri.DFld;
    const TTriType t = ATri.TriType;
    if (TriIsSum(t)) {
        const int dst = decimalsOf(d->FldType());
        // Example: an ftNum184 source (4) into an ftNum183 destination (3) raises here.
        if (ATri.SFld && decimalsOf(ATri.SFld->FldType()) > dst)
            RaiseErr(QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику."));
        if (ATri.S2Fld && decimalsOf(ATri.S2Fld->FldType()) > dst)
            RaiseErr(QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику 2."));
        if (ATri.SFld == d)
            RaiseErr(QStringLiteral("Поля \"Приемник\" и \"Источник\" не должны ссылаться на одно поле."));
        if (ATri.S2Fld == d)
            RaiseErr(QStringLiteral("Поля \"Приемник\" и \"Источник 2\" не должны ссылаться на одно поле."));
    }
    if (TriIsCnt(t)) {
        if (d->FldType() != ftInteg)
            RaiseErr(QStringLiteral("В приемнике должно быть поле целого типа."));
    } else if (ATri.SFld && ATri.SFld == ATri.S2Fld) {
        RaiseErr(QStringLiteral("Поля \"Источник\" и \"Источник 2\" не должны ссылаться на одно поле."));
    }
    // TriDst1 is the in-memory flag that SaveTri sets with SetTriDst1 and AfterDeleteTri clears
    // for replacing types.
    if (d->TriDst1())
        RaiseErr(QStringLiteral("Поле-приемник уже используется в заменяющем триггере.\r\nВы не можете его "
                                "использовать как поле-приемник в новых триггерах."));
    if (TriIsReplacing(t) && d->TriDst() > 0)
        RaiseErr(QStringLiteral("Поле-приемник уже используется в триггере.\r\nВы не можете его использовать как "
                                "поле-приемник в новом заменяющем триггере."));
}

bool TriDstInFormulas(const TFld *ADFld)
{
    // Only the existence of one row matters. Formula items with FRMLIT_HASPATH = 0 are the ones
    // that use the field directly.
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select F.FRMLIT_ID") + CRLF + QStringLiteral("from FRMLIT F") + CRLF +
              QStringLiteral("where F.FLD_ID_VALUE = :FLD_ID and F.FRMLIT_HASPATH = 0"));
    q->setParam(QStringLiteral("FLD_ID"), ADFld->Id());
    q->execQuery();
    const bool used = !q->eof();
    q->close();
    return used;
}

bool AskTriFrml(const TTriSpec &ATri)
{
    if (!TriDstInFormulas(ATri.DFld))
        return true;
    // Only mrYes continues; No, or closing the dialog, returns false.
    return MsgDlg(QStringLiteral("Поле-приемник используется в формулах.\r\nИзменение триггером этого поля не всегда "
                                 "будет приводить к пересчету этих формул.\r\nПродолжить?"),
                  TMsgDlgType::mtConfirmation, mbYes | mbNo)
           == mrYes;
}

int OtherProgramAttachments()
{
    // Reads in a short read transaction of its own, committed as soon as the two sums are read.
    // This keeps the monitoring snapshot separate from any change transaction.
    FbDatabase &db = DB().Database();
    std::unique_ptr<FbTransaction> tr = ReadTrNew(db);
    tr->start();
    auto q = SQLNew(db, *tr);
    // One program is one process on one machine: the same server process (embedded access), the same client
    // process id and address (access through the server).
    const QString self = QStringLiteral("(select M.%1 from MON$ATTACHMENTS M where M.MON$ATTACHMENT_ID = "
                                        "current_connection)");
    // "is not distinct from" treats Null as equal to Null. Embedded attachments, which have no
    // remote process id or address, therefore match on the server process id alone.
    const QString sameProgram = QStringLiteral("A.MON$SERVER_PID is not distinct from ") + self.arg(QStringLiteral("MON$SERVER_PID")) +
                                QStringLiteral(" and A.MON$REMOTE_PID is not distinct from ") +
                                self.arg(QStringLiteral("MON$REMOTE_PID")) +
                                QStringLiteral(" and A.MON$REMOTE_ADDRESS is not distinct from ") +
                                self.arg(QStringLiteral("MON$REMOTE_ADDRESS"));
    // Returns one row: the first sum counts attachments of other programs, the second this
    // program's other attachments. The current connection and system attachments are excluded.
    // Sums over no rows are Null, hence the isEmpty checks below.
    q->setSQL(QStringLiteral("select") + CRLF +
              QStringLiteral("  sum(iif(") + sameProgram + QStringLiteral(", 0, 1)),") + CRLF +
              QStringLiteral("  sum(iif(") + sameProgram + QStringLiteral(", 1, 0))") + CRLF +
              QStringLiteral("from MON$ATTACHMENTS A") + CRLF +
              QStringLiteral("where A.MON$ATTACHMENT_ID <> current_connection and A.MON$SYSTEM_FLAG = 0"));
    q->execQuery();
    const Variant others = q->field(0), own = q->field(1);
    q->close();
    q.reset();
    tr->commit();
    const int monOthers = others.isEmpty() ? 0 : int(others.toInt());
    const int monOwn = own.isEmpty() ? 0 : int(own.toInt());
    // The monitoring tables show a user only his own attachments unless he administers the database; the
    // attachment list of the server counts every one.
    const int listed = int(db.attachedUsers().size()) - 1 - monOwn;
    return std::max(monOthers, listed);
}

void CheckTriAlone(bool ACreate)
{
    const int n = OtherProgramAttachments();
    // Zero passes, and so does a negative value, which arises when the server list shows fewer
    // attachments than the monitoring query.
    if (n <= 0)
        return;
    RaiseErrFmt(QStringLiteral("%s сейчас невозможно, т.к. обнаружены другие подключения к базе (%d).\r\n"
                               "Строки, которые другие пользователи сохранят, пока триггер %s, не будут учтены в "
                               "поле-приемнике. Повторите, когда все остальные выйдут из программы."),
                {ACreate ? QStringLiteral("Создать триггер") : QStringLiteral("Удалить триггер"), n,
                 ACreate ? QStringLiteral("создаётся") : QStringLiteral("удаляется")});
}

qint64 SaveTri(const TTriSpec &ATri, const std::function<qint64()> &APost)
{
    TDB &db = DB();
    // The first check raises before the transaction starts, so nothing is written.
    CheckTriAlone(true);
    qint64 id = 0;
    db.StartTransaction();
    try {
        // APost lets the trigger card post its own record inside this transaction. Otherwise a TRI
        // record is built from ATri, with TRI_VER 1 and TRI_SYS false.
        if (APost) {
            id = APost();
        } else {
            TRec rec;
            rec.SetObj(ObjList().GetObjByTable(QStringLiteral("TRI")));
            rec.SetDefaultValues();
            auto set = [&](const char *AField, const Variant &AValue) {
                rec.RecItemByField(QString::fromLatin1(AField))->SetValue(AValue);
            };
            set("TRITYPE_ID", db.TriTypeToCode(ATri.TriType));
            set("DEP_ID", ATri.Dep ? Variant(ATri.Dep->Id()) : Variant::null());
            set("DFLD_ID", ATri.DFld->Id());
            set("SFLD_ID", ATri.SFld ? Variant(ATri.SFld->Id()) : Variant::null());
            set("S2FLD_ID", ATri.S2Fld ? Variant(ATri.S2Fld->Id()) : Variant::null());
            set("TRI_POS", ATri.Pos);
            set("TRI_VER", 1);
            set("TRI_SYS", false);
            rec.Post();
            id = rec.RecId();
        }
        // ATri.Recalc is passed along, so the recalculation of existing rows runs in this same
        // transaction.
        db.CreateTrigger(ATri.TriType, ATri.Dep, ATri.DFld, ATri.SFld, ATri.S2Fld, ATri.Pos, ATri.Recalc);
        // Stores the replacing flag of the destination in FLD. Memory follows only after the
        // commit, at the line below 375.
        if (TriIsReplacing(ATri.TriType))
            db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_TRIDST1")}, {1}, {QStringLiteral("FLD_ID")},
                       {ATri.DFld->Id()}, 1);
        // Somebody who attached meanwhile would miss the trigger until the commit as well.
        CheckTriAlone(true);
        db.CommitTransaction();
    } catch (...) {
        // Rolls back and rethrows the original error. The in-memory counters have not been touched
        // yet, so a failure leaves the catalog in memory as it was.
        db.RollbackTransaction();
        throw;
    }
    // The counters change only after a successful commit, each by +1 with the clamping of
    // addCount.
    addCount(ATri.DFld, "FLD_TRIDST", 1);
    addCount(ATri.SFld, "FLD_TRISRC", 1);
    addCount(ATri.S2Fld, "FLD_TRISRC2", 1);
    if (TriIsReplacing(ATri.TriType))
        ATri.DFld->SetTriDst1(true);
    // The destination's changes are the trigger's from now on.
    if (ATri.DFld->Obj()->Hist())
        THistory::SyncTrigger(ATri.DFld->Obj()->Id());
    return id;
}

TTriRow ReadTri(qint64 ATriId)
{
    // Empty columns become null pointers. An empty TRI_VER reads as 0, not the struct default of
    // 1, and an empty TRI_SYS reads as false.
    TDB &db = DB();
    auto q = db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select TRITYPE_ID, DEP_ID, DFLD_ID, SFLD_ID, S2FLD_ID, TRI_VER, TRI_SYS") + CRLF +
              QStringLiteral("from TRI where TRI_ID = :TRI_ID"));
    q->setParam(QStringLiteral("TRI_ID"), ATriId);
    q->execQuery();
    if (q->eof()) {
        q->close();
        RaiseErrFmt(QStringLiteral("Триггер с кодом %d не найден."), {ATriId});
    }
    TTriRow r;
    r.Id = ATriId;
    // CodeToTriType is the inverse of the TriTypeToCode mapping that SaveTri uses to store the
    // type.
    r.TriType = db.CodeToTriType(q->field(0).toInt());
    TObjList &list = ObjList();
    auto fld = [&](int AIndex) -> TFld * {
        const Variant v = q->field(AIndex);
        return v.isEmpty() ? nullptr : list.GetFldById(v.toInt());
    };
    const Variant dep = q->field(1);
    r.Dep = dep.isEmpty() ? nullptr : list.GetDepById(dep.toInt());
    r.DFld = fld(2);
    r.SFld = fld(3);
    r.S2Fld = fld(4);
    r.Ver = q->field(5).isEmpty() ? 0 : int(q->field(5).toInt());
    r.Sys = !q->field(6).isEmpty() && q->field(6).toBool();
    q->close();
    return r;
}

void CheckDeleteTri(const TTriRow &ATri)
{
    if (ATri.Sys)
        RaiseErr(QStringLiteral("Системный триггер удалить нельзя."));
}

void DeleteTri(const TTriRow &ATri, bool ARecalc, bool ADeleteRow)
{
    TDB &db = DB();
    db.DropTrigger(ATri.TriType, ATri.Dep, ATri.DFld, ATri.SFld, ATri.S2Fld, ATri.Ver, ARecalc);
    if (TriIsReplacing(ATri.TriType))
        db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_TRIDST1")}, {0}, {QStringLiteral("FLD_ID")},
                   {ATri.DFld->Id()}, 1);
    // With ADeleteRow false, the TRI row is left for the caller to delete.
    if (ADeleteRow)
        db.DelRows(QStringLiteral("TRI"), {QStringLiteral("TRI_ID")}, {ATri.Id});
}

void AfterDeleteTri(const TTriRow &ATri)
{
    // Mirrors SaveTri's post-commit step with −1, clamped at 0. DFld is null-checked below because
    // ReadTri leaves it null when DFLD_ID is empty.
    addCount(ATri.DFld, "FLD_TRIDST", -1);
    addCount(ATri.SFld, "FLD_TRISRC", -1);
    addCount(ATri.S2Fld, "FLD_TRISRC2", -1);
    if (TriIsReplacing(ATri.TriType) && ATri.DFld)
        ATri.DFld->SetTriDst1(false);
    if (ATri.DFld && ATri.DFld->Obj()->Hist())
        THistory::SyncTrigger(ATri.DFld->Obj()->Id());
}

void DropTri(qint64 ATriId, bool ARecalc)
{
    // The row is read and the system flag checked before the attachment check, so those errors
    // come first. AfterDeleteTri runs only after a successful commit.
    const TTriRow tri = ReadTri(ATriId);
    CheckDeleteTri(tri);
    CheckTriAlone(false);
    TDB &db = DB();
    db.StartTransaction();
    try {
        DeleteTri(tri, ARecalc);
        CheckTriAlone(false);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    AfterDeleteTri(tri);
}
