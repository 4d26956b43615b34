#pragma once

#include "foundation/AnsiCodePage.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The system's cryptography on OpenSSL, producing byte for byte what the Windows "Enhanced Cryptographic Provider"
// produces for the same calls, so that a peer built on the Windows CryptoAPI can talk to ours:
//
// - a key "derived from a password" (GenKeyRC2Pas) is RC2 with the whole 16-byte MD5 digest of the bytes as key,
//   no salt and an effective key length of 128 bits;
// - Encrypt and Decrypt treat the data as one final block: CBC with a zero initialisation vector that restarts on
//   every call, PKCS#5 padding (1 to 8 bytes are always added);
// - BinToStr writes Base64 in lines of 64 characters, each line (the last one too) ended by CR LF;
// - SHAStr is the Base64 of the SHA-1 of the text's ANSI bytes (see TCryptContext::AnsiCodePage).
//
// RC2 lives in OpenSSL's "legacy" provider; it is loaded, with "default", into a library context of our own, so
// nothing else in the process is affected. Every failure raises ExceptionPos carrying OpenSSL's error text.
//
// The handles (context, hash, key) are owned by the caller and released by their destructors. A key holds cipher
// state: one thread at a time.

// A provider context on a named key container. No keys are stored in containers in this system (every key is
// derived), so the name only identifies the user of the context. Carries the ANSI code page SHAStr converts to.
struct TCryptContext
{
    QString Container;
    int AnsiCodePage = AnsiCodePage::Default;
};

// A SHA-1 or MD5 hash object.
class TCryptHash
{
public:
    enum class Algorithm { Sha1, Md5 };

    explicit TCryptHash(Algorithm algorithm);
    ~TCryptHash();
    TCryptHash(const TCryptHash &) = delete;
    TCryptHash &operator=(const TCryptHash &) = delete;

    void HashData(const QByteArray &bytes);
    // The digest. Afterwards no more data may be added (as with the Windows hash objects); asking again gives the
    // same value.
    QByteArray GetHashVal();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// An RC2 key in CBC mode with a zero initialisation vector.
class TCryptKey
{
public:
    // A key from raw key bytes with the given effective key length in bits. Besides GenKeyRC2Pas, used to check
    // the cipher against published vectors of other key lengths.
    TCryptKey(const QByteArray &keyBytes, unsigned effectiveBits);
    ~TCryptKey();
    TCryptKey(TCryptKey &&) noexcept;
    TCryptKey &operator=(TCryptKey &&) noexcept;

    // One final block each: the IV restarts at zero for every call.
    QByteArray Encrypt(const QByteArray &plain);
    QByteArray Decrypt(const QByteArray &cipher);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TCrypt
{
public:
    // Opens the named container; there is nothing to create on this platform, so it always succeeds.
    TCryptContext AcquireContextForce(const QString &container) const;

    std::unique_ptr<TCryptHash> CreateHash(const TCryptContext &context) const;
    void HashData(TCryptHash &hash, const QByteArray &bytes) const { hash.HashData(bytes); }
    QByteArray GetHashVal(TCryptHash &hash) const { return hash.GetHashVal(); }

    // RC2 key from the MD5 digest of `password` (all 16 bytes, no salt, effective length 128 bits).
    TCryptKey GenKeyRC2Pas(const TCryptContext &context, const QByteArray &password) const;

    // The array is replaced by the cipher text (it grows by the padding) or by the plain text.
    void Encrypt(TCryptKey &key, QByteArray &data) const { data = key.Encrypt(data); }
    // Raises when the data is not a whole number of blocks or its padding is wrong.
    void Decrypt(TCryptKey &key, QByteArray &data) const { data = key.Decrypt(data); }

    // Base64 in lines of 64 characters, each ended by CR LF. No bytes give an empty text.
    static QString BinToStr(const QByteArray &bytes);
    // Decodes Base64, ignoring CR and LF. Raises on any other character outside the Base64 alphabet or a wrong
    // length or padding.
    static QByteArray StrToBin(const QString &text);

    // Base64 of the SHA-1 of the text in the context's ANSI code page, without the trailing line end:
    // 28 characters.
    QString SHAStr(const TCryptContext &context, const QString &text) const;

    // Base64 with `separator` after every 64 characters except at the end, where `end` follows.
    static QByteArray Base64Lines(const char *data, qsizetype size, const char *separator, const char *end);
    // Decodes Base64, skipping CR and LF and, with `joints`, "-" with the character after it (the transport's
    // line joints, which stand for CR LF). Returns false when the text is not valid Base64.
    static bool Base64Decode(const char *text, qsizetype size, QByteArray &out, bool joints);
};
