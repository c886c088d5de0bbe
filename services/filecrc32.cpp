/*
 * Computes a file's checksum piece by piece through a table of 256 entries built on first use, so
 * memory use does not grow with the file.
 */
#include "filecrc32.h"

#include <QFile>

#include <array>

namespace {

constexpr quint32 polynomial = 0xEDB88320u;
constexpr qint64 pieceSize = 16000;

const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            // Entry 128, for example, is shifted seven times down to 1, and the eighth step turns
            // it into 0xEDB88320.
            quint32 crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? (crc >> 1) ^ polynomial : crc >> 1;
            entries[i] = crc;
        }
        return entries;
    }();
    return table;
}

} // namespace

quint32 fileCrc32(const QString& path)
{
    const std::array<quint32, 256>& table = crcTable();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;

    quint32 crc = 0xFFFFFFFFu;
    char piece[pieceSize];
    for (;;) {
        const qint64 length = file.read(piece, pieceSize);
        if (length < 0)
            return 0;
        if (length == 0)
            break;
        // The low byte of the running value, mixed with the data byte, picks the entry.
        for (qint64 i = 0; i < length; ++i)
            crc = table[(crc ^ static_cast<unsigned char>(piece[i])) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}
