/*
 * Implements the client's database gateway: the process-wide TDB pointer, the coordination-service
 * session that gives the database location and the clock, and the Firebird attachment with its
 * read and change transactions. Connect opens the attachment, starts the read transaction and
 * checks the INFO version, upgrade status and guid before marking the gateway connected; any
 * failure closes the attachment again and rethrows. Reads such as GetInfo, GetGenId, SelVals and
 * Login reuse the one statement IBSQLS on the read transaction, while writes reuse IBSQLC on the
 * change transaction, so callers bracket writes with StartTransaction and CommitTransaction or
 * RollbackTransaction. The builders compose statement text with one named parameter per field and
 * bind values by position.
 */
#include "client/core/DB.h"

#include "client/core/AfterCommit.h"
#include "client/core/CliCon.h"
#include "client/core/ClientSettings.h"
#include "client/core/HistTrigger.h"
#include "client/core/UpgradeBackup.h"
#include "client/core/UsrTable.h"
#include "foundation/DBFactory.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Line separator of every composed statement text; the builders join their lines with it.
const QString CRLF = QStringLiteral("\r\n");
// Null until SetDB; DB() raises while it is null, and DBPtr returns it as it is.
TDB *g_db = nullptr;

// Raises before any statement is prepared when a name list and its value list differ in length, so
// bindAll can index the values by the names' positions; op names the calling operation in the
// message.
void checkPairs(const char *op, const QStringList &names, const QList<Variant> &values)
{
    if (names.size() != values.size())
        RaiseErrFmt(QStringLiteral("TDB.%s: Число полей (%d) не совпадает с числом значений (%d)."),
                    {QString::fromLatin1(op), names.size(), values.size()});
}

// One equality per field, each bound to a parameter named prefix + field and joined by "and".
// Example: fields {A, B} with prefix "w" give the lines "where", "A = :wA and", "B = :wB"; an
// empty list leaves a bare "where".
QStringList whereLines(const QStringList &fields, const QString &prefix)
{
    QStringList lines{QStringLiteral("where")};
    for (qsizetype i = 0; i < fields.size(); ++i)
        lines << Format(QStringLiteral("%s = :%s%s%s"),
                        {fields[i], prefix, fields[i], i + 1 < fields.size() ? QStringLiteral(" and") : QString()});
    return lines;
}

} // namespace

TDB &DB()
{
    if (!g_db)
        RaiseErr(QStringLiteral("TDB: Шлюз базы данных не создан."));
    return *g_db;
}

TDB *DBPtr()
{
    return g_db;
}

void SetDB(TDB *db)
{
    g_db = db;
}

TDB::TDB()
    : ibdb(DBParamsNew()), ibtrs(ReadTrNew(*ibdb)), ibtrc(ChangeTrNew(*ibdb)), IBSQLS(SQLNew(*ibdb, *ibtrs)),
      IBSQLC(SQLNew(*ibdb, *ibtrc))
{
    // Set here so that CliConTerminate has something to call unless a caller clears or replaces
    // it.
    TerminateApplication = [] { QCoreApplication::exit(1); };
    Prov = Crypt.AcquireContextForce(QStringLiteral("Norvalex Client"));
    Prov.AnsiCodePage = ClientSettings::Read().AnsiCodePage;
}

TDB::~TDB()
{
    // Turns off reading users through the view while the attachment still exists; the resets then
    // go statements first, then transactions, then the database they were created on.
    SetUsrThroughView(*this, false);
    m_catalog.reset();
    IBSQLS.reset();
    IBSQLC.reset();
    ibtrs.reset();
    ibtrc.reset();
    ibdb.reset();
}

// ---- coordination service ----

void TDB::ServerConnect()
{
    try {
        // The session object is made once and reused by later calls, so reconnecting keeps the
        // same termination handler.
        if (!CliCon) {
            auto con = std::make_unique<TCliCon>(ClientSettings::TransportSecret());
            con->OnTerminate = [this](const QString &reason) { CliConTerminate(reason); };
            CliCon = std::move(con);
        }
        CliCon->Connect(ServerAddr, ServerPort);
        CliCon->GetDbLocation();
        SetDatabaseName(CliCon->DatabaseName);
    } catch (...) {
        RaiseErrFmt(QStringLiteral("Не удалось подключиться к серверу \"%s\"."), {ServerAddr});
    }
}

bool TDB::ServerConnected() const
{
    return CliCon && CliCon->Connected();
}

void TDB::ServerDisconnect()
{
    if (CliCon)
        CliCon->Disconnect();
}

void TDB::CliConTerminate(const QString &reason)
{
    // Shows the reason first, then ends the application; a failure of the dialog itself must not
    // stop the termination.
    try {
        MsgDlg(Format(QStringLiteral("%s %s"), {QStringLiteral("Подключение к серверу прервано."), reason}),
               TMsgDlgType::mtError, mbOK, nullptr);
    } catch (...) {
        // Nobody can be told (no dialog handler); the application ends all the same.
    }
    if (TerminateApplication)
        TerminateApplication();
}

double TDB::CurrentDate()
{
    // With no session, the tool clock supplies the date: floor drops the time-of-day fraction, so
    // 45000.75 becomes 45000. With neither a session nor a tool clock the call raises.
    if (!ServerConnected() && ToolClock)
        return std::floor(ToolClock());
    if (!ServerConnected())
        RaiseErr(QStringLiteral("TDB.CurrentDate: Нет подключения к серверу."));
    return CliCon->GetDate();
}

double TDB::CurrentDateTime()
{
    // Same order as CurrentDate, but the tool clock's value is returned with its time of day.
    if (!ServerConnected() && ToolClock)
        return ToolClock();
    if (!ServerConnected())
        RaiseErr(QStringLiteral("TDB.CurrentDateTime: Нет подключения к серверу."));
    return CliCon->GetDateTime();
}

// ---- database ----

void TDB::SetDatabaseName(const QString &location)
{
    ibdb->setDatabaseName(location);
}

QString TDB::GetDatabaseName() const
{
    return ibdb->databaseName();
}

void TDB::Connect()
{
    // The open stays outside the try, so a failed open has nothing to close; every step after it
    // closes the attachment on failure.
    ibdb->open();
    try {
        // The read transaction starts here and stays open for the connection; GetInfo and the
        // other IBSQLS readers run on it.
        ibtrs->start();
        const QString verText = GetInfo(QStringLiteral("dbver"));
        bool ok = false;
        // The INFO version must parse as an integer of at least 1 after trimming; for example " 25
        // " gives 25, while text such as "x" raises.
        const int version = verText.trimmed().toInt(&ok);
        if (!ok)
            RaiseErrFmt(QStringLiteral("TDB.Connect: Версия базы \"%s\" не является числом."), {verText});
        if (version < 1)
            RaiseErrFmt(QStringLiteral("TDB.Connect: Недопустимая версия базы \"%d\": версии начинаются с 1. "
                                       "Обратитесь к разработчикам."),
                        {version});
        bool unfinished = false;
        // UpdateStatus is read only for versions above 1: 0 passes, 1 and 2 mark an unfinished
        // upgrade that passes only with ResumeUpgrade, and any other value raises.
        if (version > 1) {
            const QString statusText = GetInfo(QStringLiteral("UpdateStatus"));
            const int status = statusText.trimmed().toInt(&ok);
            if (!ok)
                RaiseErrFmt(QStringLiteral("База находится в неизвестном состоянии \"Код: %s\". Обратитесь к разработчикам."),
                            {statusText});
            switch (status) {
            case 0: break;
            case 1:
                // The status of a running upgrade, or of one that was killed: only another attachment can be
                // the process still upgrading.
                if (OtherAttachments() > 0)
                    RaiseErr(QStringLiteral("База сейчас обновляется. Запустите программу позже."));
                if (!ResumeUpgrade)
                    RaiseErr(QStringLiteral("Обновление базы с версии %1 было прервано и не завершено; сейчас его "
                                            "никто не выполняет. Чтобы завершить обновление, закройте все программы, "
                                            "работающие с базой, и выполните: dbadmin upgrade %2%3")
                                 .arg(version)
                                 .arg(GetDatabaseName(), UnfinishedUpgradeBackupText()));
                unfinished = true;
                break;
            case 2:
                if (!ResumeUpgrade) {
                    try {
                        RaiseErr(QStringLiteral("Шаг обновления с версии %1 завершился ошибкой. Команда dbadmin "
                                                "upgrade %2 повторит его и покажет причину.%3")
                                     .arg(version)
                                     .arg(GetDatabaseName(), UnfinishedUpgradeBackupText()));
                    } catch (...) {
                        RaiseErr(QStringLiteral("База испорчена последним обновлением. Обратитесь к разработчикам."));
                    }
                }
                unfinished = true;
                break;
            default:
                RaiseErrFmt(QStringLiteral("База находится в неизвестном состоянии \"Код: %d\". Обратитесь к разработчикам."),
                            {status});
            }
        }
        // An empty guid is replaced by a new braced upper-case UUID, committed at once through
        // SetInfo, so later connections read the same identifier.
        const QString guid = GetInfo(QStringLiteral("guid")).trimmed();
        if (!guid.isEmpty()) {
            Guid = QUuid::fromString(guid);
            GuidStr = guid;
        } else {
            Guid = QUuid::createUuid();
            if (Guid.isNull())
                RaiseErr(QStringLiteral("Creating GUID failed!"));
            GuidStr = Guid.toString(QUuid::WithBraces).toUpper();
            SetInfo(QStringLiteral("guid"), GuidStr, true);
        }
        // A database newer than DbVersion is refused; an older one goes through the installed
        // upgrade with NotifyPosition for progress, and the status is reset here only when the
        // version is already current.
        if (version > DbVersion)
            RaiseErr(QStringLiteral("Обнаружена слишком новая база."));
        if (version < DbVersion) {
            if (!m_upgrade)
                RaiseErr(QStringLiteral("TDB.Connect: Обновление базы данных недоступно."));
            m_upgrade(*this, version, NotifyPosition);
        } else if (unfinished) {
            // The last step commits the version together with the status; nothing is left to do.
            SetInfo(QStringLiteral("UpdateStatus"), QStringLiteral("0"), true);
        }
    } catch (...) {
        try {
            ibdb->close();
        } catch (...) {
            // The original error is what the user needs to see.
        }
        throw;
    }
    // Set only after every check passed, so Connected stays false for a refused database.
    m_connected = true;
}

QString TDB::UnfinishedUpgradeBackupText() const
{
    const QString location = GetDatabaseName();
    // Reading INFO does not change the gateway.
    TDB &self = const_cast<TDB &>(*this);
    // The backup is looked up by the version the interrupted upgrade started from, which
    // UpgradeBackup works out from the current dbver; with no backup file the text is empty and
    // the messages end after the command.
    const int from = UpgradeBackup::StartVersion(self, self.GetInfo(QStringLiteral("dbver")).trimmed().toInt());
    if (!UpgradeBackup::Exists(location, from))
        return QString();
    return QStringLiteral(" Резервная копия базы до обновления: %1. %2")
        .arg(UpgradeBackup::FileFor(location, from), UpgradeBackup::RestoreHint(location, from));
}

int TDB::OtherAttachments()
{
    // The information call's list includes this connection, hence minus one, clamped at zero;
    // three entries give two others.
    int others = std::max(0, int(ibdb->attachedUsers().size()) - 1);
    // The monitoring tables show every attachment to the administrator and the owner; others see their own.
    std::unique_ptr<FbTransaction> tr = ReadTrNew(*ibdb);
    // A transaction of its own, committed right after the count, leaves the long-lived read
    // transaction untouched.
    tr->start();
    auto q = SQLNew(*ibdb, *tr);
    q->setSQL(QStringLiteral("select count(*) from MON$ATTACHMENTS") + CRLF +
              QStringLiteral("where MON$ATTACHMENT_ID <> current_connection and MON$SYSTEM_FLAG = 0"));
    q->execQuery();
    // The larger of the two counts wins, since either source may see fewer attachments than there
    // are.
    others = std::max(others, int(q->field(0).toInt()));
    q->close();
    // The statement is released before its transaction is committed.
    q.reset();
    tr->commit();
    return others;
}

void TDB::Disconnect()
{
    // Connected turns false first, so it reads false even if closing the attachment raises.
    m_connected = false;
    SetUsrThroughView(*this, false);
    ibdb->close();
}

void TDB::SetCatalog(std::unique_ptr<TCatalog> catalog)
{
    m_catalog = std::move(catalog);
}

void TDB::Load()
{
    // Without an installed catalog, Load still marks the gateway loaded.
    if (m_catalog)
        m_catalog->Load();
    m_loaded = true;
}

void TDB::Clear()
{
    if (m_catalog)
        m_catalog->Clear();
    m_loaded = false;
}

// ---- transactions ----

void TDB::StartTransaction()
{
    // Work queued by BeforeCommit for an earlier transaction is dropped when a new one starts.
    m_beforeCommit.clear();
    ibtrc->start();
}

// Queues work to run just before the commit, at most once per key: a second call with a key
// already queued returns false and its work is dropped.
bool TDB::BeforeCommit(const QString &AKey, std::function<void()> AWork)
{
    for (const auto &w : std::as_const(m_beforeCommit))
        if (w.first == AKey)
            return false;
    m_beforeCommit.append({AKey, std::move(AWork)});
    return true;
}

// One process-wide hook, empty until assigned, called after each successful commit of the change
// transaction.
std::function<void()> &AfterCommit()
{
    static std::function<void()> f;
    return f;
}

void TDB::CommitTransaction()
{
    // Each item is taken off the queue before it runs, so work it queues still runs in this loop;
    // an exception leaves the remaining items queued and skips the commit.
    while (!m_beforeCommit.isEmpty())
        m_beforeCommit.takeFirst().second();
    ibtrc->commit();
    // The hook runs only when the commit returned without raising.
    if (AfterCommit())
        AfterCommit()();
}
void TDB::RollbackTransaction()
{
    m_beforeCommit.clear();
    ibtrc->rollback();
}
bool TDB::ActiveTransaction() const { return ibtrc->active(); }

// A new statement owned by the caller, on the read transaction by default or on the change
// transaction when AChangeTR is set; the shared IBSQLS and IBSQLC are left alone.
std::unique_ptr<FbStatement> TDB::CreateIBSQLS(bool AChangeTR)
{
    return SQLNew(*ibdb, AChangeTR ? *ibtrc : *ibtrs);
}

std::unique_ptr<FbStatement> TDB::CreateIBSQLC(FbTransaction *tr)
{
    return SQLNew(*ibdb, tr ? *tr : *ibtrc);
}

std::unique_ptr<FbTransaction> TDB::CreateChTr()
{
    return ChangeTrNew(*ibdb);
}

// ---- INFO ----

QString TDB::GetInfo(const QString &ASId)
{
    // Reuses IBSQLS and closes it both on a missing row and on success, so the next reader finds
    // it closed.
    FbStatement &q = *IBSQLS;
    q.setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = :INFO_SID"));
    q.setParam(QStringLiteral("INFO_SID"), ASId);
    q.execQuery();
    if (q.eof()) {
        q.close();
        RaiseErrFmt(QStringLiteral("TMain.GetInfo: Параметр \"%s\" не найден в БД."), {ASId});
    }
    const QString value = q.field(0).toString();
    q.close();
    return value;
}

void TDB::SetInfo(const QString &ASId, const QString &AValue, bool ACommit)
{
    // With ACommit the update gets its own change transaction, committed here (running
    // BeforeCommit work and the AfterCommit hook); without it the change stays in the caller's
    // transaction.
    if (ACommit)
        StartTransaction();
    try {
        FbStatement &q = *IBSQLC;
        q.setSQL(QStringLiteral("update INFO set INFO_VALUE = :INFO_VALUE where INFO_SID = :INFO_SID"));
        q.setParam(QStringLiteral("INFO_VALUE"), AValue);
        q.setParam(QStringLiteral("INFO_SID"), ASId);
        q.execQuery();
        // A missing INFO row is an error; the row is never inserted.
        if (q.rowsAffected() == 0)
            RaiseErrFmt(QStringLiteral("TMain.SetInfo: Параметр \"%s\" не найден в БД."), {ASId});
        if (ACommit)
            CommitTransaction();
    } catch (...) {
        // Rolls back only a transaction this call started; a rollback failure is ignored so that
        // the first error is rethrown.
        if (ACommit && ActiveTransaction()) {
            try {
                RollbackTransaction();
            } catch (...) {
            }
        }
        throw;
    }
}

// ---- sequences ----

qint64 TDB::GetGenId(const QString &AGenName, int AInc)
{
    // Name and increment are written into the text, not bound; gen_id advances the sequence by
    // AInc and returns the new value, so an AInc of 0 reads the current value.
    FbStatement &q = *IBSQLS;
    q.setSQL(Format(QStringLiteral("select gen_id(%s, %d) from RDB$DATABASE"), {AGenName, AInc}));
    q.execQuery();
    const qint64 v = q.field(0).toInt();
    q.close();
    return v;
}

void TDB::SetGenId(const QString &AGenName, qint64 AValue)
{
    FbStatement &q = *IBSQLC;
    // Runs on the change transaction, which the caller starts and ends.
    q.setSQL(Format(QStringLiteral("ALTER SEQUENCE %s RESTART WITH %d"), {AGenName, AValue}));
    q.execQuery();
}

// ---- statement builders ----

QString TDB::InsRowText(const QString &ATable, const QStringList &AFields, const QString &AKeyText)
{
    // Example: table T, fields {A, B} and key text 5 give "insert into T (", "T_ID,", "A,", "B",
    // ") values (", "5,", ":A,", ":B", ")". The key column is always the table name plus _ID and
    // its value is literal text.
    QStringList lines;
    lines << QStringLiteral("insert into ") + ATable + QStringLiteral(" (");
    lines << ATable + QStringLiteral("_ID,");
    for (qsizetype i = 0; i < AFields.size(); ++i)
        lines << AFields[i] + (i + 1 < AFields.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(") values (");
    lines << AKeyText + QStringLiteral(",");
    for (qsizetype i = 0; i < AFields.size(); ++i)
        lines << QStringLiteral(":") + AFields[i] + (i + 1 < AFields.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(")");
    return lines.join(CRLF);
}

QString TDB::UpdRowsText(const QString &ATable, const QStringList &AFields, const QStringList &AWhereFields)
{
    // Set parameters carry the field names and where parameters the prefix w, so a field both set
    // and tested binds two values: "A = :A" and "A = :wA". With no where fields every row is
    // updated.
    QStringList lines{Format(QStringLiteral("update %s set"), {ATable})};
    for (qsizetype i = 0; i < AFields.size(); ++i)
        lines << Format(QStringLiteral("%s = :%s%s"),
                        {AFields[i], AFields[i], i + 1 < AFields.size() ? QStringLiteral(",") : QString()});
    if (!AWhereFields.isEmpty())
        lines << whereLines(AWhereFields, QStringLiteral("w"));
    return lines.join(CRLF);
}

QString TDB::DelRowsText(const QString &ATable, const QStringList &AWhereFields)
{
    QStringList lines{Format(QStringLiteral("delete from %s"), {ATable})};
    // Where parameters have no prefix here; an empty list leaves a bare "where".
    lines << whereLines(AWhereFields, QString());
    return lines.join(CRLF);
}

QString TDB::SelValsText(const QString &ASelField, const QString &ATable, const QStringList &AWhereFields)
{
    QStringList lines{QStringLiteral("select ") + ASelField, QStringLiteral("from ") + ATable};
    lines << whereLines(AWhereFields, QString());
    return lines.join(CRLF);
}

void TDB::bindAll(FbStatement &q, const QStringList &names, const QList<Variant> &values, const QString &prefix)
{
    // Binds by position: values[i] goes to the parameter prefix + names[i], which is why the
    // callers check the counts first.
    for (qsizetype i = 0; i < names.size(); ++i)
        q.setParam(prefix + names[i], values[i]);
}

qint64 TDB::InsRow(const QString &ATable, const QStringList &AFields, const QList<Variant> &AValues,
                   bool AReturnPKId)
{
    checkPairs("InsRow", AFields, AValues);
    if (AFields.isEmpty())
        RaiseErr(QStringLiteral("TDB.InsRow: Не заданы поля."));
    // With AReturnPKId the key is drawn from the table's _ID sequence first and written as a
    // literal so that it can be returned; otherwise the server draws it inside the insert and the
    // call returns 0.
    qint64 id = 0;
    QString keyText;
    if (AReturnPKId) {
        id = GetGenId(ATable + QStringLiteral("_ID"), 1);
        keyText = QString::number(id);
    } else {
        keyText = QStringLiteral("gen_id(") + ATable + QStringLiteral("_ID,1)");
    }
    FbStatement &q = *IBSQLC;
    q.setSQL(InsRowText(ATable, AFields, keyText));
    bindAll(q, AFields, AValues, QString());
    q.execQuery();
    return id;
}

void TDB::UpdRows(const QString &ATable, const QStringList &AFields, const QList<Variant> &AValues,
                  const QStringList &AWhereFields, const QList<Variant> &AWhereValues, qint64 ARowsAffected)
{
    checkPairs("UpdRows", AFields, AValues);
    checkPairs("UpdRows", AWhereFields, AWhereValues);
    FbStatement &q = *IBSQLC;
    q.setSQL(UpdRowsText(ATable, AFields, AWhereFields));
    bindAll(q, AFields, AValues, QString());
    bindAll(q, AWhereFields, AWhereValues, QStringLiteral("w"));
    q.execQuery();
    // A count of -1 skips the check; a differing count raises after the update ran, leaving the
    // change in the caller's transaction to roll back.
    if (ARowsAffected != -1 && q.rowsAffected() != ARowsAffected)
        RaiseErrFmt(QStringLiteral("В таблице \"%s\" обновилось не %d записей, а %d записей."),
                    {ATable, ARowsAffected, q.rowsAffected()});
}

void TDB::DelRows(const QString &ATable, const QStringList &AWhereFields, const QList<Variant> &AWhereValues,
                  qint64 ARowsAffected)
{
    checkPairs("DelRows", AWhereFields, AWhereValues);
    FbStatement &q = *IBSQLC;
    q.setSQL(DelRowsText(ATable, AWhereFields));
    bindAll(q, AWhereFields, AWhereValues, QString());
    q.execQuery();
    if (ARowsAffected != -1 && q.rowsAffected() != ARowsAffected)
        RaiseErrFmt(QStringLiteral("В таблице \"%s\" удалилось не %d записей, а %d записей."),
                    {ATable, ARowsAffected, q.rowsAffected()});
}

Variant TDB::SelVals(const QString &ASelField, const QString &ATable, const QStringList &AWhereFields,
                     const QList<Variant> &AWhereValues)
{
    checkPairs("SelVals", AWhereFields, AWhereValues);
    FbStatement &q = *IBSQLS;
    q.setSQL(SelValsText(ASelField, ATable, AWhereFields));
    // Binding and execution sit inside the try so that any failure closes the shared statement
    // before rethrowing; only the first row's first column is returned.
    try {
        bindAll(q, AWhereFields, AWhereValues, QString());
        q.execQuery();
        if (q.eof())
            RaiseErr(QStringLiteral("TMain.SelVals: Запрос вернул пустой результат."));
        const Variant v = q.field(0);
        q.close();
        return v;
    } catch (...) {
        q.close();
        throw;
    }
}

void TDB::ExecSQL(const QString &AFormat, const QVariantList &AArgs, qint64 ARowsAffected)
{
    FbStatement &q = *IBSQLC;
    // The whole statement comes from Format with the arguments written into the text; nothing is
    // bound.
    q.setSQL(Format(AFormat, AArgs));
    q.execQuery();
    if (ARowsAffected != -1 && q.rowsAffected() != ARowsAffected)
        RaiseErrFmt(QStringLiteral("Не удалось обновить нужное количество записей (%d из %d)."),
                    {q.rowsAffected(), ARowsAffected});
}

// ---- users ----

bool TDB::Login(const Variant &ALog, const Variant &APas)
{
    FbStatement &q = *IBSQLS;
    q.setSQL(QStringLiteral(
        "select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN and USR_PAS = :USR_PAS"));
    q.setParam(QStringLiteral("USR_LOGIN"), ALog);
    q.setParam(QStringLiteral("USR_PAS"), APas);
    q.execQuery();
    // A match sets the current user and passes the login to THistTrigger; a miss clears both user
    // fields so that no earlier user stays current.
    const bool found = !q.eof();
    if (found) {
        CurrentUserId = q.field(0).toInt();
        CurrentUserName = q.field(1).toString();
        q.close();
        THistTrigger::SetUser(*this, ALog.toString());
        return true;
    } else {
        CurrentUserId = 0;
        CurrentUserName.clear();
    }
    q.close();
    return found;
}
