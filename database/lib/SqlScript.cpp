/*
 * Splits an isql-style script into statements and runs them on a Firebird database. The
 * constructor scans the text once. It keeps quoted strings whole and drops comments that come
 * before a statement. It ends a statement at the current terminator, and "set term" lines change
 * the terminator without being kept. Run executes the stored statements in order on one
 * transaction object. Each "commit" statement commits the current guard and starts a fresh guard
 * on the same transaction.
 */
#include "database/lib/SqlScript.h"

#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QRegularExpression>

#include <memory>

namespace {

// Statements reach here already trimmed, so only these two exact texts match. Text such as "commit
// retain" is sent to the server as an ordinary statement.
bool isCommit(const QString &statement)
{
    return statement.compare(QStringLiteral("commit"), Qt::CaseInsensitive) == 0 ||
           statement.compare(QStringLiteral("commit work"), Qt::CaseInsensitive) == 0;
}

} // namespace

SqlScript::SqlScript(const QString &text)
{
    // The pattern sees a statement already cut at the old terminator. With terminator ";", the
    // line "set term ^ ;" arrives as "set term ^", which makes "^" the terminator; "set term ; ^"
    // later arrives as "set term ;" and restores it.
    static const QRegularExpression setTerm(QStringLiteral("^set\\s+term\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString term = QStringLiteral(";");
    QString current;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto flush = [&](const QString &stmt) {
        const QString s = stmt.trimmed();
        if (s.isEmpty())
            return;
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        m_statements << s;
    };
    while (i < n) {
        const QChar c = text[i];
        // A quote with no closing partner takes the rest of the text. A doubled quote ('it''s')
        // closes one string and opens the next, so the text passes through unchanged.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            current += text.mid(i, stop - i);
            i = stop;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            // The scan stops before the newline, so the newline is copied as an ordinary character
            // on the next pass.
            const qsizetype stop = end < 0 ? n : end;
            // Comments before a statement are dropped; inside one they travel with it.
            if (!current.trimmed().isEmpty())
                current += text.mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            if (!current.trimmed().isEmpty())
                current += text.mid(i, stop - i);
            i = stop;
        } else if (text.mid(i, term.size()) == term) {
            flush(current);
            current.clear();
            i += term.size();
        } else {
            current += c;
            ++i;
        }
    }
    // The text after the last terminator is still kept as a statement, so a script need not end
    // with a terminator.
    flush(current);
}

void SqlScript::Run(FbDatabase &db) const
{
    FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
    // If a statement throws, the current part stays uncommitted, while parts before the last
    // "commit" are already committed.
    auto guard = std::make_unique<FbTransactionGuard>(tr);
    FbStatement q(db, &tr);
    // With the parameter check off, PSQL bodies with ":name" variables go to the server as
    // written.
    q.setParamCheck(false);
    for (const QString &statement : m_statements) {
        if (isCommit(statement)) {
            guard->commit();
            // The same FbTransaction is reused; only the guard is replaced, so the next part runs
            // in a new guarded transaction.
            guard = std::make_unique<FbTransactionGuard>(tr);
            continue;
        }
        q.setSQL(statement);
        q.execQuery();
        q.close();
    }
    // Commits the statements after the last "commit", or the whole script when it has none.
    guard->commit();
}
