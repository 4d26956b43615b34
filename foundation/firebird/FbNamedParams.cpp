/*
 * Scans the SQL once, left to right. Quoted text and comments are copied unchanged, and each
 * ':NAME' becomes '?' while its name is recorded.
 */
#include "foundation/firebird/FbNamedParams.h"

namespace {

// Parameter names are identifiers or decimal numbers (the filter nodes' parameters are named ":0", ":1" ...).
bool identStart(QChar c)
{
    // Digits may start a name so ':0' works; '$' may only follow the first character.
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

FbNamedParams FbNamedParams::parse(const QString &sql)
{
    FbNamedParams r;
    r.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text runs to the closing quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text and is copied whole.
            j = qMin(j + 1, n);
            r.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is copied later by the default branch.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            r.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment swallows the rest of the text.
            j = j < 0 ? n : j + 2;
            r.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && identStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && identPart(sql.at(j)))
                ++j;
            // Each occurrence adds its own entry, so 'a = :x or b = :X' gives names X, X and two
            // '?' marks.
            r.names << sql.mid(i + 1, j - i - 1).toUpper();
            r.sql += QLatin1Char('?');
            i = j;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}
