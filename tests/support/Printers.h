#pragma once

#include "foundation/ExceptionPos.h"
#include "foundation/Variant.h"

#include <QString>

#include <ostream>

// Readable values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const Variant &v, std::ostream *os)
{
    *os << v.debugText().toStdString();
}

// Runs f and returns the message chain of the error it raises (empty when it raises nothing).
#define ERROR_TEXT_OF(stmt) ([&]() -> QString { try { stmt; } catch (...) { return ErrorText(std::current_exception()); } return QString(); }())
