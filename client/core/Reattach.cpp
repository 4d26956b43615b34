/*
 * Moves a gateway to new connection parameters. When the server refuses them, it attaches again
 * with the previous parameters and its read transaction, then rethrows the refusal.
 */
#include "client/core/Reattach.h"

#include "client/core/DB.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbTransaction.h"

#include <exception>

void Reattach(TDB &ADb, const QStringList &AParams)
{
    FbDatabase &db = ADb.Database();
    const QStringList previous = db.params();
    db.close();
    try {
        db.setParams(AParams);
        db.open();
    } catch (...) {
        // Captured first so that the caller receives the refusal, not some failure while attaching
        // again with the old parameters.
        const std::exception_ptr refused = std::current_exception();
        db.setParams(previous);
        try {
            db.open();
            ADb.ReadTr().start();
        } catch (...) {
            // The refusal is what the caller needs to hear; the gateway stays closed.
        }
        std::rethrow_exception(refused);
    }
    // The read transaction starts only once the new attachment is open.
    ADb.ReadTr().start();
}
