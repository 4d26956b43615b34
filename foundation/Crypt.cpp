/*
 * Provides RC2-CBC encryption, SHA-1 and MD5 hashing and Base64 conversion on OpenSSL. Every
 * OpenSSL path first calls library(), which builds one process-wide library context with the
 * legacy and default providers on first use, and raises on each later call if that setup failed.
 * TCryptHash wraps a digest context that finalises once and caches its digest. TCryptKey keeps an
 * encrypt and a decrypt context whose key schedule is built once, and runFinal restarts their
 * chain on every call. TCrypt joins these: GenKeyRC2Pas turns the MD5 of a password into a 128-bit
 * key, and SHAStr feeds a SHA-1 digest through Base64Lines.
 */
#include "foundation/Crypt.h"

#include "foundation/ExceptionPos.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>

namespace {

// OpenSSL's queued errors as one text (and the queue emptied), for the message of a failed call.
QString takeOpenSslErrors()
{
    QStringList parts;
    // Drains the whole queue (ERR_get_error gives 0 once it is empty), so entries left from this
    // failure are not reported again with the next one; ERR_error_string_n cuts each text to the
    // buffer and ends it with a NUL.
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        parts << QString::fromLatin1(buf);
    }
    // An empty queue still gives a non-empty reason, so the raised message never ends on a bare
    // colon.
    return parts.isEmpty() ? QStringLiteral("нет сведений") : parts.join(QStringLiteral("; "));
}

// Called right after a failed OpenSSL call, so the drained queue holds that call's errors; the
// operation name goes into the message.
[[noreturn]] void raiseOpenSsl(const char *operation)
{
    RaiseErrFmt(QStringLiteral("TCrypt.%s: ошибка OpenSSL: %s"),
                {QString::fromLatin1(operation), takeOpenSslErrors()});
}

// The library context with the "legacy" (RC2, MD5 for keys) and "default" providers, and the algorithms fetched
// from it once for the life of the process.
struct Library
{
    // Owned for the life of the process; after a failure the pointers that were not reached stay
    // null and error holds the reason.
    OSSL_LIB_CTX *ctx = nullptr;
    EVP_CIPHER *rc2 = nullptr;
    EVP_MD *md5 = nullptr;
    EVP_MD *sha1 = nullptr;
    QString error;

    // Never throws: failure is only recorded in error, so library() can raise it on each use
    // rather than once during static initialisation.
    Library()
    {
        ctx = OSSL_LIB_CTX_new();
        if (!ctx || !OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default")) {
            error = QStringLiteral("не удалось загрузить поставщиков OpenSSL \"legacy\" и \"default\" (RC2 есть "
                                   "только в \"legacy\"): ")
                    + takeOpenSslErrors();
            return;
        }
        rc2 = EVP_CIPHER_fetch(ctx, "RC2-CBC", nullptr);
        md5 = EVP_MD_fetch(ctx, "MD5", nullptr);
        sha1 = EVP_MD_fetch(ctx, "SHA1", nullptr);
        if (!rc2 || !md5 || !sha1)
            error = QStringLiteral("алгоритмы RC2-CBC, MD5 и SHA1 недоступны: ") + takeOpenSslErrors();
    }
};

const Library &library()
{
    // The function-local static is built once, on the first call, with thread-safe initialisation;
    // a failed setup is kept, so each later call raises the same text instead of handing out null
    // algorithms.
    static const Library lib;
    if (!lib.error.isEmpty())
        RaiseErr(QStringLiteral("TCrypt: ") + lib.error);
    return lib;
}

// The index of each character is its 6-bit value, so Alphabet[26] is 'a' and Alphabet[63] is '/'.
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, -1 for characters outside the alphabet.
struct DecodeTable
{
    signed char v[256];
    // Built at compile time; every byte starts at -1 and only the 64 alphabet characters get a
    // value, so '=', CR, LF and '-' all read as -1 and the decoder handles them before the lookup.
    constexpr DecodeTable() : v()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable Decode;

// Deleters for unique_ptr, so a context is freed on every path, including when raiseOpenSsl throws
// out of initCipher.
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); } };
struct MdCtxFree { void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); } };
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Eight bytes, the RC2 block size; given as the IV at initialisation and again on every restart.
const unsigned char ZeroIv[8] = {};

} // namespace

// ---- hash ----

struct TCryptHash::Impl
{
    MdCtx ctx;
    // Set by the first GetHashVal; from then on HashData refuses data and GetHashVal returns
    // digest unchanged.
    bool finished = false;
    QByteArray digest;
};

TCryptHash::TCryptHash(Algorithm algorithm) : d(std::make_unique<Impl>())
{
    const Library &lib = library();
    d->ctx.reset(EVP_MD_CTX_new());
    // library() runs first, so a provider failure raises before a context is made; any value other
    // than Sha1 selects MD5.
    if (!d->ctx || !EVP_DigestInit_ex2(d->ctx.get(), algorithm == Algorithm::Sha1 ? lib.sha1 : lib.md5, nullptr))
        raiseOpenSsl("CreateHash");
}

TCryptHash::~TCryptHash() = default;

void TCryptHash::HashData(const QByteArray &bytes)
{
    if (d->finished)
        RaiseErr(QStringLiteral("TCrypt.HashData: значение хеша уже получено, добавлять данные нельзя."));
    if (!EVP_DigestUpdate(d->ctx.get(), bytes.constData(), size_t(bytes.size())))
        raiseOpenSsl("HashData");
}

// The first call finalises the digest context and caches the result (20 bytes for SHA-1, 16 for
// MD5); a finalised context takes no more data, which is why later calls only return the copy.
QByteArray TCryptHash::GetHashVal()
{
    if (!d->finished) {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!EVP_DigestFinal_ex(d->ctx.get(), md, &len))
            raiseOpenSsl("GetHashVal");
        d->digest = QByteArray(reinterpret_cast<const char *>(md), int(len));
        d->finished = true;
    }
    return d->digest;
}

// ---- key ----

struct TCryptKey::Impl
{
    // Two contexts because the direction is fixed when a context is initialised; keeping both
    // spares rebuilding the key schedule on every call.
    CipherCtx enc;
    CipherCtx dec;
};

namespace {

// The effective key length must be set before the key is given: OpenSSL applies parameters passed with the key
// after the key schedule is built, where they no longer count.
CipherCtx initCipher(const QByteArray &key, unsigned effectiveBits, int encrypt)
{
    const Library &lib = library();
    CipherCtx c(EVP_CIPHER_CTX_new());
    size_t bits = effectiveBits;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits), OSSL_PARAM_END};
    // Four steps in order: choose the cipher without a key, set the key length to the number of
    // key bytes (16 from an MD5 digest), set the effective bits, then give the key and IV. Every
    // failure is reported as GenKey.
    if (!c || !EVP_CipherInit_ex2(c.get(), lib.rc2, nullptr, nullptr, encrypt, nullptr)
        || !EVP_CIPHER_CTX_set_key_length(c.get(), int(key.size())) || !EVP_CIPHER_CTX_set_params(c.get(), params)
        || !EVP_CipherInit_ex2(c.get(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()), ZeroIv,
                               encrypt, nullptr))
        raiseOpenSsl("GenKey");
    return c;
}

QByteArray runFinal(EVP_CIPHER_CTX *c, int encrypt, const QByteArray &in, const char *operation)
{
    // Restart the chain: the key schedule stays, the IV returns to zero and nothing is left buffered.
    if (!EVP_CipherInit_ex2(c, nullptr, nullptr, ZeroIv, encrypt, nullptr))
        raiseOpenSsl(operation);
    // One block of headroom: encrypting adds 1 to 8 padding bytes, so 16 plain bytes become 24;
    // decrypted output never exceeds its input.
    QByteArray out(in.size() + 8, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int n1 = 0;
    int n2 = 0;
    // EVP_CipherFinal_ex writes the padded last block when encrypting; when decrypting it fails on
    // a length that is not a multiple of 8 or on wrong padding, which becomes a raise.
    if (!EVP_CipherUpdate(c, o, &n1, reinterpret_cast<const unsigned char *>(in.constData()), int(in.size()))
        || !EVP_CipherFinal_ex(c, o + n1, &n2))
        raiseOpenSsl(operation);
    // Cut to the bytes actually written, n1 from the update and n2 from the final block.
    out.truncate(n1 + n2);
    return out;
}

} // namespace

TCryptKey::TCryptKey(const QByteArray &keyBytes, unsigned effectiveBits) : d(std::make_unique<Impl>())
{
    // Both contexts are built from the same bytes and effective length, so Decrypt undoes Encrypt.
    d->enc = initCipher(keyBytes, effectiveBits, 1);
    d->dec = initCipher(keyBytes, effectiveBits, 0);
}

TCryptKey::~TCryptKey() = default;
TCryptKey::TCryptKey(TCryptKey &&) noexcept = default;
TCryptKey &TCryptKey::operator=(TCryptKey &&) noexcept = default;

QByteArray TCryptKey::Encrypt(const QByteArray &plain)
{
    return runFinal(d->enc.get(), 1, plain, "Encrypt");
}

QByteArray TCryptKey::Decrypt(const QByteArray &cipher)
{
    return runFinal(d->dec.get(), 0, cipher, "Decrypt");
}

// ---- TCrypt ----

TCryptContext TCrypt::AcquireContextForce(const QString &container) const
{
    // Called for its check alone: the context is returned only when the providers and algorithms
    // loaded; the container name is just stored.
    library();
    TCryptContext c;
    c.Container = container;
    return c;
}

std::unique_ptr<TCryptHash> TCrypt::CreateHash(const TCryptContext &) const
{
    // The context is ignored; the hash is always SHA-1.
    return std::make_unique<TCryptHash>(TCryptHash::Algorithm::Sha1);
}

TCryptKey TCrypt::GenKeyRC2Pas(const TCryptContext &, const QByteArray &password) const
{
    TCryptHash md5(TCryptHash::Algorithm::Md5);
    md5.HashData(password);
    // No salt or iteration, so the same password always gives the same 16-byte key, used whole
    // with 128 effective bits.
    return TCryptKey(md5.GetHashVal(), 128);
}

QString TCrypt::BinToStr(const QByteArray &bytes)
{
    // CR LF goes between lines and after the last one; a 20-byte SHA-1 digest gives 28 characters
    // followed by CR LF.
    return QString::fromLatin1(Base64Lines(bytes.constData(), bytes.size(), "\r\n", "\r\n"));
}

QByteArray TCrypt::StrToBin(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    QByteArray out;
    // Characters outside Latin-1 became "?" above, which is outside the alphabet and so refused.
    if (!Base64Decode(latin.constData(), latin.size(), out, false))
        RaiseErr(QStringLiteral("TCrypt.StrToBin: Строка не является правильной записью Base64."));
    return out;
}

QString TCrypt::SHAStr(const TCryptContext &context, const QString &text) const
{
    TCryptHash sha(TCryptHash::Algorithm::Sha1);
    // The text is hashed as bytes in the context's ANSI code page; trimmed drops the final CR LF,
    // leaving the 28 characters.
    sha.HashData(AnsiCodePage::FromUnicode(text, context.AnsiCodePage));
    return BinToStr(sha.GetHashVal()).trimmed();
}

QByteArray TCrypt::Base64Lines(const char *data, qsizetype size, const char *separator, const char *end)
{
    if (size == 0)
        return QByteArray();
    const qsizetype sepLen = qsizetype(std::strlen(separator));
    const qsizetype endLen = qsizetype(std::strlen(end));
    // Four characters for each started group of three bytes: 20 bytes give 28 characters, 49 bytes
    // give 68, which take two lines.
    const qsizetype chars = (size + 2) / 3 * 4;
    const qsizetype lines = (chars + 63) / 64;
    // Exact size: a separator after each full line except the last, then end; 68 characters with
    // CR LF take 68 + 2 + 2 = 72 bytes.
    QByteArray out(chars + (lines - 1) * sepLen + endLen, Qt::Uninitialized);
    char *o = out.data();
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    qsizetype written = 0;
    auto put = [&](char c) {
        // The separator goes in before the 65th, 129th and later characters, never after the last
        // one, which is why exactly lines - 1 of them fit; 64 characters get none.
        if (written > 0 && written % 64 == 0) {
            std::memcpy(o, separator, size_t(sepLen));
            o += sepLen;
        }
        *o++ = c;
        ++written;
    };
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make a 24-bit group, read as four 6-bit indices from the top bits down.
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        put(Alphabet[v >> 18]);
        put(Alphabet[(v >> 12) & 63]);
        put(Alphabet[(v >> 6) & 63]);
        put(Alphabet[v & 63]);
    }
    // One leftover byte gives two characters and "==", two give three and "="; the byte 0x4D
    // becomes "TQ==".
    if (i < size) {
        const unsigned v = unsigned(in[i]) << 16 | (i + 1 < size ? unsigned(in[i + 1]) << 8 : 0u);
        put(Alphabet[v >> 18]);
        put(Alphabet[(v >> 12) & 63]);
        put(i + 1 < size ? Alphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    std::memcpy(o, end, size_t(endLen));
    return out;
}

bool TCrypt::Base64Decode(const char *text, qsizetype size, QByteArray &out, bool joints)
{
    // Room for three bytes per four characters plus one partial group; skipped CR, LF and joints
    // only make the output shorter.
    out.resize(size / 4 * 3 + 3);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    unsigned acc = 0;
    int n = 0;      // characters in the current group of four
    int pad = 0;    // "=" seen; only more "=" and line breaks may follow
    qsizetype len = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n')
            continue;
        if (c == '-' && joints) {
            ++i;    // a joint: "-" and the character after it stand for CR LF
            continue;
        }
        if (c == '=') {
            // "=" is accepted only after at least two data characters of the group, and never past
            // the fourth position.
            if (n < 2)
                return false;
            ++pad;
            if (n + pad > 4)
                return false;
            continue;
        }
        const int v = Decode.v[c];
        // A data character after "=" is refused, so padding can only end the text.
        if (v < 0 || pad)
            return false;
        acc = acc << 6 | unsigned(v);
        if (++n == 4) {
            o[len++] = static_cast<unsigned char>(acc >> 16);
            o[len++] = static_cast<unsigned char>(acc >> 8);
            o[len++] = static_cast<unsigned char>(acc);
            acc = 0;
            n = 0;
        }
    }
    // A padded last group must reach four positions, and its unused low bits must be zero: for
    // "TQ==" acc is 19 << 6 | 16 = 0x4D0, 0x4D0 & 0xF is 0, and the byte is 0x4D.
    if (pad) {
        if (n + pad != 4)
            return false;
        if (n == 2) {
            if (acc & 0xF)
                return false;
            o[len++] = static_cast<unsigned char>(acc >> 4);
        } else {
            if (acc & 0x3)
                return false;
            o[len++] = static_cast<unsigned char>(acc >> 10);
            o[len++] = static_cast<unsigned char>(acc >> 2);
        }
    } else if (n != 0) {
        return false;
    }
    out.truncate(len);
    return true;
}
