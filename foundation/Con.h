#pragma once

#include "foundation/Crypt.h"
#include "foundation/HWNDObject.h"
#include "foundation/Variant.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <list>
#include <memory>

class TLineSocket;
class TPack;

// The encrypted line transport shared by the client's session (TCliCon) and the service's connection manager
// (TSrvCon). A packet travels as one text line (see PackLine); every connection object derives its RC2 key from
// the shared transport secret (see TransportKey).
//
// Receiving: each complete line of an attached socket passes FilterLine, is decoded and queued, and the message
// MsgPackReceived is posted to this object; its handler hands the oldest queued packet on: an answer (a packet with
// "OutRetId") goes to the wait list, any other packet to PackReceived. A line that cannot be decoded, or an error
// while handing a packet on, closes that socket (after what was written has gone out) and is reported through
// ReceiveError or DispatchError.
//
// Waiting: a request sent with AWait gets the next request number as "InRetId"; the sender then runs the event
// loop (blocking until events arrive, never spinning) until the answer with that "OutRetId" is in the wait list,
// and returns it; the caller frees it with RemoveFromWaitQueue. Other events, including other requests, run during
// the wait. If the socket closes first, the request ends with a silent abort (EAbort). There is no time limit.
//
// Everything runs in the thread that owns the object and its sockets. The derived class creates and owns the
// sockets and attaches them.
class TCon : public THWNDObject
{
    Q_OBJECT
public:
    static constexpr int MsgPackReceived = WM_USER + 1;

    // `transportSecret`: the shared secret the RC2 key is derived from (TCrypt::GenKeyRC2Pas).
    explicit TCon(const QByteArray &transportSecret, QObject *parent = nullptr);
    ~TCon() override;

    // Frees an answer returned by a waiting send; false when it is not in the wait list.
    bool RemoveFromWaitQueue(TPack *pack);
    qsizetype WaitQueueSize() const { return qsizetype(WaitQueue.size()); }

    // Called with every received packet that is not an answer (by the default PackReceived).
    std::function<void(TLineSocket *socket, TPack &pack)> OnResvPack;

    // Answers that arrive for a number nobody waits for are kept (up to this many; the oldest goes first).
    qsizetype MaxStrayAnswers = 256;

    // Adds a value by its type: integers, dates and date-times (as numbers), Booleans and text. Any other
    // type raises "Ошибка добавления данных в пакет: неизвестный тип данных ...".
    static void AddValue(TPack &pack, const QString &name, const Variant &value);

protected:
    // Lines of the socket are received from now on. The socket stays owned by the caller.
    void AttachSocket(TLineSocket *socket);

    // Sends a packet with "Com" = ACom and the given pairs (values added by type; see AddValue). With AWait it
    // waits for the answer and returns it (see above); otherwise returns null. A socket that is not connected
    // sends nothing (and a waiting request aborts).
    TPack *Send(TLineSocket *socket, const QString &ACom, const QStringList &ANames, const QList<Variant> &AValues,
                bool AWait);
    // Writes one packet as a line; nothing when the socket is not connected or is closing.
    void WritePack(TLineSocket *socket, const TPack &pack);

    virtual void PackReceived(TLineSocket *socket, TPack &pack);
    // Sees every received line of the socket (without its CR LF) before it is decoded; clear `accept` to drop it.
    // May raise: the error is then a receive error.
    virtual void FilterLine(TLineSocket *socket, const QByteArray &line, bool &accept);
    // Called before the socket is closed, so that the derived class may still tell the peer why.
    virtual void ReceiveError(TLineSocket *socket, const QString &message);
    virtual void DispatchError(TLineSocket *socket, const QString &message);

    TCrypt Crypt;
    TCryptContext Prov;
    TCryptKey SymKey;
    // The last request number used; the first waiting request gets 1.
    qint64 FReturnId = 0;

private:
    struct Received
    {
        QPointer<TLineSocket> socket;
        std::unique_ptr<TPack> pack;
    };
    struct Answer
    {
        qint64 id;
        std::unique_ptr<TPack> pack;
    };

    void readLines(TLineSocket *socket);
    void receiveFailed(TLineSocket *socket, const QString &message);
    void handOn(const TMessage &m);
    void keepAnswer(qint64 id, std::unique_ptr<TPack> pack);
    TPack *findAnswer(qint64 id) const;
    TPack *waitFor(TLineSocket *socket, qint64 id);

    std::deque<Received> PackQueue;
    std::list<Answer> WaitQueue;
    QSet<qint64> m_waiting;
};
