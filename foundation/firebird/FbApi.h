#pragma once

// The only place that includes the Firebird client headers. Everything above the Firebird layer works with
// FbDatabase, FbTransaction, FbStatement and EFbError.
#include <firebird/Interface.h>

#include <QString>

namespace FbApi {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *dispatcher();

// A status vector owned for the duration of one call sequence. check() turns a failure into EFbError carrying
// the server's text and the failing SQL.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed() const;
    // Raises EFbError when the last call failed; `sql` names the statement for the error.
    void check(const QString &sql = QString());
    void clear() { m_wrapper.clearException(); }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Releases a reference-counted or disposable Firebird interface pointer.
template<typename T>
void releaseRef(T *&p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace FbApi
