#pragma once

// PNG files of one colour and any size, deflated row by row: a picture that takes gigabytes decoded
// is made in seconds without ever being held, and packs into a few kilobytes.

#include <QByteArray>
#include <QColor>
#include <QtEndian>

#include <zlib.h>

namespace SolidPng {

inline void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    const quint32 length = qToBigEndian(quint32(data.size()));
    const quint32 crc = qToBigEndian(
        quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    png += QByteArray(reinterpret_cast<const char*>(&length), 4) + typed +
           QByteArray(reinterpret_cast<const char*>(&crc), 4);
}

// An opaque RGB picture of `colour`, `width` x `height` pixels. `interlaced` marks it Adam7-interlaced
// (the seven passes of one colour are written as such).
inline QByteArray file(int width, int height, QColor colour, bool interlaced = false)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    const quint32 w = qToBigEndian(quint32(width));
    const quint32 h = qToBigEndian(quint32(height));
    header += QByteArray(reinterpret_cast<const char*>(&w), 4) + QByteArray(reinterpret_cast<const char*>(&h), 4);
    header += char(8);
    header += char(2);
    header += char(0);
    header += char(0);
    header += char(interlaced ? 1 : 0);
    appendChunk(png, "IHDR", header);

    // The rows of each pass: an interlaced picture is stored as seven reduced pictures.
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const Pass whole[] = {{0, 0, 1, 1}};
    const Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass* passes = interlaced ? adam7 : whole;
    const int passCount = interlaced ? 7 : 1;

    z_stream zs{};
    deflateInit2(&zs, 1, Z_DEFLATED, 15, 9, Z_RLE);
    QByteArray compressed;
    QByteArray out(1 << 16, '\0');
    auto feed = [&](const QByteArray& data, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        zs.avail_in = uInt(data.size());
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            compressed.append(out.constData(), int(out.size() - int(zs.avail_out)));
        } while (zs.avail_out == 0);
    };
    for (int p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        const int passWidth = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const int passHeight = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (passWidth == 0 || passHeight == 0)
            continue;
        // Filter "Sub": the first pixel, then differences of zero, which run-length coding packs
        // at its best.
        QByteArray row(1 + passWidth * 3, '\0');
        row[0] = char(1);
        row[1] = char(colour.red());
        row[2] = char(colour.green());
        row[3] = char(colour.blue());
        for (int y = 0; y < passHeight; ++y)
            feed(row, Z_NO_FLUSH);
    }
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&zs);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace SolidPng
