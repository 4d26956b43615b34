#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class FirebirdServer;

// A second client process (the multiuser_peer program beside the test program) driven line by line: each command
// answers "ok" with an optional value or "error" with the error text. The server's user and password reach it
// through its environment.
//
//   PeerProcess a(server);
//   a.Ok({"open", location});
//   const QString text = a.Error({"post"});   // the message of the failed command
class PeerProcess
{
public:
    explicit PeerProcess(const FirebirdServer &server);
    ~PeerProcess();

    // Sends a command without waiting for its answer (to run two processes at once); Answer() reads it.
    void Send(const QStringList &words);
    // The next answer line: "ok", "ok\tVALUE" or "error\tTEXT".
    QString Answer(int timeoutMs = 120000);
    // Runs a command that must succeed and returns its value; a failure raises with the peer's error text.
    QString Ok(const QStringList &words);
    // Runs a command that must fail and returns its error text; a success raises.
    QString Error(const QStringList &words);

private:
    QProcess m_process;
};
