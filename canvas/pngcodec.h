#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <png.h>

// PNG files of layer pictures, through libpng directly: a fast zlib level and one simple row filter
// for writing (Qt's writer tries every filter at its default level, several times slower for the same
// size), and rows decoded straight into the picture's own memory for reading. The files are plain
// PNG, readable by any decoder. Thread-safe.
namespace PngCodec {

// The picture as a PNG file: 8-bit RGBA (straight alpha) for a picture with an alpha channel, 8-bit
// RGB otherwise. Empty for a null picture or when encoding fails.
QByteArray encode(const QImage& picture);

// The width and height in the file's header, read without decoding; an invalid size when the data
// does not start with a PNG signature and a header chunk.
QSize headerSize(const QByteArray& png);

// The file's picture in premultiplied ARGB, or a null picture when it does not decode or its header
// claims more than `maxSide` on a side or `maxPixels` in all. The limits are checked before any
// pixel memory is allocated.
QImage decode(const QByteArray& png, int maxSide, qint64 maxPixels);

// Read transforms that turn any PNG colour type and depth into 8-bit RGB rows, with an alpha channel
// where the file has one (or a transparent colour); set after png_read_info.
void expandToEightBitRgb(png_structp png, png_infop info);

} // namespace PngCodec
