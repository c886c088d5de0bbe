// VeskCloseCheck: given a process id, gives that process ten seconds to end by itself and
// terminates it when it still runs. Each step is written to "log_close.txt" in the working folder;
// nothing goes to the console and the exit code is always 0.

#include "processcontrol.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const char* const kLogFileName = "log_close.txt";
const int kWaitMs = 10000;
const unsigned kTerminateExitCode = 1;

// One line per call, flushed at once; writes nothing when the file could not be opened.
class Log
{
public:
    Log() : m_file(std::fopen(kLogFileName, "w")) {}
    ~Log()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void line(const std::string& text)
    {
        if (!m_file)
            return;
        std::fputs(text.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

private:
    std::FILE* m_file;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the leading part of text like an unsigned decimal conversion into the 32-bit id type:
// blanks skipped, one sign allowed, reading stops at the first non-digit; nothing read gives 0,
// a value beyond the range gives the largest id, and a minus sign negates modulo 2^32.
closecheck::ProcessId parseProcessId(const char* text)
{
    const std::uint64_t maxId = UINT32_MAX;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            overflow = value > maxId;
        }
    }
    if (overflow)
        return static_cast<closecheck::ProcessId>(maxId);
    const auto id = static_cast<closecheck::ProcessId>(value);
    return negative ? static_cast<closecheck::ProcessId>(0u - id) : id;
}

} // namespace

int main(int argc, char* argv[])
{
    Log log;
    if (argc < 2)
        return 0;

    const char* pidStr = argv[1];
    log.line(std::string("pidStr: ") + pidStr);
    const closecheck::ProcessId pid = parseProcessId(pidStr);
    log.line("pid: " + std::to_string(pid));

    closecheck::ProcessHandle process = closecheck::openProcess(pid);
    if (!process.isValid()) {
        log.line("Unable to find process: " + std::to_string(closecheck::lastError()));
    } else {
        if (closecheck::waitForProcess(process, kWaitMs) != closecheck::WaitResult::Ended) {
            log.line("Still alive, will kill!!!");
            closecheck::terminateProcess(process, kTerminateExitCode);
        }
        closecheck::closeHandle(process);
    }

    log.line("process exit");
    return 0;
}
