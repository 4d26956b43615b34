#include "tests/service/ServiceProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

ServiceProcess::ServiceProcess(const QString &databaseName, const QByteArray &keyHex) : m_port(freePort())
{
    QFile ini(iniPath());
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write("[Info]\nDatabaseName=" + databaseName.toUtf8() + "\nPort=" + QByteArray::number(m_port) + "\n");
        if (!keyHex.isEmpty())
            ini.write("[Transport]\nKey=" + keyHex + "\n");
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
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
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool ServiceProcess::start(const QStringList &extraArgs)
{
    m_process.start(executable(), QStringList{QStringLiteral("--config"), iniPath()} + extraArgs);
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("Welcome"))
            return true;
        QThread::msleep(20);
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
