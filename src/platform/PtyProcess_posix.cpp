/*
 * Runs a child on a pseudo-terminal made by forkpty and drives it from the event loop. A socket
 * notifier on the master end calls readMaster, which passes output on; the end of that output or a
 * call to stop leads to reap, which collects the child with waitpid and emits finished. The
 * descriptor, the pid and m_running are shared by all of these: m_running is cleared only in reap,
 * and while it is true the pid counts as not yet waited for.
 */
#include "platform/PtyProcess.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

PtyProcess::PtyProcess(QObject *parent) : QObject(parent)
{
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(2000);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        // The minus sign addresses the whole process group; forkpty makes the child a session
        // leader, so the group's number is its pid.
        if (m_running && m_pid > 0)
            ::kill(pid_t(-m_pid), SIGKILL);
    });
    m_reapTimer.setInterval(50);
    connect(&m_reapTimer, &QTimer::timeout, this, &PtyProcess::reap);
}

PtyProcess::~PtyProcess()
{
    closeMaster();
    if (m_running && m_pid > 0) {
        ::kill(pid_t(-m_pid), SIGKILL);
        int status = 0;
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool PtyProcess::available()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool PtyProcess::start(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (m_running) {
        m_error = QStringLiteral("already running");
        return false;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // argv only points into storage, which therefore has to be complete before this and stay
    // unchanged until execvp.
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);

    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 200;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // In the child, _exit ends it without running the parent's exit handlers or flushing copied
    // buffers. 126 for the folder and 127 for the program reach the caller through finished, as
    // start itself returns true.
    if (pid == 0) {
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    m_master = master;
    m_pid = pid;
    m_running = true;
    m_error.clear();
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyProcess::readMaster);
    return true;
}

bool PtyProcess::isRunning() const
{
    return m_running;
}

bool PtyProcess::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

bool PtyProcess::echoOff() const
{
    if (m_master < 0)
        return false;
    struct termios modes = {};
    if (::tcgetattr(m_master, &modes) != 0)
        return false;
    return (modes.c_lflag & ECHO) == 0;
}

void PtyProcess::stop()
{
    if (!m_running || m_pid <= 0)
        return;
    ::kill(pid_t(-m_pid), SIGTERM);
    m_killTimer.start();
    m_reapTimer.start();
}

void PtyProcess::readMaster()
{
    QByteArray piece;
    char buffer[4096];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            piece.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: every process holding the terminal has gone.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (!piece.isEmpty())
        emit readyRead(piece);
    if (ended) {
        closeMaster();
        // The child may still be on its way out after the terminal has closed, so if this first
        // try finds it running the timer repeats it every 50 ms.
        reap();
        if (m_running)
            m_reapTimer.start();
    }
}

void PtyProcess::reap()
{
    if (!m_running)
        return;
    int status = 0;
    const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
    if (done == 0)
        return;
    // Cleared before finished is emitted, so that a slot connected to it can call start again.
    m_running = false;
    m_reapTimer.stop();
    m_killTimer.stop();
    closeMaster();
    // -1 stands for a child ended by a signal or for a failed waitpid.
    const int exitStatus = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    emit finished(exitStatus);
}

void PtyProcess::closeMaster()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // Deleted later, as this may run inside the notifier's own activated signal.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
