#pragma once

#include <QByteArray>

// Splits a received byte stream into lines ended by CR LF (a lone LF is part of the line). Lines are limited to
// MaxLine bytes without their line end: a longer one, complete or still arriving, is an error, so a peer that never
// ends its line cannot make us hold more than about MaxLine bytes.
class TLineBuffer
{
public:
    static constexpr qsizetype MaxLine = 65536;

    enum class Result { Line, NeedMore, TooLong };

    void Append(const char *data, qsizetype size);
    void Append(const QByteArray &bytes) { Append(bytes.constData(), bytes.size()); }

    // The next complete line, without its CR LF. After TooLong the buffer stays in error.
    Result Take(QByteArray &line);

    void Clear();
    // Bytes held and not yet taken.
    qsizetype Pending() const { return m_buf.size() - m_pos; }

private:
    QByteArray m_buf;
    qsizetype m_pos = 0;    // start of the first line not taken
    qsizetype m_scan = 0;   // the stream is searched for LF from here on
    bool m_failed = false;
};
