#include "filecopy.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace FileCopy {

namespace {

// Large chunks keep the per-chunk cost (progress, cancel check, system call) small against the copy.
constexpr qint64 chunkBytes = 8 * 1024 * 1024;

// Copies up to `length` bytes between the descriptors at their current offsets; -1 on failure.
qint64 copyChunk(int in, int out, qint64 length, bool& kernelCopy)
{
    if (kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
        if (n >= 0)
            return n;
        // Not offered for this pair of files (other file systems, old kernels): plain reads from here.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return -1;
        kernelCopy = false;
    }
    static thread_local QByteArray buffer;
    if (buffer.size() < 1024 * 1024)
        buffer.resize(1024 * 1024);
    const ssize_t got = ::read(in, buffer.data(), size_t(qMin<qint64>(length, buffer.size())));
    if (got <= 0)
        return got;
    for (ssize_t written = 0; written < got;) {
        const ssize_t w = ::write(out, buffer.constData() + written, size_t(got - written));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        written += w;
    }
    return got;
}

} // namespace

int progressPercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return int(std::ceil(double(done) / double(total) * 100.0));
}

bool copyWithProgress(const QString& sourcePath, const QString& destinationPath, std::atomic<int>& progress,
                      const std::atomic<int>& cancel)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly) || source.isSequential())
        return false;
    QFile destination(destinationPath);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false; // not ours: nothing to remove

    const qint64 total = source.size();
    const int in = source.handle();
    const int out = destination.handle();
    bool kernelCopy = true;
    qint64 done = 0;
    bool ok = true;
    if (total == 0)
        progress.exchange(100);
    while (done < total) {
        if (cancel.load()) {
            ok = false;
            break;
        }
        const qint64 n = copyChunk(in, out, qMin(chunkBytes, total - done), kernelCopy);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) { // an error, or the source shrank under us
            ok = false;
            break;
        }
        done += n;
        progress.exchange(progressPercent(done, total));
    }
    if (ok && cancel.load())
        ok = false;
    destination.close();
    if (!ok)
        QFile::remove(destinationPath);
    return ok;
}

} // namespace FileCopy
