/*
 * Decides whether a catalog name may be placed unquoted in a statement, and raises when it may
 * not.
 */
#include "client/core/SqlIdent.h"

#include "foundation/ExceptionPos.h"

namespace SqlIdent {

bool IsPlain(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = c >= 'A' && c <= 'Z';
        const bool other = (c >= '0' && c <= '9') || c == '_' || c == '$';
        // Digits, '_' and '$' pass only after the first character: "A1_$" passes, while "1A", "_A"
        // and lower-case "a" fail.
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

const QString &Check(const QString &name)
{
    if (!IsPlain(name))
        RaiseErrFmt(QStringLiteral("Недопустимое имя \"%s\" в каталоге."), {name});
    // The same reference comes back, so the check can sit inside a concatenation.
    return name;
}

} // namespace SqlIdent
