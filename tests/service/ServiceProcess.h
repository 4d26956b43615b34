#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The coordservice executable run as a process of its own, with a "server.ini" in a temporary folder that names
// the database location, a free port on this machine and, when given, a transport key. Stopped (SIGTERM) with the
// object.
class ServiceProcess
{
public:
    explicit ServiceProcess(const QString &databaseName = QStringLiteral("dbhost:/data/demo.fdb"),
                            const QByteArray &keyHex = QByteArray());
    ~ServiceProcess();

    // Starts the process and waits until it greets a connection. False (with the reason in log()) otherwise. When
    // the port was taken meanwhile (by another test), it tries again on another.
    bool start(const QStringList &extraArgs = {});
    // SIGTERM and wait; returns the exit code (-1 when it did not end).
    int stop();

    // Adds "key=value" lines to the [Info] section of server.ini (before start).
    void setInfoLines(const QByteArray &lines);

    quint16 port() const { return m_port; }
    QString iniPath() const;
    QString dir() const { return m_dir.path(); }
    QProcess &process() { return m_process; }
    // What the process wrote to stderr and stdout so far.
    QString log();

    static QString executable();
    // A port nothing listens on at the moment.
    static quint16 freePort();

private:
    void writeIni();

    QString m_databaseName;
    QByteArray m_keyHex;
    QByteArray m_infoLines;
    QTemporaryDir m_dir;
    quint16 m_port;
    QProcess m_process;
    QByteArray m_output;
};
