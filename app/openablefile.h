#pragma once

#include <QFileInfo>
#include <QString>

// Whether a path that came from outside (a record, a project) may be opened and read to its end: a
// regular file with content, links followed. A FIFO would block the reader for good, a device or a
// socket be read on without end, and files of the kernel's own folders (under /proc) that block or
// never end call themselves regular but have no size.
inline bool isOpenableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}
