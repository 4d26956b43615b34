/*
 * Provides the process-wide Firebird entry points, each fetched once on first use through a
 * function-local static. It also provides the Status wrapper, whose check() turns a failed call
 * into EFbError carrying the formatted server text and the error codes.
 */
#include "foundation/firebird/FbApi.h"

#include "foundation/firebird/FbError.h"

#include <QVector>

namespace FbApi {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *dispatcher()
{
    // One dispatcher for the process; released by the client library at exit.
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status()
{
    m_status->dispose();
}

bool Status::failed() const
{
    return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void Status::check(const QString &sql)
{
    if (!failed())
        return;
    char buf[4096];
    // formatStatus gets one byte less than the buffer, and the terminator is placed inside the
    // buffer whatever length it reports.
    unsigned len = util()->formatStatus(buf, sizeof(buf) - 1, m_status);
    buf[len < sizeof(buf) ? len : sizeof(buf) - 1] = 0;
    QString text = QString::fromUtf8(buf).trimmed();

    QVector<qint64> codes;
    const intptr_t *v = m_wrapper.getErrors();
    // The error vector holds kind-argument entries up to isc_arg_end; a cstring entry carries a
    // length and a pointer, so it takes three slots.
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes << qint64(v[1]);
        if (kind == isc_arg_cstring)
            v += 3;
        else
            v += 2;
    }
    m_wrapper.clearException();
    throw EFbError(text, codes, sql, std::current_exception());
}

} // namespace FbApi
