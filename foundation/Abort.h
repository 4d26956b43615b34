#pragma once

#include <exception>

// The silent abort: an error that ends the current operation without a message. The application's exception
// handler and ShowException ignore it. Raised, for example, when the connection closes while a request waits for
// its answer.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override;
};

[[noreturn]] void Abort();

// Whether `e` is a silent abort.
bool IsAbort(std::exception_ptr e);
