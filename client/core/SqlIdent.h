#pragma once

#include <QString>

// Names that go into statement texts unquoted come from the catalog only, and only in this form: an upper-case
// Latin letter followed by upper-case Latin letters, digits, "_" or "$", at most 31 characters (Firebird's limit).
namespace SqlIdent {

bool IsPlain(const QString &name);
// Returns the name unchanged, or raises "Недопустимое имя \"%s\" в каталоге." when it is not plain.
const QString &Check(const QString &name);

} // namespace SqlIdent
