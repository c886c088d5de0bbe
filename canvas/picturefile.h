#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

// Pictures read from a book's working files or from the user's disk, decoded within the documented
// budget whatever their files claim. A picture that is shown smaller than it is stored is decoded at
// most at the size it is shown: a PNG row by row into the smaller picture (Qt's reader would decode it
// whole first), a JPEG scaled by its own decoder. A picture that must be held whole counts its
// decoded size against the budget and is refused beyond it. Thread-safe.
namespace PictureFile {

// What one spread's pictures, or one picture held whole, may take decoded (4 bytes a pixel).
constexpr qint64 budget = qint64(1) << 30;

// What a picture of `size` takes decoded, 4 bytes a pixel.
qint64 decodedBytes(const QSize& size);

// The local path or resource path (":/...") a picture URL names; "" for any other URL.
QString pathOf(const QUrl& url);

// The picture's size as it is shown (turned upright), read without decoding; invalid when the file is
// not a readable picture.
QSize size(const QString& path);

// The picture at `path` fitted into `box` (aspect kept, never enlarged, turned upright); null when it
// cannot be read, or when fitting it would mean holding more than the budget decoded. Only plain
// files with content and resources are read.
QImage fitted(const QString& path, const QSize& box);

// The whole picture, in premultiplied ARGB; null when it cannot be read or takes more than `limit`
// bytes decoded (checked before any pixel memory is taken).
QImage whole(const QString& path, qint64 limit);

} // namespace PictureFile
