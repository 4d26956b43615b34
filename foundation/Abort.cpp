/*
 * Implements the silent abort. Abort throws EAbort. IsAbort rethrows a captured exception to test
 * its type, returning false for a null pointer or any other type.
 */
#include "foundation/Abort.h"

const char *EAbort::what() const noexcept
{
    return "Операция прервана.";
}

void Abort()
{
    throw EAbort();
}

bool IsAbort(std::exception_ptr e)
{
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}
