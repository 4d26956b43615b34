#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Firebird server of the test's own: the machine's server program run on a free local port, with its own
// configuration, security database, lock and temporary folders in a temporary folder, and one database user that
// is not SYSDBA (with a fresh password, the right to create databases and the right to manage the server's users,
// used with the role RDB$ADMIN in the databases it owns, as an installation's database owner). No system service is touched; the
// server is stopped and its folder removed with the object. Databases the tests put on it live in dir().
//
//   FirebirdServer server;
//   server.Adopt(embeddedFile, "main.fdb");              // a copy owned by the server's user
//   db.setDatabaseName(server.location("main.fdb"));     // "127.0.0.1/<port>:<dir>/main.fdb"
//   db.setParams(server.params());
//
// Needs the Debian packages firebird3.0-server and firebird3.0-utils (scripts/install-deps.sh installs them).
// Construction raises ExceptionPos with the server's own output when it cannot start. Any thread may read it.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    int port() const { return m_port; }
    const QString &dir() const { return m_dataDir; }
    QString filePath(const QString &fileName) const;
    // The "host/port:path" location of a database file in dir().
    QString location(const QString &fileName) const;
    const QString &user() const { return m_user; }
    const QString &password() const { return m_password; }
    // "user_name=...", "password=...", "lc_ctype=UTF8" for this server's user.
    QStringList params() const;

    // Puts a copy of a database file (closed, made embedded) on the server as `fileName` in dir(), restored from
    // a backup by the server's user, who thereby owns it as an installation's user owns its database.
    void Adopt(const QString &sourcePath, const QString &fileName);

    // Whether the server process still runs.
    bool running() const;
    // What the server printed so far (for failure messages).
    QString output();

private:
    void writeConfig();
    void runIsql(const QString &database, const QString &script, bool create);
    void start();
    QProcessEnvironment serverEnvironment() const;

    QTemporaryDir m_root;
    QString m_rootDir;
    QString m_dataDir;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QProcess m_process;
    QString m_output;
};
