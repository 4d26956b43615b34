#pragma once

#include <QString>
#include <QStringList>

class FbDatabase;

// A script in the form isql reads: statements ended by the terminator (";" unless a "set term" line changes it),
// "--" and "/* */" comments, "commit;" between the parts that must be committed before the next part can use them.
// Run executes the statements in order in one write transaction per committed part; PSQL bodies go to the server
// as written (no parameters). An error is the server's, with the failing statement.
//
//   SqlScript script(text);
//   script.Run(db);
class SqlScript
{
public:
    explicit SqlScript(const QString &text);

    // The statements without terminators; "commit" appears as a statement of its own.
    const QStringList &Statements() const { return m_statements; }

    void Run(FbDatabase &db) const;

private:
    QStringList m_statements;
};
