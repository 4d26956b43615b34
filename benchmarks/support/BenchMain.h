#pragma once

#include "foundation/ExceptionPos.h"

#include <cstdio>
#include <exception>

// The body of a benchmark's main(): runs ARun (the application object already made); an error ends the benchmark
// with its text on stderr, prefixed with the benchmark's name, and exit code 1.
template <typename Run>
int RunBench(const char *AName, Run &&ARun)
{
    try {
        ARun();
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", AName, qPrintable(ErrorText(std::current_exception())));
        return 1;
    }
    return 0;
}
