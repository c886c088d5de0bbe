#pragma once

// The resident set of this process, for tests and benchmarks that bound what an operation takes.

#include <QByteArray>
#include <QFile>

namespace ResidentMemory {

// A figure of /proc/self/status, or of another process's status, in MiB ("VmRSS" now, "VmHWM" the
// peak); -1 when it cannot be read.
inline double mib(const char* field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// Starts the peak ("VmHWM") afresh at the present resident size.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace ResidentMemory
