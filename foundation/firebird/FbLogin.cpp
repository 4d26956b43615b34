/*
 * A refused attach is recognised by isc_login among the error's codes.
 */
#include "foundation/firebird/FbLogin.h"

#include "foundation/firebird/FbError.h"

#include <ibase.h>

bool IsLoginRefused(const EFbError &AError)
{
    return AError.hasGdsCode(isc_login);
}
