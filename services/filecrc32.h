#pragma once

#include <QString>

// The standard CRC-32 (IEEE 802.3, zlib) of the file's bytes. 0 when the file cannot be opened or a
// read fails; the CRC of an empty file is 0 as well.
quint32 fileCrc32(const QString& path);
