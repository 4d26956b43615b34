/*
 * Implements TCon's line transport. readLines cuts socket data into lines, filters and decodes
 * them into PackQueue, and posts one MsgPackReceived per packet. handOn takes one packet per
 * message and sends answers to WaitQueue through keepAnswer, or other packets to PackReceived.
 * Send numbers a waiting request and records the number in m_waiting while it waits. waitFor runs
 * the event loop until findAnswer sees that number. Receive and dispatch errors call the derived
 * class's hook, then CloseDelayed.
 */
#include "foundation/Con.h"

#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"
#include "foundation/LineSocket.h"
#include "foundation/Pack.h"
#include "foundation/PackLine.h"

#include <QCoreApplication>

namespace {

// Type codes of the values the sending operations cannot carry, as the users' messages name them.
int typeCode(Variant::Kind k)
{
    // These codes appear only in AddValue's error message; a kind not listed gives -1.
    switch (k) {
    case Variant::Kind::Unassigned: return 0;
    case Variant::Kind::Null: return 1;
    case Variant::Kind::Float: return 5;
    case Variant::Kind::Currency: return 6;
    case Variant::Kind::DateTime: return 7;
    case Variant::Kind::Bool: return 11;
    case Variant::Kind::Int: return 20;
    case Variant::Kind::Str: return 258;
    }
    return -1;
}

const QString OutRetId = QStringLiteral("OutRetId");
const QString InRetId = QStringLiteral("InRetId");

} // namespace

TCon::TCon(const QByteArray &transportSecret, QObject *parent)
    : THWNDObject(parent), Prov(Crypt.AcquireContextForce(QStringLiteral("Norvalex TCon"))),
      SymKey(Crypt.GenKeyRC2Pas(Prov, transportSecret))
{
    SetMessageHandler(MsgPackReceived, [this](const TMessage &m) { handOn(m); });
}

TCon::~TCon() = default;

void TCon::AttachSocket(TLineSocket *socket)
{
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readLines(socket); });
}

void TCon::readLines(TLineSocket *socket)
{
    // Data arriving after a close has begun is read and thrown away, so nothing more is decoded
    // for that socket.
    if (socket->Closing) {
        socket->readAll();
        return;
    }
    // A partial line stays in the buffer until more data arrives with the next readyRead.
    socket->Lines.Append(socket->readAll());
    QByteArray line;
    for (;;) {
        switch (socket->Lines.Take(line)) {
        case TLineBuffer::Result::NeedMore:
            return;
        case TLineBuffer::Result::TooLong:
            receiveFailed(socket, QStringLiteral("Принята строка длиннее %1 байт.").arg(TLineBuffer::MaxLine));
            return;
        case TLineBuffer::Result::Line:
            break;
        }
        try {
            bool accept = true;
            FilterLine(socket, line, accept);
            // FilterLine may close the socket. Lines still in the buffer are then left undecoded.
            if (socket->Closing || socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (!accept)
                continue;
            // Posting stays outside the try, so a line that fails to decode posts nothing and the
            // message count stays equal to the queue length.
            PackQueue.push_back(Received{socket, PackLine::Decode(line, SymKey)});
        } catch (...) {
            receiveFailed(socket, ErrorMessage(std::current_exception()));
            return;
        }
        PostMessage(MsgPackReceived, socket);
    }
}

void TCon::receiveFailed(TLineSocket *socket, const QString &message)
{
    socket->Lines.Clear();
    // Told before the close, so that a last packet written by the derived class still goes out first.
    try {
        ReceiveError(socket, message);
    } catch (...) {
        HandleException(std::current_exception());
    }
    socket->CloseDelayed();
}

void TCon::handOn(const TMessage &)
{
    // Returns quietly when the queue is already empty, so a message with nothing behind it does
    // nothing.
    if (PackQueue.empty())
        return;
    Received r = std::move(PackQueue.front());
    PackQueue.pop_front();
    try {
        // An answer is kept by OutRetId even when its socket is gone. Other packets need a live
        // socket; the QPointer is null after deletion, and such a packet is dropped.
        if (r.pack->HasPair(OutRetId)) {
            const qint64 id = r.pack->GetInt(OutRetId);
            keepAnswer(id, std::move(r.pack));
        } else if (r.socket) {
            PackReceived(r.socket, *r.pack);
        }
    } catch (...) {
        const QString message = ErrorMessage(std::current_exception());
        if (r.socket) {
            try {
                DispatchError(r.socket, message);
            } catch (...) {
                HandleException(std::current_exception());
            }
            r.socket->CloseDelayed();
        }
    }
}

void TCon::keepAnswer(qint64 id, std::unique_ptr<TPack> pack)
{
    // A stray answer is one whose id is not in m_waiting; answers for waited ids are always kept.
    // With the default 256, when 256 strays are held the oldest stray is erased before the new one
    // goes in. With MaxStrayAnswers at 0 or below, a new stray is dropped.
    if (!m_waiting.contains(id)) {
        // Nobody waits for it: keep it, within bounds, for the life of the object.
        qsizetype strays = 0;
        for (const Answer &a : WaitQueue)
            strays += m_waiting.contains(a.id) ? 0 : 1;
        if (strays >= MaxStrayAnswers) {
            if (MaxStrayAnswers <= 0)
                return;
            for (auto it = WaitQueue.begin(); it != WaitQueue.end(); ++it)
                if (!m_waiting.contains(it->id)) {
                    WaitQueue.erase(it);
                    break;
                }
        }
    }
    WaitQueue.push_back(Answer{id, std::move(pack)});
}

TPack *TCon::findAnswer(qint64 id) const
{
    // Returns the first answer with this id; the answer stays in the list until
    // RemoveFromWaitQueue.
    for (const Answer &a : WaitQueue)
        if (a.id == id)
            return a.pack.get();
    return nullptr;
}

bool TCon::RemoveFromWaitQueue(TPack *pack)
{
    // Matches by pointer identity, so only the exact pointer returned by Send frees an answer.
    for (auto it = WaitQueue.begin(); it != WaitQueue.end(); ++it)
        if (it->pack.get() == pack) {
            WaitQueue.erase(it);
            return true;
        }
    return false;
}

void TCon::AddValue(TPack &pack, const QString &name, const Variant &value)
{
    switch (value.kind()) {
    case Variant::Kind::Int: pack.AddInt(name, value.toInt()); return;
    case Variant::Kind::DateTime: pack.AddDate(name, value.toDateTime()); return;
    case Variant::Kind::Bool: pack.AddBool(name, value.toBool()); return;
    case Variant::Kind::Str: pack.AddStr(name, value.toString()); return;
    default:
        RaiseErrFmt(QStringLiteral("Ошибка добавления данных в пакет: неизвестный тип данных \"%d\" значения \"%s\"."),
                    {typeCode(value.kind()), value.toString()});
    }
}

TPack *TCon::Send(TLineSocket *socket, const QString &ACom, const QStringList &ANames,
                  const QList<Variant> &AValues, bool AWait)
{
    // A size mismatch raises before anything is built or sent.
    if (ANames.size() != AValues.size())
        RaiseErrFmt(QStringLiteral("TCon.Send: Число имен (%d) не совпадает с числом значений (%d)."),
                    {ANames.size(), AValues.size()});
    TPack pack;
    pack.AddCom(ACom);
    qint64 id = 0;
    if (AWait) {
        // Pre-increment: FReturnId 0 gives the first waiting request 1.
        id = ++FReturnId;
        pack.AddInt(InRetId, id);
    }
    for (qsizetype i = 0; i < ANames.size(); ++i)
        AddValue(pack, ANames[i], AValues[i]);
    if (!AWait) {
        WritePack(socket, pack);
        return nullptr;
    }
    // The id goes into m_waiting before the write, so its answer is never counted as a stray.
    // Unwait removes the id on every exit, including Abort's exception.
    m_waiting.insert(id);
    struct Unwait
    {
        QSet<qint64> &set;
        qint64 id;
        ~Unwait() { set.remove(id); }
    } unwait{m_waiting, id};
    WritePack(socket, pack);
    return waitFor(socket, id);
}

TPack *TCon::waitFor(TLineSocket *socket, qint64 id)
{
    // The QPointer turns null if the socket is deleted while events run.
    QPointer<TLineSocket> guard(socket);
    for (;;) {
        if (TPack *answer = findAnswer(id))
            return answer;
        // Packets already read are handed on even when the socket has closed meanwhile.
        if (PackQueue.empty() && (!guard || guard->state() != QAbstractSocket::ConnectedState))
            Abort();
        // WaitForMoreEvents makes the loop sleep until an event arrives instead of spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void TCon::WritePack(TLineSocket *socket, const TPack &pack)
{
    // A missing, closing or disconnected socket makes the write a silent no-op.
    if (!socket || socket->Closing || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(PackLine::Encode(pack, SymKey));
}

void TCon::PackReceived(TLineSocket *socket, TPack &pack)
{
    // With no OnResvPack set, a non-answer packet is dropped.
    if (OnResvPack)
        OnResvPack(socket, pack);
}

// The default leaves `accept` true, so every line is decoded.
void TCon::FilterLine(TLineSocket *, const QByteArray &, bool &) {}

void TCon::ReceiveError(TLineSocket *, const QString &) {}

void TCon::DispatchError(TLineSocket *, const QString &) {}
