/*
 * Manages one Firebird attachment and the transactions and statements registered on it. open and
 * createDatabase build a parameter block from the name=value texts and attach through the
 * dispatcher. close and dropDatabase first release every registered statement and then every
 * transaction. The destructor closes and then tells each dependent still registered that the
 * database is gone; transactionEnding closes the statements that use a transaction before that
 * transaction ends.
 */
#include "foundation/firebird/FbDatabase.h"

#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbApi.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <algorithm>

using namespace Firebird;

FbDatabase::FbDatabase() = default;

FbDatabase::~FbDatabase()
{
    try {
        close();
    } catch (...) {
        // A failing detach while destroying cannot be reported; the handles are released regardless.
    }
    // Dependents that outlive us must not call back into a destroyed database.
    for (FbTransaction *t : m_transactions)
        t->databaseGone();
    for (FbStatement *s : m_statements)
        s->databaseGone();
}

IAttachment *FbDatabase::attachment() const
{
    // Every operation that needs the attachment goes through here, so using the database before
    // open raises.
    if (!m_att)
        RaiseErr(QStringLiteral("База данных не подключена."));
    return m_att;
}

bool FbDatabase::cancelOperation()
{
    FbApi::Status st;
    // A failure with isc_nothing_to_cancel means nothing was running and becomes false; any other
    // failure is raised again.
    attachment()->cancelOperation(&st, fb_cancel_raise);
    try {
        st.check();
    } catch (const EFbError &e) {
        if (e.hasGdsCode(isc_nothing_to_cancel))
            return false;
        throw;
    }
    return true;
}

QByteArray FbDatabase::buildDpb(bool create, int pageSize) const
{
    FbApi::Status st;
    IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    // The guard disposes the builder on every exit, including when an unknown parameter raises.
    struct Guard { IXpbBuilder *b; ~Guard() { b->dispose(); } } guard{dpb};

    for (const QString &p : m_params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        // Names are trimmed and lower-cased, so " User_Name =x" is accepted; any name other than
        // the four known ones raises.
        const QString name = (eq < 0 ? p : p.left(eq)).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : p.mid(eq + 1).toUtf8();
        if (name == QLatin1String("user_name"))
            dpb->insertString(&st, isc_dpb_user_name, value.constData());
        else if (name == QLatin1String("password"))
            dpb->insertString(&st, isc_dpb_password, value.constData());
        else if (name == QLatin1String("lc_ctype"))
            dpb->insertString(&st, isc_dpb_lc_ctype, value.constData());
        else if (name == QLatin1String("sql_role_name"))
            dpb->insertString(&st, isc_dpb_sql_role_name, value.constData());
        else
            RaiseErrFmt(QStringLiteral("Неизвестный параметр подключения к базе данных \"%s\"."), {name});
        st.check();
    }
    // Marks the file name as UTF-8, matching the m_name.toUtf8() passed to attach and create.
    dpb->insertInt(&st, isc_dpb_utf8_filename, 1);
    // Page size, dialect 3 and the UTF8 default character set apply only to a new database.
    if (create) {
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
    }
    st.check();
    return QByteArray(reinterpret_cast<const char *>(dpb->getBuffer(&st)), int(dpb->getBufferLength(&st)));
}

void FbDatabase::open()
{
    // Calling open on a database that is already connected does nothing.
    if (m_att)
        return;
    if (m_name.isEmpty())
        RaiseErr(QStringLiteral("Не указано расположение базы данных."));
    const QByteArray dpb = buildDpb(false, 0);
    FbApi::Status st;
    IAttachment *att = FbApi::dispatcher()->attachDatabase(&st, m_name.toUtf8().constData(), unsigned(dpb.size()),
                                                           reinterpret_cast<const unsigned char *>(dpb.constData()));
    try {
        st.check();
    } catch (const EFbError &e) {
        // A file opened without a server is locked by the process that opened it.
        if (e.message().contains(QLatin1String("already opened with engine instance")))
            RaiseErrFmt(QStringLiteral("Файл базы \"%s\" уже открыт другой программой. Без сервера Firebird с "
                                       "файлом базы может работать только одна программа; чтобы с базой работали "
                                       "несколько программ, укажите её расположение на сервере (\"сервер:путь\")."),
                        {m_name});
        throw;
    }
    // m_att is set only after the check passes, so a failed open leaves the database unconnected.
    m_att = att;
}

void FbDatabase::createDatabase(int pageSize)
{
    if (m_att)
        RaiseErr(QStringLiteral("База данных уже подключена."));
    const QByteArray dpb = buildDpb(true, pageSize);
    FbApi::Status st;
    IAttachment *att = FbApi::dispatcher()->createDatabase(&st, m_name.toUtf8().constData(), unsigned(dpb.size()),
                                                           reinterpret_cast<const unsigned char *>(dpb.constData()));
    st.check();
    m_att = att;
}

void FbDatabase::releaseDependents()
{
    // Copies: a dependent may unregister while being released.
    const auto statements = m_statements;
    for (FbStatement *s : statements)
        s->releaseHandles();
    // Statements are released before the transactions they may run in.
    const auto transactions = m_transactions;
    for (FbTransaction *t : transactions)
        t->releaseHandles();
}

void FbDatabase::close()
{
    if (!m_att)
        return;
    releaseDependents();
    FbApi::Status st;
    m_att->detach(&st);
    if (st.failed()) {
        // The attachment is unusable either way; drop our reference before reporting.
        FbApi::releaseRef(m_att);
        st.check();
    }
    m_att = nullptr;
}

void FbDatabase::dropDatabase()
{
    // Raises when not connected; as in close, dependents are released before the drop.
    IAttachment *att = attachment();
    releaseDependents();
    FbApi::Status st;
    att->dropDatabase(&st);
    if (st.failed())
        st.check();
    m_att = nullptr;
}

QStringList FbDatabase::attachedUsers()
{
    // The reply is a sequence of items, each a tag, a two-byte little-endian length and the data,
    // ending at isc_info_end.
    const unsigned char items[] = {isc_info_user_names, isc_info_end};
    std::vector<unsigned char> buf(16384);
    FbApi::Status st;
    attachment()->getInfo(&st, sizeof(items), items, unsigned(buf.size()), buf.data());
    st.check();

    QStringList users;
    size_t i = 0;
    while (i < buf.size() && buf[i] != isc_info_end) {
        const unsigned char item = buf[i++];
        if (item == isc_info_truncated)
            RaiseErr(QStringLiteral("Список подключенных пользователей не поместился в буфер."));
        // A length that would run past the buffer stops the scan instead of reading beyond it.
        if (i + 2 > buf.size())
            break;
        const unsigned len = buf[i] | (unsigned(buf[i + 1]) << 8);
        i += 2;
        if (i + len > buf.size())
            break;
        // A user-name item holds a length byte followed by the name: item length 4 with bytes 3,
        // B, O, B gives BOB.
        if (item == isc_info_user_names && len > 0) {
            const unsigned nameLen = buf[i];
            if (nameLen + 1 <= len)
                users << QString::fromUtf8(reinterpret_cast<const char *>(&buf[i + 1]), int(nameLen));
        }
        i += len;
    }
    return users;
}

// std::erase removes every copy of the pointer, so one detach undoes a repeated attach.
void FbDatabase::attach(FbTransaction *t) { m_transactions.push_back(t); }
void FbDatabase::detach(FbTransaction *t) { std::erase(m_transactions, t); }
void FbDatabase::attach(FbStatement *s) { m_statements.push_back(s); }
void FbDatabase::detach(FbStatement *s) { std::erase(m_statements, s); }

void FbDatabase::transactionEnding(FbTransaction *t)
{
    // Iterates a copy because a statement may unregister while it closes; only statements whose
    // transaction is t are closed.
    const auto statements = m_statements;
    for (FbStatement *s : statements)
        if (s->transaction() == t)
            s->close();
}
