#pragma once

#include "client/engine/Rec.h"

// A record of USR: the password column is written as the hash of the typed text (TCrypt::SHAStr with the client's
// context); an unchanged password item is not written at all, so the stored hash stays.
class TRecUsr : public TRec
{
public:
    using TRec::TRec;

protected:
    void SetParam(TRecItem *ARecItem) override;
};
