#pragma once

#include "foundation/ExceptionPos.h"

#include <QString>

#include <functional>

// The message of the system's error AFn raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &AFn)
{
    try {
        AFn();
    } catch (const ExceptionPos &e) {
        return e.message();
    }
    return QString();
}
