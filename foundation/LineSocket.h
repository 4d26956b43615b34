#pragma once

#include "foundation/LineBuffer.h"

#include <QTcpSocket>

// A TCP socket in line mode: what arrives is collected into lines ended by CR LF (TLineBuffer), at most
// TLineBuffer::MaxLine bytes each. Qt's own read buffer is bounded too, so a fast peer is slowed down by TCP
// instead of filling our memory. Closing is set once the connection is being closed on our side; lines that
// arrive after that are dropped.
class TLineSocket : public QTcpSocket
{
    Q_OBJECT
public:
    explicit TLineSocket(QObject *parent = nullptr);

    TLineBuffer Lines;
    bool Closing = false;

    // Closes after the data already written has gone out (the delayed close).
    void CloseDelayed();
};
