#pragma once

#include "client/core/DB.h"

#include <type_traits>

// Runs AWork in the gateway's change transaction: committed when AWork returns (its result is passed on), rolled
// back when it throws, and the error passed on as it was (a failing rollback does not hide it).
//
//   const qint64 id = InChangeTransaction(DB(), [&] { return DB().InsRow("TMDC", {"TMDC_NAME"}, {name}, true); });
template <typename Work>
decltype(auto) InChangeTransaction(TDB &ADB, Work &&AWork)
{
    ADB.StartTransaction();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            AWork();
            ADB.CommitTransaction();
        } else {
            auto result = AWork();
            ADB.CommitTransaction();
            return result;
        }
    } catch (...) {
        if (ADB.ActiveTransaction()) {
            try {
                ADB.RollbackTransaction();
            } catch (...) {
            }
        }
        throw;
    }
}
