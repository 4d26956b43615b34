#pragma once

#include "client/engine/Rec.h"

// A record of USR: the password column is written as the hash of the typed text (TCrypt::SHAStr with the client's
// context); an unchanged password item is not written at all, so the stored hash stays. Every write keeps the
// users sound (UsrAdmin): a login written is not another user's, a new user has a login, and the last user with
// the rights-window right (USR_ACC) does not lose it.
class TRecUsr : public TRec
{
public:
    using TRec::TRec;

protected:
    void SetParam(TRecItem *ARecItem) override;
    void CheckInsert() override;
    void CheckUpdate() override;
};
