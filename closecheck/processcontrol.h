#pragma once

// VeskCloseCheck's own process layer: open a process by id, wait for it with a time-out,
// terminate it and close the handle. One header, one implementation per system; it uses nothing
// of Pagemoor's.

#include <cstdint>

namespace closecheck {

// A process id as given on the command line (an unsigned 32-bit value, like the system's id type).
using ProcessId = std::uint32_t;

// An open process. Not inheritable by child processes.
struct ProcessHandle
{
    int fd = -1;
    bool isValid() const { return fd >= 0; }
};

enum class WaitResult
{
    Ended,    // the process has ended
    TimedOut, // the time-out passed and the process still runs
    Failed    // the wait itself failed
};

// Opens the process with the rights to wait for it and to terminate it. An id that does not name
// one single process (0, or a value that is zero or negative as a system process id) is never
// opened: the result is invalid and the last error is EINVAL.
ProcessHandle openProcess(ProcessId id);

// The system's error code of the last failed call of this layer.
int lastError();

// Waits up to timeoutMs milliseconds for the process to end.
WaitResult waitForProcess(ProcessHandle handle, int timeoutMs);

// Terminates the process unconditionally. exitCode is what the process should end with where the
// system lets the terminator choose it; on Linux the process is ended by SIGKILL instead.
bool terminateProcess(ProcessHandle handle, unsigned exitCode);

// Closes the handle; the process itself is not affected.
void closeHandle(ProcessHandle& handle);

} // namespace closecheck
