#pragma once

#include <QString>

// Reading a secret (a new password) from standard input, never from the command line where other users of the
// machine could see it. On a terminal the prompt goes to standard error and the typed characters are not echoed
// (echo comes back when the line is read or the program is interrupted); from a pipe or file one line is read as
// it stands, without its line end, and no prompt is written. Bytes are taken as UTF-8.
namespace SecretInput {

bool IsTerminal();
// False at the end of input with nothing read.
bool ReadLine(const QString &APrompt, QString &ALine);

} // namespace SecretInput
