#pragma once

#include <QByteArray>
#include <QString>

// Conversion of text to a Windows ANSI code page, as the password hash needs it (the stored hashes were made from
// the ANSI bytes of the password on the machine that set it). Supported: 1250 (Central European), 1251 (Cyrillic,
// the default of this system) and 1252 (Western). A character the code page cannot hold becomes "?", one per
// character (the code page's replacement character); no "best fit" substitution is made.
namespace AnsiCodePage {

constexpr int Default = 1251;

bool IsSupported(int codePage);
// Raises ExceptionPos when the code page is not supported.
QByteArray FromUnicode(const QString &text, int codePage);
// Text from bytes in the code page. A byte the code page leaves undefined becomes the character of the same number
// (U+0081 for 0x81), as Windows converts it. Raises ExceptionPos when the code page is not supported.
QString ToUnicode(const char *bytes, qsizetype size, int codePage);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). A sequence cut
// at the end counts as well-formed when it could go on, so that a file can be checked block by block: pass the
// state of the previous block (0 at the start) and look at the final state: 0 when nothing is left open.
bool Utf8Valid(const char *bytes, qsizetype size, int &state);

} // namespace AnsiCodePage
