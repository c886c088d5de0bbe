#pragma once

#include <QColor>
#include <QDataStream>
#include <QHash>
#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class ImageLayer;

// The form in which one layer is stored in the project file: the type code, the data of the layer's
// kind, the rectangle, the rotation and the picture, in a QDataStream of Qt 5.15's defaults (version
// 19, big-endian, 64-bit doubles). The file around the records, the locking flag and group links that
// follow each record and the older forms belong to the project file.

struct LayerRecordContext
{
    // A gallery picture's stored path → the temporary copy of it that the project file carries.
    // Paths without an entry are dropped from the gallery: a file never makes the program read,
    // show or save anything outside it.
    QHash<QString, QString> galleryCopies;
    // The version number of the project file being read (major * 10000 + minor * 100 + micro). Files
    // older than a kind's latest form carry its older type data; the default reads the latest form.
    int fileVersion = latestForm;

    static constexpr int latestForm = 0x7fffffff;
    // The first versions whose records carry a shape's points and line width, a text's content offset,
    // and a video in type 4 (a loaded link before).
    static constexpr int shapePointsSince = 10006;
    static constexpr int textOffsetSince = 10401;
    static constexpr int videoTypeSince = 10306;
};

// Writes the record of the layer. A failure (no layer, a layer whose class does not match its type, a
// picture that cannot be encoded) sets the stream's status.
QDataStream& writeLayerRecord(QDataStream& stream, ImageLayer* layer);

// The record without its picture (fields 1 to 4), for writers that encode the pictures elsewhere and
// append them with RecordStream::writePicture(); together the two give writeLayerRecord()'s bytes.
// A gallery's file that `storedNames` holds is written under the name it maps to: the name the
// project file carried it under, rather than the temporary copy the gallery shows.
QDataStream& writeLayerRecordHead(QDataStream& stream, const ImageLayer* layer,
                                  const QHash<QString, QString>& storedNames = {});

// Reads the rectangle, rotation and picture of a record into an existing layer: the rectangle is
// replaced, the rotation added, the picture replaced (converted to premultiplied ARGB). On a malformed
// or truncated record the stream's status is set and the layer is left as it was.
QDataStream& readLayerCommon(QDataStream& stream, ImageLayer* layer);

// Reads one whole record of the current form and builds its layer: the kind's constructor, then the
// common part, saveRelativeGeometry() and finish(false). The layer is live (it registers its media
// file) and belongs to the caller, who sets its locking and groups. Nothing from the stream is trusted:
// an unknown type, an implausible count or size, a media file name with a folder part or a stream that
// ends early gives nullptr with the stream's status set, and no layer is made at all. A gallery keeps
// the carried copies of its paths only (see LayerRecordContext); none of its pictures is read, the
// record's picture is the one it shows.
//
// With `encodedPicture` the picture is not decoded: the layer's picture stays null and the record's
// PNG file (empty for a null picture) is put there, for RecordStream::decodePicture() to turn into the
// layer's picture later, on any thread.
ImageLayer* readLayerRecord(QDataStream& stream, const LayerRecordContext& context,
                            QByteArray* encodedPicture = nullptr);

// Checked reading of the record's field types, for the record and the project file's reader. Each
// returns false with the stream's status set (ReadPastEnd when the data ends, ReadCorruptData when it
// is implausible); a stream that has already failed makes each of them fail at once.
namespace RecordStream {

// Limits on what a record may claim, so that a hostile count or size cannot make the reader allocate
// more than a plausible layer needs.
constexpr int maxPictureSide = 32768;
constexpr qint64 maxPicturePixels = qint64(1) << 26;
constexpr quint32 maxListCount = 65536;
constexpr quint32 maxPointCount = 65536;
constexpr double maxCoordinate = 16777216;
constexpr int maxLineWidth = 1000;
// What the pictures of one spread may take once decoded (4 bytes a pixel), together. An open decodes
// the covers spread only; every other spread is decoded when it is needed, and a spread beyond this
// is refused before anything of it is decoded.
constexpr qint64 maxSpreadDecodedBytes = qint64(1) << 30;

bool isPlausiblePictureSize(const QSize& size);

bool readInt(QDataStream& stream, qint32& value);
bool readBool(QDataStream& stream, bool& value);
// A finite double.
bool readFinite(QDataStream& stream, double& value);
bool readString(QDataStream& stream, QString& value);
// A plain file name inside the temporary video folder: no folder part, not "." or "..", not empty.
bool readFileName(QDataStream& stream, QString& value);
// A count of at most `max`.
bool readCount(QDataStream& stream, quint32 max, quint32& count);
bool readStringList(QDataStream& stream, QStringList& value);
// A colour whose spec is one QColor knows.
bool readColor(QDataStream& stream, QColor& value);
// A picture size: not negative and within the picture limits.
bool readPictureSize(QDataStream& stream, QSize& value);
// Coordinates within ±maxCoordinate; width and height may be negative, their picture within limits.
bool readShapeRect(QDataStream& stream, QRect& value);
// Finite values within ±maxCoordinate.
bool readRectF(QDataStream& stream, QRectF& value);
bool readPolygon(QDataStream& stream, QPolygonF& value);
// qint32 0 for a null picture, or qint32 1 and a PNG file of plausible size.
bool readPicture(QDataStream& stream, QImage& value);
// The same field, its PNG file taken whole up to its end chunk, every chunk's checksum checked, but
// not decoded; empty for a null picture.
bool readPictureData(QDataStream& stream, QByteArray& png);
// The picture of a PNG file read by readPictureData() (a null picture for an empty one), in
// premultiplied ARGB. False when it does not decode to a picture of plausible size. Thread-safe.
bool decodePicture(const QByteArray& png, QImage& value);

void writePicture(QDataStream& stream, const QImage& picture);
// The picture field as writePicture() writes it; empty when the picture cannot be encoded.
QByteArray encodePicture(const QImage& picture);

} // namespace RecordStream
