/*
 * Chooses the credentials before the login card, looks a login up in USRPUB and re-attaches the
 * gateway as that person's own server account. SignIn calls FindPerson, then PersonParams, then
 * Reattach. Only after the attach succeeds does it set the current user, the through-view flag and
 * the history trigger's user. A refusal leaves the earlier attachment and current user as they
 * were.
 */
#include "client/engine/SignIn.h"

#include "client/core/DB.h"
#include "client/core/HistTrigger.h"
#include "client/core/Reattach.h"
#include "client/core/UpgradeBackup.h"
#include "client/core/UsrTable.h"
#include "client/engine/DbAccounts.h"
#include "foundation/DBFactory.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbLogin.h"
#include "foundation/firebird/FbStatement.h"

namespace {

// An empty column reads as false instead of being converted.
bool Flag(const Variant &AValue)
{
    return !AValue.isEmpty() && AValue.toBool();
}

} // namespace

bool TSignIn::PersonAccounts(const QString &ALocation)
{
    return UpgradeBackup::IsServerLocation(ALocation);
}

bool TSignIn::ReaderConfigured()
{
    return !ReadReaderCredentials().user.isEmpty();
}

QStringList TSignIn::BeforeLoginParams()
{
    const DbCredentials reader = ReadReaderCredentials();
    // A reader user with no name falls back to the database credentials, and the reader's password
    // is then ignored.
    if (!reader.user.isEmpty())
        return DbParams(reader.user, reader.password);
    const DbCredentials c = ReadDbCredentials();
    return DbParams(c.user, c.password);
}

bool TSignIn::FindPerson(TDB &ADb, const QString &ALogin, TPerson &APerson)
{
    auto q = ADb.CreateIBSQLS();
    q->setSQL(QStringLiteral("select USR_ID, USR_NAME, USR_CONF, USR_ACC from USRPUB where USR_LOGIN = :USR_LOGIN"));
    q->setParam(QStringLiteral("USR_LOGIN"), ALogin);
    int found = 0;
    // Counts every matching row while the fields keep the last row's values, so a login shared by
    // two rows fills APerson yet returns false.
    for (q->execQuery(); !q->eof(); q->next(), ++found) {
        APerson.UsrId = q->field(0).toInt();
        APerson.Name = q->field(1).toString();
        APerson.Acc = Flag(q->field(3));
        // The rights-window right (USR_ACC) also grants the administrator role, besides USR_CONF.
        APerson.Admin = Flag(q->field(2)) || APerson.Acc;
    }
    q->close();
    return found == 1;
}

QStringList TSignIn::PersonParams(TDB &ADb, const TPerson &APerson, const QString &APassword)
{
    // Schema changes and the management of accounts need the database's administrator role, asked for at attach;
    // the server ignores it for an account it was not granted to.
    return DbParams(TDbAccounts(ADb).AccountName(APerson.UsrId), APassword,
                    APerson.Admin ? QStringLiteral("RDB$ADMIN") : QString());
}

bool TSignIn::SignIn(TDB &ADb, const QString &ALogin, const QString &APassword)
{
    TPerson person;
    // The server refuses an empty password to every account; asking it would only cost a round trip.
    if (ALogin.isEmpty() || APassword.isEmpty() || !FindPerson(ADb, ALogin, person))
        return false;
    const QStringList params = PersonParams(ADb, person, APassword);
    try {
        Reattach(ADb, params);
    } catch (const EFbError &e) {
        if (IsLoginRefused(e))
            return false;
        throw;
    }
    ADb.CurrentUserId = person.UsrId;
    ADb.CurrentUserName = person.Name;
    SetUsrThroughView(ADb, !person.Acc);
    THistTrigger::SetUser(ADb, ALogin);
    return true;
}
