#pragma once

#include <QString>

class TDB;

// Where a gateway reads the users' public columns (names, logins, groups, rights flags) from: USR, or the view
// USRPUB (every column of USR but the password digest) for a person signed in as their own database account
// without the rights-window right, who may not read USR itself. The sign-in sets it; disconnecting the gateway
// clears it. UI thread, like the gateway.
//
//   q->setSQL("select USR_NAME from " + UsrTable(DB()) + " where USR_ID = :USR_ID");
QString UsrTable(const TDB &ADb);
void SetUsrThroughView(const TDB &ADb, bool AOn);
