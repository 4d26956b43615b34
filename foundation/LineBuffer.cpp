/*
 * Keeps unread stream bytes in one array with two cursors: m_pos marks the first untaken line and
 * m_scan how far LF has been searched, so no byte is searched twice across Take calls. Append
 * compacts the front before adding; Take returns one CR LF line per call.
 */
#include "foundation/LineBuffer.h"

#include <cstring>

void TLineBuffer::Append(const char *data, qsizetype size)
{
    if (m_failed || size <= 0)
        return;
    // Drop what was taken before the buffer grows.
    if (m_pos > 0 && (m_pos == m_buf.size() || m_pos >= m_buf.size() / 2)) {
        // Compacting only once half the buffer is taken keeps the copying linear overall; m_scan
        // shifts with it.
        m_buf.remove(0, m_pos);
        m_scan -= m_pos;
        m_pos = 0;
    }
    m_buf.append(data, size);
}

TLineBuffer::Result TLineBuffer::Take(QByteArray &line)
{
    if (m_failed)
        return Result::TooLong;
    const char *base = m_buf.constData();
    const qsizetype size = m_buf.size();
    while (m_scan < size) {
        const void *hit = std::memchr(base + m_scan, '\n', size_t(size - m_scan));
        if (!hit) {
            m_scan = size;
            break;
        }
        const qsizetype lf = static_cast<const char *>(hit) - base;
        m_scan = lf + 1;
        // An LF without a preceding CR stays inside the line and the search goes on. The lf ==
        // m_pos test also keeps base[lf - 1] from reading before the line.
        if (lf == m_pos || base[lf - 1] != '\r')
            continue;
        const qsizetype len = lf - 1 - m_pos;
        if (len > MaxLine) {
            m_failed = true;
            return Result::TooLong;
        }
        line = QByteArray(base + m_pos, len);
        m_pos = lf + 1;
        return Result::Line;
    }
    // An unfinished line may hold MaxLine bytes and the CR of its line end.
    if (size - m_pos > MaxLine + 1) {
        m_failed = true;
        return Result::TooLong;
    }
    return Result::NeedMore;
}

void TLineBuffer::Clear()
{
    m_buf.clear();
    m_pos = 0;
    m_scan = 0;
    m_failed = false;
}
