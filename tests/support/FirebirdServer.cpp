/*
 * Runs a private Firebird server for tests. The constructor checks that the installed programs
 * exist, makes data, lock and tmp folders under a temporary root, and picks a random password. It
 * then writes a configuration with a free port and links to the installed libraries, builds the
 * security database and its one user through isql before the server exists, and only then starts
 * the server and waits until its port accepts connections. Adopt copies a database onto the server
 * with a gbak backup and restore. The destructor stops the process, first gently and then by
 * force.
 */
#include "tests/support/FirebirdServer.h"

#include "foundation/ExceptionPos.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fixed install paths from the Debian packages; the constructor checks the server, isql and the
// security script before doing anything else.
const char *const ServerProgram = "/usr/sbin/firebird";
const char *const IsqlProgram = "/usr/bin/isql-fb";
const char *const GbakProgram = "/usr/bin/gbak";
const char *const SecurityScript = "/usr/share/firebird/3.0/security.sql";

// The folder with the server's plugins, character sets and messages (Debian keeps it per architecture).
QString FirebirdLibDir()
{
    // Each folder under /usr/lib is tried as an architecture name in turn. The first one whose
    // firebird/3.0 holds firebird.msg is used, for example /usr/lib/x86_64-linux-gnu/firebird/3.0.
    const QStringList candidates = QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &arch : candidates) {
        const QString dir = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(arch);
        if (QFileInfo::exists(dir + QStringLiteral("/firebird.msg")))
            return dir;
    }
    // No folder matched, so this raises instead of returning.
    RaiseErr(QStringLiteral("FirebirdServer: библиотеки сервера Firebird 3 не найдены (пакет firebird3.0-server)."));
}

// A local port nobody listens on right now.
int FreePort()
{
    // Binding to port 0 lets the kernel pick an unused port, and getsockname reads the chosen
    // number back. The socket is closed again so that the server can bind the port itself.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    // Short-circuiting keeps bind and getsockname from running on a socket that failed to open;
    // any of the three failing makes ok false.
    const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0;
    if (s >= 0)
        ::close(s);
    if (!ok)
        RaiseErr(QStringLiteral("FirebirdServer: не удалось выбрать свободный порт."));
    return ntohs(a.sin_port);
}

// True once a TCP connect to the loopback port succeeds; start() polls this to learn when the
// server listens.
bool Accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Fails both when the file cannot be opened and when fewer bytes are written than the text
    // holds.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        RaiseErrFmt(QStringLiteral("FirebirdServer: не удалось записать файл \"%s\"."), {path});
}

} // namespace

// m_rootDir and m_dataDir are read from m_root here, which works because m_root is declared before
// them.
FirebirdServer::FirebirdServer()
    : m_rootDir(m_root.path()), m_dataDir(m_root.filePath(QStringLiteral("data"))), m_user(QStringLiteral("NORVALEX"))
{
    if (!m_root.isValid())
        RaiseErr(QStringLiteral("FirebirdServer: не удалось создать временную папку."));
    for (const char *p : {ServerProgram, IsqlProgram, SecurityScript})
        if (!QFileInfo::exists(QString::fromLatin1(p)))
            RaiseErrFmt(QStringLiteral("FirebirdServer: нет файла \"%s\" (пакеты firebird3.0-server и "
                                       "firebird3.0-utils)."),
                        {QString::fromLatin1(p)});
    QDir root(m_rootDir);
    for (const char *sub : {"data", "lock", "tmp"})
        root.mkdir(QString::fromLatin1(sub));
    // The password is a 64-bit random number written in hex, so it has up to 16 digits.
    m_password = QString::number(QRandomGenerator::system()->generate64(), 16);
    writeConfig();

    // The security database and its one user, made embedded (with this configuration) before the server starts.
    const QString security = m_root.filePath(QStringLiteral("security3.fdb"));
    // With create set, isql gets no database argument and the script creates the file.
    // serverEnvironment points it at this folder's configuration, so it runs embedded.
    runIsql(QString(), QStringLiteral("create database '%1';\n").arg(security), true);
    QFile script(QString::fromLatin1(SecurityScript));
    if (!script.open(QIODevice::ReadOnly))
        RaiseErr(QStringLiteral("FirebirdServer: не удалось прочитать сценарий базы безопасности."));
    runIsql(security, QString::fromUtf8(script.readAll()), false);
    runIsql(security,
            QStringLiteral("create user %1 password '%2' using plugin Srp grant admin role;\n"
                           "grant create database to user %1;\n"
                           "commit;\n")
                .arg(m_user, m_password),
            false);
    // The server starts last, because it reads the security database named in the configuration
    // when it starts.
    start();
}

FirebirdServer::~FirebirdServer()
{
    // The process first gets terminate() and up to 10 s to exit, and is killed only if it is still
    // running after that.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString FirebirdServer::filePath(const QString &fileName) const
{
    return m_dataDir + QLatin1Char('/') + fileName;
}

QString FirebirdServer::location(const QString &fileName) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(filePath(fileName));
}

QStringList FirebirdServer::params() const
{
    return {QStringLiteral("user_name=") + m_user, QStringLiteral("password=") + m_password,
            QStringLiteral("lc_ctype=UTF8")};
}

bool FirebirdServer::running() const
{
    return m_process.state() == QProcess::Running;
}

QString FirebirdServer::output()
{
    // readAll drains what the process has printed, so each read is appended to m_output, and every
    // call returns everything printed so far.
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}

void FirebirdServer::Adopt(const QString &sourcePath, const QString &fileName)
{
    // Any file left at this backup path is removed, both before the backup and after the restore.
    const QString backup = m_root.filePath(QStringLiteral("tmp/adopt.fbk"));
    QFile::remove(backup);
    auto gbak = [](const QStringList &args, const QProcessEnvironment &env) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromLatin1(GbakProgram), args);
        // gbak fails on a two-minute timeout, an abnormal exit or a nonzero exit code; its merged
        // output goes into the message.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            RaiseErrFmt(QStringLiteral("FirebirdServer: gbak завершился с ошибкой:\n%s"),
                        {QString::fromLocal8Bit(p.readAll())});
    };
    // The backup is read embedded, as the file was made; the restore goes through this server.
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    // Inherited credentials are dropped, so the backup runs only as the SYSDBA given on its
    // command line, and the restore only as this server's user.
    plain.remove(QStringLiteral("ISC_USER"));
    plain.remove(QStringLiteral("ISC_PASSWORD"));
    gbak({QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), sourcePath, backup}, plain);
    QProcessEnvironment asUser = plain;
    asUser.insert(QStringLiteral("ISC_USER"), m_user);
    asUser.insert(QStringLiteral("ISC_PASSWORD"), m_password);
    // The restore target is a network location on this server, so the file is created by the
    // connecting user and belongs to that user.
    gbak({QStringLiteral("-c"), backup, location(fileName)}, asUser);
    QFile::remove(backup);
}

void FirebirdServer::writeConfig()
{
    // The server reads its configuration, plugins, character sets and messages from the folder named by the
    // FIREBIRD variable: this folder, with links to the installed files.
    const QString lib = FirebirdLibDir();
    // Only the entries that exist in the installation are linked; firebird.conf itself is written
    // fresh below.
    for (const char *name : {"plugins", "intl", "firebird.msg", "plugins.conf", "UDF"}) {
        const QString target = lib + QLatin1Char('/') + QString::fromLatin1(name);
        if (QFileInfo::exists(target))
            QFile::link(target, m_root.filePath(QString::fromLatin1(name)));
    }
    // The port is chosen here so that the configuration and start() use the same number.
    m_port = FreePort();
    // The server listens on loopback only, and DatabaseAccess limits which database files it opens
    // to the data folder.
    const QString conf = QStringLiteral("RemoteServicePort = %1\n"
                                        "RemoteBindAddress = 127.0.0.1\n"
                                        "SecurityDatabase = %2\n"
                                        "ServerMode = Super\n"
                                        "AuthServer = Srp\n"
                                        "UserManager = Srp\n"
                                        "WireCrypt = Enabled\n"
                                        "DatabaseAccess = Restrict %3\n")
                             .arg(m_port)
                             .arg(m_root.filePath(QStringLiteral("security3.fdb")), m_dataDir);
    WriteFile(m_root.filePath(QStringLiteral("firebird.conf")), conf.toUtf8());
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_rootDir);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_root.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_root.filePath(QStringLiteral("tmp")));
    // Inherited ISC_USER and ISC_PASSWORD are removed so that they cannot override the explicit
    // -user of isql.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

void FirebirdServer::runIsql(const QString &database, const QString &script, bool create)
{
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -b, isql stops at the first error and exits with a nonzero code, which the check below
    // turns into an error.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA")};
    if (!create)
        args << database;
    isql.start(QString::fromLatin1(IsqlProgram), args);
    isql.write(script.toUtf8());
    // The script goes in through standard input, and closing it tells isql that the input has
    // ended, so isql exits.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        RaiseErrFmt(QStringLiteral("FirebirdServer: isql-fb завершился с ошибкой:\n%s"),
                    {QString::fromLocal8Bit(isql.readAll())});
}

void FirebirdServer::start()
{
    m_process.setProcessEnvironment(serverEnvironment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(m_rootDir);
    m_process.start(QString::fromLatin1(ServerProgram), {});
    // waitForStarted only shows that the program was launched; whether it listens is checked by
    // polling below.
    if (!m_process.waitForStarted(10000))
        RaiseErr(QStringLiteral("FirebirdServer: сервер Firebird не запустился."));
    const QDeadlineTimer deadline(20000);
    // The port is polled every 20 ms for up to 20 s. If the process exits first, the error is
    // raised at once, together with the server's output.
    while (!Accepts(m_port)) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired())
            RaiseErrFmt(QStringLiteral("FirebirdServer: сервер Firebird не принимает подключения на порту %d:\n%s"),
                        {m_port, output()});
        QThread::msleep(20);
    }
}
