/*
 * Spawns one child and follows it through a pidfd, which polls as readable once the child has
 * ended. m_pid and m_pidfd are set together by start() and cleared together by release(); m_pidfd
 * below 0 means nothing is watched. isRunning() and end() both ask waitExit() and then reap(), so
 * an ended child stays a zombie until one of them, start() or the destructor looks.
 */
#include "processwatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int pidfdOpen(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int pidfd, int signal)
{
    return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace

ProcessWatch::~ProcessWatch()
{
    // A process still running is left alone (it is the caller's to end); an ended one is reaped.
    if (isRunning())
        ::close(m_pidfd);
}

bool ProcessWatch::start(const QString& program, const QStringList& args)
{
    // isRunning() also reaps a child that has ended, which frees the object for a new start.
    if (m_pidfd >= 0 && isRunning())
        return false;
    release();

    QString path = program;
    if (!program.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString& arg : args)
        storage.push_back(arg.toLocal8Bit());
    // These pointers lead into the byte arrays of storage, which must therefore outlive the
    // posix_spawn call.
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;

    // The child is ours and unreaped, so its id cannot be reused before the descriptor is open.
    const int fd = pidfdOpen(child);
    if (fd < 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return false;
    }
    m_pid = child;
    m_pidfd = fd;
    return true;
}

bool ProcessWatch::isRunning()
{
    if (m_pidfd < 0)
        return false;
    if (!waitExit(0))
        return true;
    reap();
    return false;
}

bool ProcessWatch::waitExit(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd entry{m_pidfd, POLLIN, 0};
        // Recomputed on each round, so signals cannot stretch the wait: 500 ms interrupted after
        // 200 ms polls again for 300 ms.
        const int left = timeoutMs <= 0 ? 0 : int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
        const int rc = ::poll(&entry, 1, left);
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

void ProcessWatch::reap()
{
    // The poll has already reported the end, so WNOHANG still collects the child and can never
    // block here.
    if (m_pid > 0)
        ::waitpid(pid_t(m_pid), nullptr, WNOHANG);
    release();
}

void ProcessWatch::release()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    m_pidfd = -1;
    m_pid = 0;
}

bool ProcessWatch::end(int graceMs)
{
    if (m_pidfd < 0)
        return true;
    if (waitExit(0)) {
        reap();
        return true;
    }
    pidfdSignal(m_pidfd, SIGTERM);
    if (!waitExit(graceMs)) {
        pidfdSignal(m_pidfd, SIGKILL);
        // On false the id and descriptor are kept, so the caller can try again. With graceMs 500
        // this comes after about 1000 ms at the latest.
        if (!waitExit(graceMs))
            return false;
    }
    reap();
    return true;
}
