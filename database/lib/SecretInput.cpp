/*
 * Reads one line of standard input, turning echo off first when input is a terminal. An EchoOff
 * object saves the terminal settings, installs handlers for SIGINT, SIGTERM and SIGHUP that
 * restore echo and then re-raise the signal with its default action, and its destructor puts back
 * echo and the previous handlers. The line comes from getline, loses its trailing CR/LF, is
 * converted from UTF-8, and its bytes are then zeroed.
 */
#include "database/lib/SecretInput.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <termios.h>
#include <unistd.h>

namespace {

struct termios g_saved;
// Set only once echo is really off, so restoreEcho never writes back settings that were not saved.
volatile sig_atomic_t g_echoOff = 0;

void restoreEcho()
{
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        g_echoOff = 0;
    }
}

// An interrupted prompt must not leave the terminal without echo.
void onSignal(int ASignal)
{
    restoreEcho();
    std::signal(ASignal, SIG_DFL);
    std::raise(ASignal);
}

class EchoOff
{
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the Enter, so output after the prompt starts on a new line.
        quiet.c_lflag |= ECHONL;
        m_int = std::signal(SIGINT, onSignal);
        m_term = std::signal(SIGTERM, onSignal);
        m_hup = std::signal(SIGHUP, onSignal);
        if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0)
            g_echoOff = 1;
    }
    ~EchoOff()
    {
        restoreEcho();
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
        std::signal(SIGHUP, m_hup);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    void (*m_int)(int) = SIG_DFL;
    void (*m_term)(int) = SIG_DFL;
    void (*m_hup)(int) = SIG_DFL;
};

bool readRawLine(QByteArray &ALine)
{
    char *buf = nullptr;
    size_t size = 0;
    // Returns -1 at end of input with nothing read, leaving ALine untouched.
    const ssize_t n = getline(&buf, &size, stdin);
    if (n >= 0)
        ALine = QByteArray(buf, qsizetype(n));
    std::free(buf);
    if (n < 0)
        return false;
    while (ALine.endsWith('\n') || ALine.endsWith('\r'))
        ALine.chop(1);
    return true;
}

} // namespace

namespace SecretInput {

bool IsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool ReadLine(const QString &APrompt, QString &ALine)
{
    QByteArray raw;
    bool read;
    if (IsTerminal()) {
        // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed or lost.
        EchoOff quiet;
        std::fputs(APrompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
        read = readRawLine(raw);
    } else {
        read = readRawLine(raw);
    }
    // The bytes are wiped as soon as they are converted.
    ALine = QString::fromUtf8(raw);
    raw.fill('\0');
    return read;
}

} // namespace SecretInput
