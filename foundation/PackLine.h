#pragma once

#include <QByteArray>

#include <memory>

class TPack;
class TCryptKey;

// The wire form of one packet, one text line:
//   1. the packet's byte form (compact ASCII JSON);
//   2. RC2-encrypted with the connection's key as one final block;
//   3. Base64 in groups of 64 characters;
//   4. the groups joined by "--" (Base64 never contains "-"; the Windows peer writes CR LF there and replaces it);
//   5. ended by CR LF.
namespace PackLine {

QByteArray Encode(const TPack &pack, TCryptKey &key);

// The packet of one line (given without its CR LF). Raises ExceptionPos when the line is not Base64, does not
// decrypt, or is not a JSON object.
std::unique_ptr<TPack> Decode(const QByteArray &line, TCryptKey &key);

} // namespace PackLine
