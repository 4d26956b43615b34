// coordservice: the coordination service as a Linux daemon.
//
//   coordservice [--config FILE] [--daemon]
//
// Runs in the foreground by default (for systemd and for tests); --daemon detaches from the terminal and returns
// once the service listens, with exit code 0, or with the start error on stderr and exit code 1. The settings are
// "server.ini" beside the executable unless --config names another file. Start failures and errors of stopping go
// to the system log (facility daemon) as errors and to stderr; SIGTERM, SIGINT and SIGHUP stop the service.

#include "foundation/ExceptionPos.h"
#include "foundation/HWNDObject.h"
#include "service/NorvalexServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

struct Options
{
    bool daemon = false;
    bool help = false;
    bool configGiven = false;
    std::string config;
    std::string error;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--daemon")
            o.daemon = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--config" && i + 1 < argc) {
            o.config = argv[++i];
            o.configGiven = true;
        } else if (a.rfind("--config=", 0) == 0) {
            o.config = a.substr(9);
            o.configGiven = true;
        } else
            o.error = "unknown argument: " + a;
    }
    return o;
}

const char Usage[] = "Usage: coordservice [--config FILE] [--daemon]\n"
                     "  --config FILE  settings file (default: server.ini beside the executable)\n"
                     "  --daemon       detach from the terminal; exit once the service listens\n";

void logError(const QString &message)
{
    const QByteArray text = message.toUtf8();
    syslog(LOG_ERR, "%s", text.constData());
    std::fprintf(stderr, "coordservice: %s\n", text.constData());
}

void logWarning(const QString &message)
{
    const QByteArray text = message.toUtf8();
    syslog(LOG_WARNING, "%s", text.constData());
    std::fprintf(stderr, "coordservice: %s\n", text.constData());
}

void logInfo(const QString &message)
{
    syslog(LOG_INFO, "%s", message.toUtf8().constData());
}

// Every client needs a descriptor: take the whole allowance the system grants.
void raiseDescriptorLimit()
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

// Detaches (fork, new session, fork). The original process waits for the outcome of the start on a pipe and exits
// with it; the returned descriptor is the daemon's end of that pipe.
int daemonize()
{
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("coordservice: pipe");
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("coordservice: fork");
        std::exit(1);
    }
    if (pid > 0) {
        close(fds[1]);
        std::string status;
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                status.append(buf, size_t(n));
        int ignored = 0;
        waitpid(pid, &ignored, 0);
        if (status == "OK")
            std::exit(0);
        std::fprintf(stderr, "coordservice: %s\n",
                     status.empty() ? "the service ended before it was listening" : status.c_str());
        std::exit(1);
    }
    close(fds[0]);
    setsid();
    if (fork() > 0)
        _exit(0);
    if (chdir("/") != 0)
        _exit(1);
    umask(022);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
    return fds[1];
}

void report(int fd, const QByteArray &status)
{
    if (fd < 0)
        return;
    ssize_t ignored = write(fd, status.constData(), size_t(status.size()));
    (void)ignored;
    close(fd);
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    ssize_t ignored = write(signalPipe[1], &c, 1);
    (void)ignored;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    if (options.help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "coordservice: %s\n%s", options.error.c_str(), Usage);
        return 2;
    }
    if (options.configGiven && options.config.empty()) {
        std::fprintf(stderr, "coordservice: --config: не указан файл настроек\n%s", Usage);
        return 1;
    }
    openlog("coordservice", LOG_PID, LOG_DAEMON);
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    // A relative --config is taken from the directory the service was started in, before detaching leaves it.
    QString config = QString::fromLocal8Bit(options.config.c_str());
    if (!config.isEmpty())
        config = QFileInfo(QDir::current(), config).absoluteFilePath();

    const int readyFd = options.daemon ? daemonize() : -1;

    QCoreApplication app(argc, argv);
    if (config.isEmpty())
        config = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("server.ini"));

    THWNDObject::SetExceptionHandler([](std::exception_ptr e) { logError(ErrorText(e)); });

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        logError(QStringLiteral("socketpair: ") + QString::fromLocal8Bit(std::strerror(errno)));
        report(readyFd, "socketpair failed");
        return 1;
    }
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        ssize_t ignored = read(signalPipe[0], &c, 1);
        (void)ignored;
        app.quit();
    });
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);

    TNorvalexServer server(config, options.configGiven);
    server.LogError = logError;
    server.LogInfo = logInfo;
    server.LogWarning = logWarning;
    try {
        server.ServiceStart();
    } catch (...) {
        report(readyFd, ErrorText(std::current_exception()).toUtf8());
        return 1;
    }
    report(readyFd, "OK");

    int rc = app.exec();
    try {
        server.ServiceStop();
    } catch (...) {
        rc = 1;
    }
    closelog();
    return rc;
}
