/*
 * Manages one Firebird transaction: start builds a parameter buffer from the names given at
 * construction and starts it on the database's attachment. commit, rollback or releaseHandles end
 * it. The handle is null while no transaction runs, which is what active() reports. The database
 * hears of each ending through transactionEnding and clears the pointers through databaseGone.
 * FbTransactionGuard pairs a start with a rollback on every path that misses its commit.
 */
#include "foundation/firebird/FbTransaction.h"

#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbApi.h"
#include "foundation/firebird/FbDatabase.h"

using namespace Firebird;

FbTransaction::FbTransaction(FbDatabase &db, QStringList params) : m_db(&db), m_params(std::move(params))
{
    m_db->attach(this);
}

FbTransaction::~FbTransaction()
{
    releaseHandles();
    if (m_db)
        m_db->detach(this);
}

ITransaction *FbTransaction::handle() const
{
    if (!m_tr)
        RaiseErr(QStringLiteral("Транзакция не запущена."));
    return m_tr;
}

QByteArray FbTransaction::buildTpb() const
{
    QByteArray tpb;
    // The buffer is the version byte followed by one byte per name. Names are trimmed and compared
    // in lower case, so ' NoWait ' counts, and an unknown name raises before anything starts.
    tpb.append(char(isc_tpb_version3));
    for (const QString &raw : m_params) {
        const QString p = raw.trimmed().toLower();
        if (p == QLatin1String("read")) tpb.append(char(isc_tpb_read));
        else if (p == QLatin1String("write")) tpb.append(char(isc_tpb_write));
        else if (p == QLatin1String("read_committed")) tpb.append(char(isc_tpb_read_committed));
        else if (p == QLatin1String("rec_version")) tpb.append(char(isc_tpb_rec_version));
        else if (p == QLatin1String("no_rec_version")) tpb.append(char(isc_tpb_no_rec_version));
        else if (p == QLatin1String("nowait")) tpb.append(char(isc_tpb_nowait));
        else if (p == QLatin1String("wait")) tpb.append(char(isc_tpb_wait));
        else if (p == QLatin1String("concurrency")) tpb.append(char(isc_tpb_concurrency));
        else if (p == QLatin1String("consistency")) tpb.append(char(isc_tpb_consistency));
        else RaiseErrFmt(QStringLiteral("Неизвестный параметр транзакции \"%s\"."), {raw});
    }
    return tpb;
}

void FbTransaction::start()
{
    if (!m_db)
        RaiseErr(QStringLiteral("База данных транзакции уничтожена."));
    if (m_tr)
        RaiseErr(QStringLiteral("Транзакция уже запущена."));
    const QByteArray tpb = buildTpb();
    FbApi::Status st;
    ITransaction *tr = m_db->attachment()->startTransaction(&st, unsigned(tpb.size()),
                                                            reinterpret_cast<const unsigned char *>(tpb.constData()));
    st.check();
    m_tr = tr;
}

void FbTransaction::end(bool commit)
{
    ITransaction *tr = handle();
    // The database is told before the handle ends, also when the commit then fails.
    m_db->transactionEnding(this);
    FbApi::Status st;
    if (commit)
        tr->commit(&st);
    else
        tr->rollback(&st);
    if (!st.failed()) {
        m_tr = nullptr; // commit and rollback release the interface
        return;
    }
    // A failed commit leaves the transaction active: the caller may still roll it back.
    if (!commit) {
        FbApi::releaseRef(m_tr);
    }
    st.check();
}

void FbTransaction::commit() { end(true); }
void FbTransaction::rollback() { end(false); }

void FbTransaction::commitRetaining()
{
    ITransaction *tr = handle();
    FbApi::Status st;
    tr->commitRetaining(&st);
    st.check();
}

void FbTransaction::releaseHandles()
{
    // Does nothing when no transaction runs, so a second call or the destructor after commit has
    // no effect.
    if (!m_tr)
        return;
    if (m_db)
        m_db->transactionEnding(this);
    FbApi::Status st;
    // Uncommitted work is rolled back; the handle is forgotten even when the rollback fails.
    m_tr->rollback(&st);
    if (st.failed())
        FbApi::releaseRef(m_tr);
    m_tr = nullptr;
}

void FbTransaction::databaseGone()
{
    m_tr = nullptr;
    m_db = nullptr;
}

FbTransactionGuard::FbTransactionGuard(FbTransaction &tr) : m_tr(tr)
{
    // An already running transaction is joined, not restarted; the guard still commits or rolls it
    // back.
    if (!m_tr.active())
        m_tr.start();
}

FbTransactionGuard::~FbTransactionGuard()
{
    // Rolls back only when commit was not reached and the transaction still runs. A commit that
    // raised leaves m_done false, so the work is rolled back here.
    if (!m_done && m_tr.active()) {
        try {
            m_tr.rollback();
        } catch (...) {
            // Rolling back during unwinding must not throw; the handle is released either way.
        }
    }
}

void FbTransactionGuard::commit()
{
    m_tr.commit();
    m_done = true;
}
