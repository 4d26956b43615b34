/*
 * Pins the transport cryptography to known answers: RC2 encryption with its padding, the
 * MD5-derived key of GenKeyRC2Pas, Base64 line formatting, SHA-1 password hashing, the packet line
 * format and the transport key setting. The helpers build inputs and expectations: hex parses
 * expected bytes, counting makes predictable byte ramps, md2 recomputes the digest some reference
 * RC2 keys come from, and md5 goes through TCryptHash. Most tests get a key by acquiring a context
 * from TCrypt and calling GenKeyRC2Pas, while the reference vectors build TCryptKey from raw key
 * bytes and an effective bit count. Failures are expected as ExceptionPos, whose message is
 * checked by its start or content.
 */
#include "foundation/Crypt.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Pack.h"
#include "foundation/PackLine.h"
#include "foundation/TransportKey.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Byte i is (i + offset) modulo 256, e.g. counting(3, 5) is 05 06 07; longer ramps wrap after
// 0xFF.
QByteArray counting(int n, int offset = 0)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i + offset) & 0xFF);
    return b;
}

// MD2 (RFC 1319). OpenSSL no longer offers it, but the published vectors of the Windows provider derive their
// RC2 keys from MD2 digests; it is checked below against the RFC's and the provider's own digests.
QByteArray md2(const QByteArray &message)
{
    static const unsigned char S[256] = {
        41, 46, 67, 201, 162, 216, 124, 1, 61, 54, 84, 161, 236, 240, 6, 19, 98, 167, 5, 243, 192, 199, 115, 140,
        152, 147, 43, 217, 188, 76, 130, 202, 30, 155, 87, 60, 253, 212, 224, 22, 103, 66, 111, 24, 138, 23, 229, 18,
        190, 78, 196, 214, 218, 158, 222, 73, 160, 251, 245, 142, 187, 47, 238, 122, 169, 104, 121, 145, 21, 178, 7,
        63, 148, 194, 16, 137, 11, 34, 95, 33, 128, 127, 93, 154, 90, 144, 50, 39, 53, 62, 204, 231, 191, 247, 151,
        3, 255, 25, 48, 179, 72, 165, 181, 209, 215, 94, 146, 42, 172, 86, 170, 198, 79, 184, 56, 210, 150, 164, 125,
        182, 118, 252, 107, 226, 156, 116, 4, 241, 69, 157, 112, 89, 100, 113, 135, 32, 134, 91, 207, 101, 230, 45,
        168, 2, 27, 96, 37, 173, 174, 176, 185, 246, 28, 70, 97, 105, 52, 64, 126, 15, 85, 71, 163, 35, 221, 81, 175,
        58, 195, 92, 249, 206, 186, 197, 234, 38, 44, 83, 13, 110, 133, 40, 132, 9, 211, 223, 205, 244, 65, 129, 77,
        82, 106, 220, 55, 200, 108, 193, 171, 250, 36, 225, 123, 8, 12, 189, 177, 74, 120, 136, 149, 139, 227, 99,
        232, 109, 233, 203, 213, 254, 59, 0, 29, 57, 242, 239, 183, 14, 102, 88, 208, 228, 166, 119, 114, 248, 235,
        117, 75, 10, 49, 68, 80, 180, 143, 237, 31, 26, 219, 153, 141, 51, 159, 17, 131, 20};
    QByteArray m = message;
    // pad is always 1 to 16, each padding byte holding the count: a 13-byte message gets three
    // bytes of 3, and a message already a multiple of 16, the empty one included, gets a whole
    // block of 16s.
    const int pad = 16 - m.size() % 16;
    m.append(QByteArray(pad, char(pad)));
    // Checksum pass: C is folded over every padded block with L carrying the last byte produced,
    // then appended as one more block.
    unsigned char C[16] = {};
    unsigned char L = 0;
    for (qsizetype i = 0; i < m.size(); i += 16)
        for (int j = 0; j < 16; ++j)
            L = C[j] ^= S[static_cast<unsigned char>(m[i + j]) ^ L];
    m.append(reinterpret_cast<const char *>(C), 16);
    // X is the 48-byte state: bytes 0-15 the running digest, 16-31 the current block, 32-47 their
    // XOR, rebuilt from each block before mixing.
    unsigned char X[48] = {};
    for (qsizetype i = 0; i < m.size(); i += 16) {
        for (int j = 0; j < 16; ++j) {
            X[16 + j] = static_cast<unsigned char>(m[i + j]);
            X[32 + j] = X[16 + j] ^ X[j];
        }
        unsigned char t = 0;
        // 18 rounds, each passing all 48 bytes through S with t chained from byte to byte, then
        // adding the round number to t modulo 256.
        for (int j = 0; j < 18; ++j) {
            for (unsigned char &x : X)
                t = x ^= S[t];
            t = static_cast<unsigned char>(t + j);
        }
    }
    // The digest is the first 16 bytes of the final state.
    return QByteArray(reinterpret_cast<const char *>(X), 16);
}

QByteArray md5(const QByteArray &bytes)
{
    TCryptHash h(TCryptHash::Algorithm::Md5);
    h.HashData(bytes);
    return h.GetHashVal();
}

} // namespace

TEST(Crypt, Md2UsedForThePublishedVectorsIsRight)
{
    // The 2048-byte ramp spans many blocks, so the checksum and the block loop are checked beyond
    // a single block.
    EXPECT_EQ(md2(""), hex("8350e5a3e24c153df2275c9f80692773"));
    EXPECT_EQ(md2("abc"), hex("da853b0d3f88d99b30283a69e6ded6bb"));
    EXPECT_EQ(md2(counting(2048)), hex("12cb1b08c848a4a9aaf3f19ffc292868"));
}

// Known answers of the Windows provider for RC2 keys derived from MD2 and MD5 digests (the rsaenh conformance
// tests of Wine, which were checked against Windows): the derived key is the first bytes of the digest, followed by
// eleven zero bytes of salt for a 40-bit key from the base and enhanced providers; CBC with a zero IV; PKCS#5.
TEST(Crypt, Rc2MatchesThePublishedWindowsVectors)
{
    // md2Key is the digest of a 2000-byte ramp; its first 5 or 7 bytes become the RC2 keys of the
    // MD2 cases.
    const QByteArray md2Key = md2(counting(2000));
    QByteArray afterFirst = counting(2000);
    // The ramp's first 16 bytes are replaced by the same bytes the 56-bit MD2 case expects as
    // cipher text, and the MD5 key is the digest of that data.
    afterFirst.replace(0, 16, hex("8281f7ffddd7888c2a2ac0ce4c89b666"));
    const QByteArray md5Key = md5(afterFirst);

    struct Case
    {
        const char *name;
        QByteArray key;
        unsigned effectiveBits;
        QByteArray plain;
        const char *cipher;
    };
    // The key length and the effective bits are passed separately: the 56-bit key runs with 128
    // effective bits, and the whole 16-byte MD5 digest runs with only 40. A 13-byte plain text
    // gives 16 bytes of cipher and a 23-byte one gives 24, one byte of padding.
    const Case cases[] = {
        {"MD2, 40-bit key with zero salt", md2Key.left(5) + QByteArray(11, '\0'), 40, counting(13),
         "c09ae42f0a476711fb1887ce0c7507b1"},
        {"MD2, 40-bit key, 23 bytes (one byte of padding)", md2Key.left(5) + QByteArray(11, '\0'), 40, counting(23),
         "c09ae42f0a47671110f5da614e3dabc09785011297a4f7d3"},
        {"MD2, 56-bit key, effective length raised to 128", md2Key.left(7), 128, counting(13),
         "8281f7ffddd7888c2a2ac0ce4c89b666"},
        {"MD5, 40-bit key, enhanced provider", md5Key.left(5), 40, QByteArray(16, char(0xAF)),
         "a3d741877ad018dbd46a4feef3cacd34b3159a2a885f43a5"},
        {"MD5, whole digest, 40 effective bits (strong provider)", md5Key, 40, QByteArray(16, char(0xAF)),
         "b933b67a35c30688bfd5ccaf14aee231c69aaa3f052f22da"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCryptKey key(c.key, c.effectiveBits);
        const QByteArray cipher = key.Encrypt(c.plain);
        EXPECT_EQ(cipher.toHex(), QByteArray(c.cipher));
        // Decrypting with the same key restores the plain text, padding removed.
        EXPECT_EQ(key.Decrypt(cipher), c.plain);
    }
}

// The transport's key: the whole MD5 digest, 128 effective bits. Expected values computed independently with
// "openssl enc -rc2-cbc -K <md5> -iv 0000000000000000", whose effective length is the key's 128 bits.
TEST(Crypt, DerivedKeyIsWholeMd5DigestWith128Bits)
{
    TCrypt crypt;
    const TCryptContext ctx = crypt.AcquireContextForce(QStringLiteral("Norvalex TCon"));
    // The digest is checked first, so a mismatch in the cipher below points at the key or the
    // cipher rather than at the hash.
    EXPECT_EQ(md5(counting(2000)), hex("9be5897a856106bf8fc9ef292366a3ac"));
    TCryptKey key = crypt.GenKeyRC2Pas(ctx, counting(2000));
    QByteArray data = counting(13);
    // Encrypt works in place: the 13 bytes become 16.
    crypt.Encrypt(key, data);
    EXPECT_EQ(data.toHex(), QByteArray("915e61f35f6f6c6def79d53d37e24f0a"));
    // The chain restarts with every call: the same plain text gives the same cipher text.
    QByteArray again = counting(13);
    crypt.Encrypt(key, again);
    EXPECT_EQ(again, data);
    crypt.Decrypt(key, data);
    EXPECT_EQ(data, counting(13));
}

TEST(Crypt, PaddingAlwaysAddsOneToEightBytesAndRoundTrips)
{
    TCrypt crypt;
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), "secret");
    for (int n : {0, 1, 7, 8, 9, 15, 16, 100, 4096}) {
        SCOPED_TRACE(n);
        QByteArray data = counting(n, 5);
        crypt.Encrypt(key, data);
        // (n / 8 + 1) * 8 adds a whole block when the length is already a multiple of eight: 0
        // becomes 8, 7 becomes 8, 8 becomes 16 and 15 becomes 16.
        EXPECT_EQ(data.size(), (n / 8 + 1) * 8);
        crypt.Decrypt(key, data);
        EXPECT_EQ(data, counting(n, 5));
    }
}

TEST(Crypt, DecryptRefusesBadData)
{
    TCrypt crypt;
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), "secret");
    QByteArray good = "some plain text";
    crypt.Encrypt(key, good);
    QByteArray badPadding = good;
    // Flipping bits of the last cipher byte alters the whole decrypted final block, so its padding
    // no longer checks.
    badPadding[badPadding.size() - 1] = char(badPadding[badPadding.size() - 1] ^ 0x55);
    // Seven bytes are not a whole block and empty input has no block at all; each of the three
    // inputs must be refused with ExceptionPos.
    for (const QByteArray &bad : {QByteArray("1234567"), badPadding, QByteArray()}) {
        QByteArray data = bad;
        EXPECT_THROW(crypt.Decrypt(key, data), ExceptionPos);
    }
    // The key still works after a refused block.
    crypt.Decrypt(key, good);
    EXPECT_EQ(good, QByteArray("some plain text"));
}

TEST(Crypt, BinToStrBreaksLinesAfter64CharactersAndAtTheEnd)
{
    struct Case
    {
        int bytes;
        QStringList lines;
    };
    // full48 is taken from BinToStr itself and pinned to a literal below, so the cases that reuse
    // it are not checked against their own output alone.
    const QString full48 = TCrypt::BinToStr(counting(48)).left(64);
    const Case cases[] = {
        {0, {}},
        {1, {QStringLiteral("AA==")}},
        {2, {QStringLiteral("AAE=")}},
        {3, {QStringLiteral("AAEC")}},
        {48, {full48}},
        {49, {full48, QStringLiteral("MA==")}},
        {96, {full48, QStringLiteral("MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f")}},
    };
    EXPECT_EQ(full48, QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        QString expected;
        for (const QString &l : c.lines)
            expected += l + QStringLiteral("\r\n");
        // Every line, the last included, ends with CRLF, and empty input gives empty text with no
        // line break; 48 bytes fill exactly one 64-character line, so byte 49 starts a second.
        const QString text = TCrypt::BinToStr(counting(c.bytes));
        EXPECT_EQ(text, expected);
        // StrToBin reverses each case, line breaks included.
        EXPECT_EQ(TCrypt::StrToBin(text), counting(c.bytes));
    }
}

TEST(Crypt, StrToBinRefusesWhatIsNotBase64)
{
    // The refused texts cover characters outside the alphabet, lengths not a multiple of four,
    // padding in the wrong place or in excess, and a trailing tab.
    const char *bad[] = {"{\"Com\":\"Ping\"}", "QQ=", "Q===", "QQ==QQ==", "QR==", "QUI", "QU=I", "A-A=", "QUJD\t"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TCrypt::StrToBin(QString::fromLatin1(text)), ExceptionPos);
    }
    // CRLF between groups is accepted and skipped.
    EXPECT_EQ(TCrypt::StrToBin(QStringLiteral("QU\r\nJD\r\n")), QByteArray("ABC"));
}

TEST(Crypt, ShaStrHashesTheAnsiBytesOfThePassword)
{
    TCrypt crypt;
    struct Case
    {
        QString password;
        int codePage;
        const char *hash;
    };
    // The same password hashed in two code pages gives two digests, so the hash is taken over the
    // code page's bytes; an empty password still yields a digest.
    const Case cases[] = {
        {QString(), 1251, "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {QStringLiteral("Пароль"), 1251, "YdzFeb83Mkgm/VFRNhrZSHEI/Sc="},
        {QStringLiteral("Pässwört"), 1252, "v/qFnXAJVNYlih6STQ/UaV9wGCU="},
        // Characters the code page cannot hold become "?": "P?ssw?rt" in Windows-1251.
        {QStringLiteral("Pässwört"), 1251, "U3VJsbkr4ezpuI9QFzMuGV//2s4="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        // A fresh context per case, since the code page is set on the context.
        TCryptContext ctx = crypt.AcquireContextForce(QStringLiteral("Norvalex Client"));
        ctx.AnsiCodePage = c.codePage;
        const QString hash = crypt.SHAStr(ctx, c.password);
        EXPECT_EQ(hash, QString::fromLatin1(c.hash));
        // 28 characters are the Base64 form of a 20-byte SHA-1 digest.
        EXPECT_EQ(hash.size(), 28);
    }
    TCryptContext unsupported = crypt.AcquireContextForce(QStringLiteral("Norvalex Client"));
    unsupported.AnsiCodePage = 866;
    // Code page 866 is refused by SHAStr.
    EXPECT_THROW(crypt.SHAStr(unsupported, QStringLiteral("x")), ExceptionPos);
}

TEST(Crypt, HashObjectBehavesLikeTheProvidersOne)
{
    TCrypt crypt;
    auto hash = crypt.CreateHash(crypt.AcquireContextForce(QStringLiteral("t")));
    // Data fed in two parts gives the SHA-1 digest of "abc"; reading the value is repeatable, but
    // feeding more data after it throws.
    crypt.HashData(*hash, "ab");
    crypt.HashData(*hash, "c");
    const QByteArray digest = crypt.GetHashVal(*hash);
    EXPECT_EQ(digest.toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(crypt.GetHashVal(*hash), digest);
    EXPECT_THROW(crypt.HashData(*hash, "d"), ExceptionPos);
}

// A whole packet line, checked against "openssl enc -rc2-cbc ... | base64 -w64" with the groups joined by "--".
TEST(Crypt, PacketLineMatchesAnIndependentEncoding)
{
    // 148 bytes of (i * 7 + 3) modulo 256, the same length as the default transport key.
    QByteArray secret(148, Qt::Uninitialized);
    for (int i = 0; i < 148; ++i)
        secret[i] = char((i * 7 + 3) & 0xFF);
    TCrypt crypt;
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("Norvalex TCon")), secret);
    TPack pack;
    pack.AddCom(QStringLiteral("GetDbLocation"));
    pack.AddInt(QStringLiteral("InRetId"), 1);
    pack.AddStr(QStringLiteral("Path"), QStringLiteral("server:/data/демо.fdb"));
    // Encode yields Base64 groups of 64 characters joined by "--" and ended with CRLF; Decode
    // takes the line without its CRLF and returns a packet whose bytes equal the original's.
    const QByteArray line = PackLine::Encode(pack, key);
    EXPECT_EQ(line, QByteArray("+x4E441DtTLpGPPKTwAo00wnhyBdYBcFj7y9CWFKhY/RZZf106s0NBcC4biU8SK8--"
                               "oqIFs+S0ebT4lm33iNrYFbgzWqIs4mMo5g29U6BMJXoPUCPhbBaeZQZ3AntT7K9l\r\n"));
    const auto back = PackLine::Decode(line.chopped(2), key);
    EXPECT_EQ(back->GetStr(QStringLiteral("Path")), QStringLiteral("server:/data/демо.fdb"));
    EXPECT_EQ(back->ToBytes(), pack.ToBytes());
}

TEST(Crypt, PacketLineErrorsNameTheirCause)
{
    TCrypt crypt;
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), "secret");
    TCryptKey other = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("t")), "other");
    TPack pack;
    pack.AddCom(QStringLiteral("Ping"));
    // foreign is a well-formed line encrypted under a different key, so it fails only at
    // decryption.
    const QByteArray foreign = PackLine::Encode(pack, other).chopped(2);
    // notJson is valid JSON that is an array rather than an object, encrypted and grouped as
    // Encode would but without the CRLF, so it passes Base64 and decryption and fails only when
    // the packet object is built.
    QByteArray notJson = key.Encrypt("[1,2]");
    notJson = TCrypt::Base64Lines(notJson.constData(), notJson.size(), "--", "");
    struct Case
    {
        QByteArray line;
        const char *messageStart;
    };
    // One case per stage of Decode, in its order: Base64, decryption, then JSON.
    const Case cases[] = {
        {R"({"Com":"Ping"})", "Ошибка декодирования Base64"},
        {foreign, "Ошибка расшифровки пакета"},
        {notJson, "Ошибка создания JSON-объекта из строки"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        try {
            PackLine::Decode(c.line, key);
            ADD_FAILURE() << "no error";
        } catch (const ExceptionPos &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.messageStart))) << e.message().toStdString();
        }
    }
}

TEST(Crypt, TransportKeySettingTakesExactly296HexDigits)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    auto write = [&](const QByteArray &content) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    // The file has not been written yet, so Read falls back to the default key of 148 bytes.
    EXPECT_EQ(TransportKey::Read(ini), TransportKey::Default());
    EXPECT_EQ(TransportKey::Default().size(), 148);

    const QByteArray custom = counting(148, 9);
    write("[Info]\nPort=3041\n");
    // A file without a [Transport] section also gives the default.
    EXPECT_EQ(TransportKey::Read(ini), TransportKey::Default());
    // The key is 296 hex digits, 148 bytes, read in either letter case.
    write("[Transport]\nKey=" + custom.toHex() + "\n");
    EXPECT_EQ(TransportKey::Read(ini), custom);
    write("[Transport]\nKey=" + custom.toHex().toUpper() + "\n");
    EXPECT_EQ(TransportKey::Read(ini), custom);

    // Refused values: empty, 294 and 298 digits, 296 characters ending in a non-hex one, and a
    // plain word.
    const QByteArray bad[] = {"", custom.toHex().left(294), custom.toHex() + "00", custom.toHex().left(295) + "g",
                              "secret"};
    for (const QByteArray &value : bad) {
        SCOPED_TRACE(value.toStdString());
        write("[Transport]\nKey=" + value + "\n");
        try {
            TransportKey::Read(ini);
            ADD_FAILURE() << "accepted";
        } catch (const ExceptionPos &e) {
            // Every refusal names the [Transport] section; for values longer than four characters
            // the test also checks that their first eight do not appear in the message.
            EXPECT_TRUE(e.message().contains(QStringLiteral("[Transport]"))) << e.message().toStdString();
            // The value itself is a secret and never appears in a message.
            if (value.size() > 4)
                EXPECT_FALSE(e.message().contains(QString::fromLatin1(value.left(8))));
        }
    }
}
