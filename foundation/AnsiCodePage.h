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

} // namespace AnsiCodePage
