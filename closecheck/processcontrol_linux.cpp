#include "processcontrol.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

// pidfd_open and pidfd_send_signal are called through syscall(2): older glibc has no wrappers.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace closecheck {

namespace {

int g_lastError = 0;

} // namespace

ProcessHandle openProcess(ProcessId id)
{
    ProcessHandle handle;
    // Only a positive pid_t names one single process; 0 and the values that are negative as a
    // pid_t (such as -1) name groups of processes and are refused here, before any system call.
    if (id == 0 || id > static_cast<ProcessId>(INT_MAX)) {
        g_lastError = EINVAL;
        return handle;
    }
    // A pidfd is always close-on-exec, so the handle is not inheritable.
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0u);
    if (fd < 0) {
        g_lastError = errno;
        return handle;
    }
    handle.fd = static_cast<int>(fd);
    return handle;
}

int lastError()
{
    return g_lastError;
}

WaitResult waitForProcess(ProcessHandle handle, int timeoutMs)
{
    if (!handle.isValid()) {
        g_lastError = EBADF;
        return WaitResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{handle.fd, POLLIN, 0};
        const int n = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (n > 0) {
            // A pidfd becomes readable when the process has ended (POLLHUP once it is also reaped).
            if (pfd.revents & (POLLIN | POLLHUP))
                return WaitResult::Ended;
            g_lastError = EIO;
            return WaitResult::Failed;
        }
        if (n == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR) {
            g_lastError = errno;
            return WaitResult::Failed;
        }
        // Interrupted by a signal: wait again for the rest of the time.
    }
}

bool terminateProcess(ProcessHandle handle, unsigned exitCode)
{
    (void)exitCode; // Linux does not let another process choose the exit code.
    if (!handle.isValid()) {
        g_lastError = EBADF;
        return false;
    }
    // Signals exactly the process behind the handle, never a pid read from input.
    if (syscall(SYS_pidfd_send_signal, handle.fd, SIGKILL, nullptr, 0u) != 0) {
        g_lastError = errno;
        return false;
    }
    return true;
}

void closeHandle(ProcessHandle& handle)
{
    if (handle.isValid())
        close(handle.fd);
    handle.fd = -1;
}

} // namespace closecheck
