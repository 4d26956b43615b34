/*
 * Starts the multiuser_peer program from the test program's directory, with the server's user and
 * password in its environment, then drives it over stdin and stdout. Each command goes out as one
 * tab-joined line and comes back as one trimmed answer line. Ok and Error pair a Send with an
 * Answer and check the answer's prefix. The destructor asks the peer to quit, and kills it if it
 * has not finished after 30 seconds.
 */
#include "tests/multiuser/PeerProcess.h"

#include "foundation/ExceptionPos.h"
#include "tests/support/FirebirdServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

PeerProcess::PeerProcess(const FirebirdServer &server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVALEX_PEER_USER"), server.user());
    env.insert(QStringLiteral("NORVALEX_PEER_PASSWORD"), server.password());
    m_process.setProcessEnvironment(env);
    // Only stdout is read as answers; the peer's stderr goes straight to the test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/multiuser_peer"), {});
    if (!m_process.waitForStarted(10000))
        RaiseErr(QStringLiteral("PeerProcess: multiuser_peer did not start."));
}

PeerProcess::~PeerProcess()
{
    if (m_process.state() == QProcess::Running) {
        m_process.write("quit\n");
        // Closing stdin also ends the peer's read loop if "quit" is missed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void PeerProcess::Send(const QStringList &words)
{
    // The peer splits each line on tabs, so a word must not contain a tab or a newline.
    m_process.write(words.join(QLatin1Char('\t')).toUtf8() + '\n');
    m_process.waitForBytesWritten(10000);
}

QString PeerProcess::Answer(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired())
            RaiseErr(QStringLiteral("PeerProcess: no answer from multiuser_peer."));
        // Waits in slices of at most one second, so that a peer which has exited is noticed within
        // a second.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString PeerProcess::Ok(const QStringList &words)
{
    Send(words);
    const QString a = Answer();
    if (a == QLatin1String("ok"))
        return QString();
    // Strips the three characters of "ok\t", so "ok\t42" gives "42".
    if (a.startsWith(QLatin1String("ok\t")))
        return a.mid(3);
    RaiseErrFmt(QStringLiteral("PeerProcess: \"%s\" failed: %s"), {words.join(QLatin1Char(' ')), a});
}

QString PeerProcess::Error(const QStringList &words)
{
    Send(words);
    const QString a = Answer();
    if (!a.startsWith(QLatin1String("error\t")))
        RaiseErrFmt(QStringLiteral("PeerProcess: \"%s\" should have failed: %s"), {words.join(QLatin1Char(' ')), a});
    // Strips the six characters of "error\t".
    return a.mid(6);
}
