#pragma once

#include <QString>

#include <atomic>

// Copy of one file with progress and cancel, for copies that run on a worker thread.
namespace FileCopy {

// Copies `sourcePath` to `destinationPath`, which must not exist yet (it is never overwritten).
// After every chunk `progress` receives ceil(copied / total * 100) by an atomic exchange (an empty
// source gives 100) and `cancel` is read: once it is non-zero the copy stops. Any failure (existing
// destination, unreadable source, write error, cancel) removes what was written of the destination
// and returns false; an existing destination is left as it was.
bool copyWithProgress(const QString& sourcePath, const QString& destinationPath, std::atomic<int>& progress,
                      const std::atomic<int>& cancel);

// The percentage the copy reports after `done` of `total` bytes.
int progressPercent(qint64 done, qint64 total);

} // namespace FileCopy
