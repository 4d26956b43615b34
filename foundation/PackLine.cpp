/*
 * Turns a packet into its one-line wire form and back: Encode encrypts the packet's bytes with the
 * connection key and joins the Base64 groups with "--" before a CR LF, and Decode undoes those
 * steps and parses the result into a new packet.
 */
#include "foundation/PackLine.h"

#include "foundation/Crypt.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Pack.h"

namespace PackLine {

QByteArray Encode(const TPack &pack, TCryptKey &key)
{
    const QByteArray cipher = key.Encrypt(pack.ToBytes());
    return TCrypt::Base64Lines(cipher.constData(), cipher.size(), "--", "\r\n");
}

std::unique_ptr<TPack> Decode(const QByteArray &line, TCryptKey &key)
{
    QByteArray cipher;
    if (!TCrypt::Base64Decode(line.constData(), line.size(), cipher, true))
        RaiseErr(QStringLiteral("Ошибка декодирования Base64: строка не является правильной записью Base64."));
    QByteArray plain;
    try {
        plain = key.Decrypt(cipher);
    } catch (const ExceptionPos &) {
        // A decryption failure is raised with its own message, so it can be told apart from a
        // Base64 or JSON error.
        RaiseErr(QStringLiteral("Ошибка расшифровки пакета."));
    }
    auto pack = std::make_unique<TPack>();
    pack->SetAsString(QString::fromLatin1(plain));
    return pack;
}

} // namespace PackLine
