#include "client/engine/DbAccounts.h"

#include "client/core/DB.h"
#include "client/core/UpgradeBackup.h"
#include "client/engine/DbGrants.h"
#include "client/engine/RecUsr.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

TDbAccounts::TDbAccounts(TDB &ADb) : m_db(ADb) {}

bool TDbAccounts::Enabled() const
{
    return UpgradeBackup::IsServerLocation(m_db.GetDatabaseName());
}

QString TDbAccounts::Tag()
{
    if (m_tag.isEmpty()) {
        auto q = m_db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'AccTag'"));
        q->execQuery();
        const QString tag = q->eof() ? QString() : q->field(0).toString().trimmed();
        q->close();
        // Only letters and digits: the tag becomes part of an identifier.
        bool plain = !tag.isEmpty() && tag.size() <= 16;
        for (const QChar c : tag)
            plain = plain && c.isLetterOrNumber() && c.unicode() < 128;
        if (!plain)
            RaiseErr(QStringLiteral("В базе нет метки учетных записей (INFO \"AccTag\"). Обновите базу: dbadmin "
                                    "upgrade МЕСТО"));
        m_tag = tag.toUpper();
    }
    return m_tag;
}

QString TDbAccounts::AccountName(qint64 AUsrId)
{
    return QStringLiteral("NX%1_%2").arg(Tag()).arg(AUsrId);
}

bool TDbAccounts::Exists(const QString &AAccount)
{
    return Enabled() && Exists(AAccount, false);
}

bool TDbAccounts::Exists(const QString &AAccount, bool AInChange)
{
    // Inside a change the change transaction asks: the read transaction may have started before the account was
    // made, and a drop would then be skipped.
    auto q = AInChange ? m_db.CreateIBSQLC() : m_db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :NAME"));
    q->setParam(QStringLiteral("NAME"), AAccount);
    q->execQuery();
    const bool found = !q->eof();
    q->close();
    return found;
}

void TDbAccounts::Exec(const QString &ASQL)
{
    auto q = m_db.CreateIBSQLC();
    q->setSQL(ASQL);
    q->execQuery();
}

void TDbAccounts::SetPassword(qint64 AUsrId, const QString &APassword)
{
    if (!Enabled() || APassword.isEmpty())
        return;
    const QString account = AccountName(AUsrId);
    // The password is a literal of the statement (user management takes no parameters): quotes doubled.
    const QString literal = QLatin1Char('\'') + QString(APassword).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
    Exec(QStringLiteral("%1 USER %2 PASSWORD %3 USING PLUGIN Srp")
             .arg(Exists(account, true) ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), account, literal));
    TDbGrants(m_db).ApplyUser(AUsrId, account);
}

void TDbAccounts::SyncGrants(qint64 AUsrId)
{
    if (!Enabled())
        return;
    const QString account = AccountName(AUsrId);
    if (Exists(account))
        TDbGrants(m_db).ApplyUser(AUsrId, account);
}

void TDbAccounts::Drop(qint64 AUsrId)
{
    if (!Enabled())
        return;
    const QString account = AccountName(AUsrId);
    if (!Exists(account, true))
        return;
    Exec(QStringLiteral("REVOKE ALL ON ALL FROM %1").arg(account));
    Exec(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(account));
}

qint64 TDbAccounts::SaveUser(TRecUsr &ARec, const QString *APassword)
{
    TDB &db = DB();
    db.StartTransaction();
    try {
        ARec.Post();
        TDbAccounts accounts(db);
        if (APassword)
            accounts.SetPassword(ARec.RecId(), *APassword);
        else
            accounts.SyncGrants(ARec.RecId());
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    return ARec.RecId();
}

void TDbAccounts::DropUser(qint64 AUsrId)
{
    TDB &db = DB();
    db.StartTransaction();
    try {
        TDbAccounts(db).Drop(AUsrId);
        db.DelRows(QStringLiteral("USR"), {QStringLiteral("USR_ID")}, {AUsrId}, 1);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
}
