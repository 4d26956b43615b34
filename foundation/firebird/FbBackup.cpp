/*
 * Runs a server-side backup through the Firebird services manager. It builds an attach block from
 * the user name and password, attaches to the host's manager, and starts the backup with verbose
 * output. It then reads that output until the service reports an empty line. Guards dispose the
 * builders and detach the service on every exit, including raised errors.
 */
#include "foundation/firebird/FbBackup.h"

#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbApi.h"

using namespace Firebird;

namespace {

struct XpbGuard
{
    IXpbBuilder *b;
    ~XpbGuard() { b->dispose(); }
};

struct ServiceGuard
{
    IService *s = nullptr;
    // Release is called only when detach fails; a successful detach is taken as freeing the
    // interface.
    ~ServiceGuard()
    {
        if (s) {
            FbApi::Status st;
            s->detach(&st);
            if (st.failed())
                s->release();
        }
    }
};

// Both calls share the status, so the single check after them reports either failure.
QByteArray buffer(IXpbBuilder *b, FbApi::Status &st)
{
    const unsigned char *data = b->getBuffer(&st);
    const unsigned len = b->getBufferLength(&st);
    st.check();
    return QByteArray(reinterpret_cast<const char *>(data), int(len));
}

} // namespace

void FbBackup::Run(const QString &host, const QStringList &params, const QString &databasePath,
                   const QString &backupPath)
{
    FbApi::Status st;
    IXpbBuilder *attach = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    st.check();
    XpbGuard attachGuard{attach};
    for (const QString &p : params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        // Names are trimmed and matched case-insensitively; a text without "=" gets an empty
        // value, and names other than user_name and password are skipped.
        const QString name = (eq < 0 ? p : p.left(eq)).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : p.mid(eq + 1).toUtf8();
        if (name == QLatin1String("user_name"))
            attach->insertString(&st, isc_spb_user_name, value.constData());
        else if (name == QLatin1String("password"))
            attach->insertString(&st, isc_spb_password, value.constData());
        st.check();
    }
    attach->insertTag(&st, isc_spb_utf8_filename);
    st.check();
    const QByteArray spb = buffer(attach, st);

    // An empty host attaches to the local service manager; dbserver gives dbserver:service_mgr.
    const QByteArray manager = (host.isEmpty() ? QStringLiteral("service_mgr") : host + QStringLiteral(":service_mgr"))
                                   .toUtf8();
    ServiceGuard svc;
    svc.s = FbApi::dispatcher()->attachServiceManager(&st, manager.constData(), unsigned(spb.size()),
                                                      reinterpret_cast<const unsigned char *>(spb.constData()));
    st.check();

    IXpbBuilder *start = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    st.check();
    XpbGuard startGuard{start};
    start->insertTag(&st, isc_action_svc_backup);
    start->insertString(&st, isc_spb_dbname, databasePath.toUtf8().constData());
    start->insertString(&st, isc_spb_bkp_file, backupPath.toUtf8().constData());
    // With its progress lines the service's output ends only when the backup has ended.
    start->insertTag(&st, isc_spb_verbose);
    st.check();
    const QByteArray action = buffer(start, st);
    svc.s->start(&st, unsigned(action.size()), reinterpret_cast<const unsigned char *>(action.constData()));
    st.check();

    // The service runs until its output is read to the end; an error of the backup ends the query with it.
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char out[4096];
    for (;;) {
        svc.s->query(&st, 0, nullptr, sizeof items, items, sizeof out, out);
        st.check();
        if (out[0] != isc_info_svc_line)
            break;
        // Each reply starts with the line tag and a two-byte little-endian length: bytes 0x2A 0x01
        // give 298. A zero length means the output is exhausted.
        const unsigned len = out[1] | (unsigned(out[2]) << 8);
        if (len == 0)
            break;
    }
}
