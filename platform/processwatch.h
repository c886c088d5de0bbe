#pragma once

#include <QString>
#include <QStringList>

// One child process that we started, watched and ended through a process file descriptor, so that
// a recycled process id can never make us signal somebody else's process.
class ProcessWatch
{
public:
    ProcessWatch() = default;
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Starts program with args (no shell; output discarded). False when a process is still watched,
    // the program cannot be started or its descriptor cannot be opened (the child is then ended).
    bool start(const QString& program, const QStringList& args);

    // Whether the started process still runs; an ended one is reaped here.
    bool isRunning();

    // Process id of the watched process, 0 when none.
    qint64 pid() const { return m_pid; }

    // Ends the watched process: SIGTERM, then SIGKILL when it still runs after graceMs. Waits for it,
    // at most graceMs more after the kill, and forgets it. Returns whether it is gone.
    bool end(int graceMs);

    // Forgets an ended process without signalling anything.
    void release();

private:
    bool waitExit(int timeoutMs);
    void reap();

    qint64 m_pid = 0;
    int m_pidfd = -1;
};
