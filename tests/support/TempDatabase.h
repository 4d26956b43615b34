#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FbDatabase;
class FbTransaction;

// A fresh embedded database in a temporary folder, removed with the object. Statements given to exec run in
// their own committed transaction; a script is a list of statements (no terminators).
class TempDatabase
{
public:
    explicit TempDatabase(const QString &fileName = QStringLiteral("test.fdb"));
    ~TempDatabase();

    const QString &path() const { return m_path; }
    const QString &dir() const;
    // Runs statements, each committed; the attachment stays open until close().
    void exec(const QString &sql);
    void exec(const QStringList &script);
    // Closes the test's own attachment (so that the code under test is the only one).
    void close();

    FbDatabase &db();

private:
    QTemporaryDir m_dir;
    QString m_dirPath;
    QString m_path;
    std::unique_ptr<FbDatabase> m_db;
};

// Statements that build a small INFO table the gateway's checks read.
QStringList InfoTableScript(const QString &dbver, const QString &updateStatus, const QString &guid,
                            bool withUpdateStatus = true);
