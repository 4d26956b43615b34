// Fuzz target of what a peer controls: the byte stream split into lines, each line decoded into a packet
// (Base64 with joints, RC2, JSON), and the packet parser itself. Every input must end in a packet or in an
// ExceptionPos; any other exception, a crash, a leak or undefined behaviour is a finding. Decoded packets must
// survive the way back unchanged.
//
// The first byte chooses the path:
//   0: the rest is a received byte stream (its chunk sizes taken from the data itself);
//   1: the rest is the text of a packet (the parser alone);
//   2: the rest is a packet text sent properly encrypted, so that the parser is reached through the decoder.

#include "foundation/Crypt.h"
#include "foundation/ExceptionPos.h"
#include "foundation/LineBuffer.h"
#include "foundation/Pack.h"
#include "foundation/PackLine.h"
#include "foundation/TransportKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

TCryptKey &key()
{
    static TCryptKey k = [] {
        TCrypt crypt;
        return crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("Norvalex TCon")), TransportKey::Default());
    }();
    return k;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The packet the line decodes to, or nothing when it is refused with our error.
std::optional<QByteArray> decode(const QByteArray &line)
{
    try {
        return PackLine::Decode(line, key())->ToBytes();
    } catch (const ExceptionPos &) {
        return std::nullopt;
    }
}

std::optional<QByteArray> parse(const QByteArray &text)
{
    TPack p;
    try {
        p.SetAsString(QString::fromLatin1(text));
    } catch (const ExceptionPos &) {
        return std::nullopt;
    }
    // What the protocol layer reads of every packet; refusals are ExceptionPos.
    for (const char *name : {"Com", "ErrMsg", "InRetId", "OutRetId", "Res", "Date", "DateTime", "DatabaseName"}) {
        const QString n = QString::fromLatin1(name);
        try {
            p.GetStr(n);
        } catch (const ExceptionPos &) {
        }
        try {
            p.GetInt(n);
        } catch (const ExceptionPos &) {
        }
        try {
            p.GetDate(n);
        } catch (const ExceptionPos &) {
        }
    }
    return p.ToBytes();
}

// A decoded packet written again and read again gives the same bytes.
void roundTrip(const QByteArray &bytes)
{
    TPack p;
    p.SetAsString(QString::fromLatin1(bytes));
    check(p.ToBytes() == bytes);
    check(decode(PackLine::Encode(p, key()).chopped(2)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        TLineBuffer lines;
        qsizetype at = 0;
        while (at < rest.size()) {
            const qsizetype chunk = 1 + static_cast<unsigned char>(rest[at]) * 37;
            lines.Append(rest.constData() + at, qMin(chunk, rest.size() - at));
            at += chunk;
            QByteArray line;
            TLineBuffer::Result r;
            while ((r = lines.Take(line)) == TLineBuffer::Result::Line) {
                check(line.size() <= TLineBuffer::MaxLine);
                if (const auto bytes = decode(line))
                    roundTrip(*bytes);
            }
            if (r == TLineBuffer::Result::TooLong)
                return 0;
            check(lines.Pending() <= TLineBuffer::MaxLine + 1);
        }
        break;
    }
    case 1:
        if (const auto bytes = parse(rest))
            roundTrip(*bytes);
        break;
    case 2: {
        const QByteArray cipher = key().Encrypt(rest);
        const QByteArray line = TCrypt::Base64Lines(cipher.constData(), cipher.size(), "--", "");
        // Through the decoder or directly, the parser must come to the same result.
        check(decode(line) == parse(rest));
        break;
    }
    }
    return 0;
}
