/*
 * Bounds Qt's read buffer to four maximal lines and implements the delayed close, marking Closing
 * before disconnecting.
 */
#include "foundation/LineSocket.h"

TLineSocket::TLineSocket(QObject *parent) : QTcpSocket(parent)
{
    setReadBufferSize(4 * TLineBuffer::MaxLine);
}

void TLineSocket::CloseDelayed()
{
    Closing = true;
    if (state() != UnconnectedState)
        disconnectFromHost();
}
