/*
 * Runs the coordservice binary from the test program's folder as a child process, configured
 * through a server.ini written into a temporary folder. The constructor picks a free port and
 * writes the file. start launches with --config pointing at it and polls the port until the child
 * answers with a Welcome line. When the log reports that the port could not be opened, it retries
 * on a new port. Both output channels are merged and accumulated by log(). stop sends terminate
 * and falls back to kill.
 */
#include "tests/service/ServiceProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

ServiceProcess::ServiceProcess(const QString &databaseName, const QByteArray &keyHex)
    : m_databaseName(databaseName), m_keyHex(keyHex), m_port(freePort())
{
    writeIni();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

void ServiceProcess::writeIni()
{
    QFile ini(iniPath());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // m_infoLines go at the end of [Info], so any [Transport] section is written after them.
    ini.write("[Info]\nDatabaseName=" + m_databaseName.toUtf8() + "\nPort=" + QByteArray::number(m_port) + "\n" + m_infoLines);
    if (!m_keyHex.isEmpty())
        ini.write("[Transport]\nKey=" + m_keyHex + "\n");
}

void ServiceProcess::setInfoLines(const QByteArray &lines)
{
    m_infoLines = lines;
    writeIni();
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

QString ServiceProcess::iniPath() const
{
    return m_dir.filePath(QStringLiteral("server.ini"));
}

QString ServiceProcess::executable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("coordservice"));
}

quint16 ServiceProcess::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, so another process may take the
    // port before the service binds it, and start retries in that case.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool ServiceProcess::start(const QStringList &extraArgs)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_process.start(executable(), QStringList{QStringLiteral("--config"), iniPath()} + extraArgs);
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            // Whoever greets, ours is the one that listens only while it keeps running (it exits when it cannot).
            if (probe.waitForConnected(500) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("Welcome")
                && !m_process.waitForFinished(200))
                return true;
            QThread::msleep(20);
        }
        m_process.waitForFinished(1000);
        // Only a failed port bind earns another attempt; any other early exit ends start at once.
        if (!log().contains(QStringLiteral("Не удалось открыть порт")))
            return false;
        m_port = freePort();
        writeIni();
    }
    return false;
}

int ServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString ServiceProcess::log()
{
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}
