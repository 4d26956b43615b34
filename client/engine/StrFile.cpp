/*
 * Reads a tab-separated text file one line at a time through the fixed buffer Buf. OpenFile scans
 * the file once, block by block, to settle the encoding (byte-order mark, or UTF-8 validity across
 * all blocks) and whether any CR LF appears, then rewinds through StartPos. ReadLine splits bytes
 * at TAB into Strings; a value cut by a block boundary waits in m_pending until AddValue joins and
 * decodes it. Fill refills Buf, BufPos and ReadCount mark its unread part, and Proc derives
 * progress from them.
 */
#include "client/engine/StrFile.h"

#include "client/core/ClientSettings.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/ExceptionPos.h"

#include <cmath>
#include <cstring>

namespace {

const char Bom[3] = {'\xEF', '\xBB', '\xBF'};

// Never returns, so callers need no code after a failed read.
[[noreturn]] void RaiseFileErr(const QFile &AFile)
{
    RaiseErrFmt(QStringLiteral("Ошибка чтения файла \"%s\": %s."), {AFile.fileName(), AFile.errorString()});
}

} // namespace

TStrFile::TStrFile() = default;

TStrFile::~TStrFile() = default;

void TStrFile::OpenFile(const QString &AFileName, int ACodePage)
{
    // Clears the buffer, pending bytes and Strings so a reopened object never mixes in the
    // previous file.
    CloseFile();
    FS.setFileName(AFileName);
    if (!FS.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        RaiseErrFmt(QStringLiteral("Не удалось открыть файл \"%s\": %s."), {AFileName, FS.errorString()});
    try {
        // UTF-8 when marked so, or when every byte fits; and whether any line ends with CR LF. Checked block by
        // block so that the file is never held whole.
        char head[3];
        const qint64 n = FS.read(head, 3);
        m_dataStart = n == 3 && memcmp(head, Bom, 3) == 0 ? 3 : 0;
        const bool marked = m_dataStart == 3;
        FS.seek(m_dataStart);
        // state carries an unfinished multi-byte sequence from one block into the next, so a
        // character split by a block boundary still counts as valid.
        int state = 0;
        bool valid = true;
        bool crlf = false;
        // prev keeps the last byte of the previous block, so a CR ending one block and an LF
        // starting the next still count as CR LF.
        char prev = 0;
        for (;;) {
            const qint64 got = FS.read(Buf, BufSize);
            if (got < 0)
                RaiseFileErr(FS);
            if (got == 0)
                break;
            if (!marked && valid && !AnsiCodePage::Utf8Valid(Buf, got, state))
                valid = false;
            for (qint64 i = 0; i < got && !crlf; ++i) {
                crlf = Buf[i] == '\n' && prev == '\r';
                prev = Buf[i];
            }
            // Reading stops early only when nothing more can change: the encoding is settled
            // (marked or already invalid) and a CR LF was seen. A valid unmarked file is read to
            // its end, since a later block could still break UTF-8.
            if (crlf && (marked || !valid))
                break;
        }
        // An unmarked file that ends inside a multi-byte sequence (state not 0) is not UTF-8.
        m_utf8 = marked || (valid && state == 0);
        // A file made on Linux ends its lines with LF alone; without any CR LF, LF is the line end.
        m_lfEnds = !crlf;
        m_codePage = ACodePage ? ACodePage : ClientSettings::Read().AnsiCodePage;
        if (!m_utf8 && !AnsiCodePage::IsSupported(m_codePage))
            RaiseErrFmt(QStringLiteral("Файл \"%s\" не в кодировке UTF-8, а кодовая страница %d не поддерживается "
                                       "(допустимы 1250, 1251 и 1252)."),
                        {AFileName, m_codePage});
        // The scan left the position near the end; this rewinds to just after the mark.
        StartPos();
    } catch (...) {
        // A failed open leaves the object closed (IsOpen false) before the error goes on.
        FS.close();
        throw;
    }
}

void TStrFile::CloseFile()
{
    FS.close();
    Strings.clear();
    m_pending.clear();
    BufPos = ReadCount = 0;
}

void TStrFile::StartPos()
{
    if (!FS.seek(m_dataStart))
        RaiseFileErr(FS);
    BufPos = ReadCount = 0;
    m_pending.clear();
}

int TStrFile::Proc() const
{
    const qint64 size = FS.size();
    if (size <= 0)
        return 100;
    // Consumed bytes are the file position less the bytes in Buf not yet parsed. Example: size
    // 40000, pos 32768, ReadCount 16384, BufPos 4384 gives 20768, so 52.
    return int(std::lround(double(FS.pos() - (ReadCount - BufPos)) / double(size) * 100.0));
}

bool TStrFile::Fill()
{
    const qint64 got = FS.read(Buf, BufSize);
    if (got < 0)
        RaiseFileErr(FS);
    ReadCount = int(got);
    BufPos = 0;
    // At the end ReadCount is 0, so BufPos >= ReadCount keeps holding.
    return got > 0;
}

QString TStrFile::Decode(const char *AData, qsizetype ASize) const
{
    if (m_utf8)
        return QString::fromUtf8(AData, ASize);
    return AnsiCodePage::ToUnicode(AData, ASize, m_codePage);
}

void TStrFile::AddValue(const char *AData, qsizetype ASize)
{
    // A value lying in one block is decoded straight from Buf without copying.
    if (m_pending.isEmpty()) {
        Strings << Decode(AData, ASize);
        return;
    }
    // Decoding only after the join keeps a multi-byte character split across blocks whole.
    m_pending.append(AData, ASize);
    Strings << Decode(m_pending.constData(), m_pending.size());
    m_pending.clear();
}

bool TStrFile::ReadLine()
{
    Strings.clear();
    m_pending.clear();
    // Nothing buffered and nothing left: a file ending with a line break yields no extra empty
    // line.
    if (BufPos >= ReadCount && FS.atEnd())
        return false;
    for (;;) {
        if (BufPos >= ReadCount) {
            const bool fresh = Fill();
            if (!fresh) {
                // The end of the file ends the last line.
                AddValue(nullptr, 0);
                return true;
            }
            // A CR that ended the previous block and an LF that starts this one end the line.
            if (!m_lfEnds && Buf[0] == '\n' && m_pending.endsWith('\r')) {
                m_pending.chop(1);
                AddValue(nullptr, 0);
                BufPos = 1;
                return true;
            }
        }
        int i = BufPos;
        for (; i < ReadCount; ++i) {
            const char c = Buf[i];
            if (c == '\t') {
                AddValue(Buf + BufPos, i - BufPos);
                BufPos = i + 1;
            } else if (c == '\n' && m_lfEnds) {
                AddValue(Buf + BufPos, i - BufPos);
                BufPos = i + 1;
                return true;
            } else if (c == '\n' && i > BufPos && Buf[i - 1] == '\r') {
                AddValue(Buf + BufPos, i - 1 - BufPos);
                BufPos = i + 1;
                return true;
            }
        }
        // The value goes on in the next block.
        m_pending.append(Buf + BufPos, ReadCount - BufPos);
        BufPos = ReadCount;
    }
}
