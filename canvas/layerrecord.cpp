#include "layerrecord.h"

#include "animatedlayer.h"
#include "gallerylayer.h"
#include "imagelayer.h"
#include "linklayer.h"
#include "mediafileclaim.h"
#include "pngcodec.h"
#include "shapelayer.h"
#include "textlayer.h"
#include "videolayer.h"

#include <QBuffer>
#include <QColor>
#include <QIODevice>

#include <cmath>
#include <functional>
#include <zlib.h>

namespace RecordStream {

namespace {

bool fail(QDataStream& stream, QDataStream::Status status = QDataStream::ReadCorruptData)
{
    stream.setStatus(status);
    return false;
}

bool isOk(const QDataStream& stream)
{
    return stream.status() == QDataStream::Ok;
}

bool isPlausibleCoordinate(double value)
{
    return std::isfinite(value) && std::fabs(value) <= maxCoordinate;
}

bool isPlausibleExtent(qint64 width, qint64 height)
{
    width = qAbs(width);
    height = qAbs(height);
    return width <= maxPictureSide && height <= maxPictureSide && width * height <= maxPicturePixels;
}

const QByteArray& pngSignature()
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return signature;
}

quint32 bigEndian32(const char* bytes)
{
    return quint32(quint8(bytes[0])) << 24 | quint32(quint8(bytes[1])) << 16 | quint32(quint8(bytes[2])) << 8 |
           quint32(quint8(bytes[3]));
}

} // namespace

bool isPlausiblePictureSize(const QSize& size)
{
    return size.width() >= 0 && size.height() >= 0 && isPlausibleExtent(size.width(), size.height());
}

bool readInt(QDataStream& stream, qint32& value)
{
    if (!isOk(stream))
        return false;
    stream >> value;
    return isOk(stream);
}

bool readBool(QDataStream& stream, bool& value)
{
    if (!isOk(stream))
        return false;
    stream >> value;
    return isOk(stream);
}

bool readFinite(QDataStream& stream, double& value)
{
    if (!isOk(stream))
        return false;
    stream >> value;
    if (!isOk(stream))
        return false;
    return std::isfinite(value) || fail(stream);
}

bool readString(QDataStream& stream, QString& value)
{
    if (!isOk(stream))
        return false;
    // Qt reads strings in bounded blocks and stops where the data ends, so a huge length costs no
    // more memory than the stream really holds.
    stream >> value;
    return isOk(stream);
}

bool readFileName(QDataStream& stream, QString& value)
{
    if (!readString(stream, value))
        return false;
    return MediaFileClaim::isPlainFileName(value) || fail(stream);
}

bool readCount(QDataStream& stream, quint32 max, quint32& count)
{
    if (!isOk(stream))
        return false;
    stream >> count;
    if (!isOk(stream))
        return false;
    return count <= max || fail(stream);
}

bool readStringList(QDataStream& stream, QStringList& value)
{
    // Qt's own operator reserves the stored count before reading a single item.
    quint32 count = 0;
    if (!readCount(stream, maxListCount, count))
        return false;
    QStringList list;
    for (quint32 i = 0; i < count; ++i) {
        QString item;
        if (!readString(stream, item))
            return false;
        list.append(item);
    }
    value = list;
    return true;
}

bool readColor(QDataStream& stream, QColor& value)
{
    // Qt's own operator takes any spec byte as a QColor::Spec, which no colour function expects.
    qint8 spec = 0;
    quint16 components[5] = {};
    if (!isOk(stream))
        return false;
    stream >> spec;
    for (quint16& component : components)
        stream >> component;
    if (!isOk(stream))
        return false;
    if (spec < QColor::Invalid || spec > QColor::ExtendedRgb)
        return fail(stream);
    QByteArray bytes;
    {
        QDataStream checked(&bytes, QIODevice::WriteOnly);
        checked << spec;
        for (quint16 component : components)
            checked << component;
    }
    QDataStream checked(bytes);
    checked >> value;
    return true;
}

bool readPictureSize(QDataStream& stream, QSize& value)
{
    qint32 width = 0;
    qint32 height = 0;
    if (!readInt(stream, width) || !readInt(stream, height))
        return false;
    const QSize size(width, height);
    if (!isPlausiblePictureSize(size))
        return fail(stream);
    value = size;
    return true;
}

bool readShapeRect(QDataStream& stream, QRect& value)
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    if (!readInt(stream, left) || !readInt(stream, top) || !readInt(stream, right) || !readInt(stream, bottom))
        return false;
    for (qint32 coordinate : {left, top, right, bottom}) {
        if (!isPlausibleCoordinate(coordinate))
            return fail(stream);
    }
    // Checked in 64 bits before QRect computes its width in int.
    if (!isPlausibleExtent(qint64(right) - left + 1, qint64(bottom) - top + 1))
        return fail(stream);
    value = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

bool readRectF(QDataStream& stream, QRectF& value)
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    if (!readFinite(stream, x) || !readFinite(stream, y) || !readFinite(stream, width) || !readFinite(stream, height))
        return false;
    for (double coordinate : {x, y, width, height}) {
        if (!isPlausibleCoordinate(coordinate))
            return fail(stream);
    }
    value = QRectF(x, y, width, height);
    return true;
}

bool readPolygon(QDataStream& stream, QPolygonF& value)
{
    // Qt's own operator reserves the stored count before reading a single point.
    quint32 count = 0;
    if (!readCount(stream, maxPointCount, count))
        return false;
    QPolygonF polygon;
    for (quint32 i = 0; i < count; ++i) {
        double x = 0;
        double y = 0;
        if (!readFinite(stream, x) || !readFinite(stream, y))
            return false;
        if (!isPlausibleCoordinate(x) || !isPlausibleCoordinate(y))
            return fail(stream);
        polygon.append(QPointF(x, y));
    }
    value = polygon;
    return true;
}

bool readPictureData(QDataStream& stream, QByteArray& png)
{
    png.clear();
    qint32 marker = 0;
    if (!readInt(stream, marker))
        return false;
    if (marker == 0)
        return true;
    QIODevice* device = stream.device();
    if (marker != 1 || !device)
        return fail(stream);

    // The PNG file is taken chunk by chunk up to its end chunk, without decoding: that is where the
    // record ends. A chunk that claims more than the device holds is a cut record.
    const QByteArray signature = device->read(pngSignature().size());
    if (signature.size() < pngSignature().size())
        return fail(stream, QDataStream::ReadPastEnd);
    if (signature != pngSignature())
        return fail(stream);
    png = signature;
    bool first = true;
    for (;;) {
        const QByteArray header = device->read(8);
        if (header.size() < 8)
            return fail(stream, QDataStream::ReadPastEnd);
        const quint32 length = bigEndian32(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (length > 0x7fffffff)
            return fail(stream);
        if (!device->isSequential() && qint64(length) + 4 > device->bytesAvailable())
            return fail(stream, QDataStream::ReadPastEnd);
        const QByteArray body = device->read(qint64(length) + 4);
        if (body.size() < qint64(length) + 4)
            return fail(stream, QDataStream::ReadPastEnd);
        if (first) {
            // The size comes from the header, before any pixel memory is allocated.
            if (type != "IHDR" || length != 13)
                return fail(stream);
            const QSize size(int(bigEndian32(body.constData()) & 0x7fffffff),
                             int(bigEndian32(body.constData() + 4) & 0x7fffffff));
            if (size.isEmpty() || !isPlausiblePictureSize(size))
                return fail(stream);
            first = false;
        }
        // A damaged chunk is found here, while the file is read, although its picture is decoded
        // only when its spread is needed.
        const uLong crc = crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef*>(type.constData()), 4);
        if (crc32(crc, reinterpret_cast<const Bytef*>(body.constData()), uInt(length)) !=
            bigEndian32(body.constData() + length))
            return fail(stream);
        png += header;
        png += body;
        if (type == "IEND")
            return true;
    }
}

bool decodePicture(const QByteArray& png, QImage& value)
{
    if (png.isEmpty()) {
        value = QImage();
        return true;
    }
    QImage picture = PngCodec::decode(png, maxPictureSide, maxPicturePixels);
    if (picture.isNull())
        return false;
    value = std::move(picture);
    return true;
}

bool readPicture(QDataStream& stream, QImage& value)
{
    QByteArray png;
    if (!readPictureData(stream, png))
        return false;
    QImage picture;
    if (!decodePicture(png, picture))
        return fail(stream);
    value = picture;
    return true;
}

QByteArray encodePicture(const QImage& picture)
{
    QByteArray field;
    QDataStream stream(&field, QIODevice::WriteOnly);
    if (picture.isNull()) {
        stream << qint32(0);
        return field;
    }
    const QByteArray png = PngCodec::encode(picture);
    if (png.isEmpty())
        return QByteArray();
    stream << qint32(1);
    stream.writeRawData(png.constData(), png.size());
    return field;
}

void writePicture(QDataStream& stream, const QImage& picture)
{
    if (!isOk(stream))
        return;
    const QByteArray field = encodePicture(picture);
    if (field.isEmpty() || stream.writeRawData(field.constData(), field.size()) != field.size())
        stream.setStatus(QDataStream::WriteFailed);
}

} // namespace RecordStream

namespace {

using namespace RecordStream;

// Makes the layer of a record once the whole record has been read.
using LayerMaker = std::function<ImageLayer*(const LayerRecordContext&)>;

// One entry per layer type: how the kind's data is written and read. The reader returns an empty
// maker, with the stream's status set, when the data is malformed.
struct RecordKind
{
    // `storedNames` gives the name a gallery picture's file is stored under (see writeLayerRecordHead).
    void (*write)(QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>& storedNames);
    LayerMaker (*read)(QDataStream& stream, const LayerRecordContext& context);
};

// The class a type code names; a mismatch is a failed write rather than a wrong cast.
template <class Layer>
const Layer* layerOf(QDataStream& stream, const ImageLayer& layer)
{
    const auto* typed = qobject_cast<const Layer*>(&layer);
    if (!typed)
        stream.setStatus(QDataStream::WriteFailed);
    return typed;
}

const RecordKind recordKinds[] = {
    // 0 ImageLayerGeneral: no data. The record's picture replaces the blank layer's at once, so the blank
    // is made without a picture rather than at the canvas size.
    {[](QDataStream&, const ImageLayer&, const QHash<QString, QString>&) {},
     [](QDataStream&, const LayerRecordContext&) -> LayerMaker {
         return [](const LayerRecordContext&) { return new ImageLayer(QSize(), nullptr); };
     }},
    // 1 ImageLayerGallery
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>& storedNames) {
         if (const auto* gallery = layerOf<GalleryLayer>(stream, layer)) {
             QStringList files;
             for (const QString& file : gallery->files())
                 files << storedNames.value(file, file);
             stream << files << gallery->targetSize();
         }
     },
     [](QDataStream& stream, const LayerRecordContext&) -> LayerMaker {
         QStringList files;
         QSize targetSize;
         if (!readStringList(stream, files) || !readPictureSize(stream, targetSize))
             return {};
         return [files, targetSize](const LayerRecordContext& context) -> ImageLayer* {
             // Only the pictures the file carries: a path it names without carrying it (say a private
             // photograph) is dropped, so that it is neither shown nor packed by the next save.
             QStringList paths;
             for (const QString& file : files) {
                 const QString copy = context.galleryCopies.value(file);
                 if (!copy.isEmpty())
                     paths.append(copy);
             }
             // The record's picture is what the layer shows, so the first picture is not read at all:
             // reading it would cost a whole decoding per gallery, outside any budget, and a FIFO
             // among the copies would block the reader for good.
             auto* gallery = new GalleryLayer(QStringList(), targetSize);
             gallery->files() = paths;
             return gallery;
         };
     }},
    // 2 ImageLayerShape
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>&) {
         if (const auto* shape = layerOf<ShapeLayer>(stream, layer)) {
             stream << shape->kind() << shape->color() << shape->isFilled() << shape->shapeRect().toRect()
                    << shape->isFrozen() << shape->points() << qint32(shape->lineWidth());
         }
     },
     [](QDataStream& stream, const LayerRecordContext& context) -> LayerMaker {
         QString kind;
         QColor color;
         bool filled = false;
         QRect shapeRect;
         bool frozen = false;
         QPolygonF points;
         qint32 lineWidth = 1;
         if (!readString(stream, kind) || !readColor(stream, color) || !readBool(stream, filled) ||
             !readShapeRect(stream, shapeRect) || !readBool(stream, frozen))
             return {};
         if (context.fileVersion >= LayerRecordContext::shapePointsSince &&
             (!readPolygon(stream, points) || !readInt(stream, lineWidth)))
             return {};
         if (lineWidth < 0 || lineWidth > maxLineWidth) {
             stream.setStatus(QDataStream::ReadCorruptData);
             return {};
         }
         return [=](const LayerRecordContext&) -> ImageLayer* {
             auto* shape = new ShapeLayer(kind, color, filled, shapeRect, points, lineWidth);
             if (frozen)
                 shape->freeze();
             return shape;
         };
     }},
    // 3 ImageLayerText
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>&) {
         if (const auto* text = layerOf<TextLayer>(stream, layer))
             stream << text->html() << text->imageSize() << text->contentY();
     },
     [](QDataStream& stream, const LayerRecordContext& context) -> LayerMaker {
         QString html;
         QSize size;
         double contentY = 0;
         if (!readString(stream, html) || !readPictureSize(stream, size))
             return {};
         if (context.fileVersion >= LayerRecordContext::textOffsetSince && !readFinite(stream, contentY))
             return {};
         return [=](const LayerRecordContext&) -> ImageLayer* {
             auto* text = new TextLayer(html, size);
             text->setContentY(contentY);
             return text;
         };
     }},
    // 4 ImageLayerVideo
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>&) {
         if (const auto* video = layerOf<VideoLayer>(stream, layer))
             stream << video->fileName() << video->imageSize();
     },
     [](QDataStream& stream, const LayerRecordContext& context) -> LayerMaker {
         QString fileName;
         QSize size;
         // Before videos this type code held a link: the same two fields, the first an address.
         if (context.fileVersion < LayerRecordContext::videoTypeSince) {
             if (!readString(stream, fileName) || !readPictureSize(stream, size))
                 return {};
             return [=](const LayerRecordContext&) -> ImageLayer* {
                 return new LinkLayer(fileName, size, LinkLayer::Loaded);
             };
         }
         if (!readFileName(stream, fileName) || !readPictureSize(stream, size))
             return {};
         return
             [=](const LayerRecordContext&) -> ImageLayer* { return new VideoLayer(fileName, size, QImage(), false); };
     }},
    // 5 ImageLayerLink
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>&) {
         if (const auto* link = layerOf<LinkLayer>(stream, layer))
             stream << link->url() << link->imageSize();
     },
     [](QDataStream& stream, const LayerRecordContext&) -> LayerMaker {
         QString url;
         QSize size;
         if (!readString(stream, url) || !readPictureSize(stream, size))
             return {};
         return [=](const LayerRecordContext&) -> ImageLayer* { return new LinkLayer(url, size, LinkLayer::Loaded); };
     }},
    // 6 ImageLayerAnimated
    {[](QDataStream& stream, const ImageLayer& layer, const QHash<QString, QString>&) {
         if (const auto* animated = layerOf<AnimatedLayer>(stream, layer))
             stream << animated->fileName() << animated->imageSize() << animated->isLooped();
     },
     [](QDataStream& stream, const LayerRecordContext&) -> LayerMaker {
         QString fileName;
         QSize size;
         bool looped = true;
         if (!readFileName(stream, fileName) || !readPictureSize(stream, size) || !readBool(stream, looped))
             return {};
         return
             [=](const LayerRecordContext&) -> ImageLayer* { return new AnimatedLayer(fileName, size, false, looped); };
     }},
};

constexpr int recordKindCount = int(sizeof(recordKinds) / sizeof(recordKinds[0]));

struct CommonPart
{
    QRectF rect;
    double rotation = 0;
    QImage picture;
};

// With `encodedPicture` the picture is left as its PNG file and the part's picture stays null.
bool readCommonPart(QDataStream& stream, CommonPart& common, QByteArray* encodedPicture = nullptr)
{
    if (!readRectF(stream, common.rect) || !readFinite(stream, common.rotation))
        return false;
    return encodedPicture ? readPictureData(stream, *encodedPicture) : readPicture(stream, common.picture);
}

void applyCommonPart(ImageLayer& layer, const CommonPart& common)
{
    layer.setRect(common.rect);
    layer.addRotation(common.rotation);
    layer.image() = common.picture;
}

} // namespace

QDataStream& writeLayerRecordHead(QDataStream& stream, const ImageLayer* layer,
                                  const QHash<QString, QString>& storedNames)
{
    if (!layer) {
        stream.setStatus(QDataStream::WriteFailed);
        return stream;
    }
    const int type = layer->type();
    stream << qint32(type);
    if (type >= 0 && type < recordKindCount)
        recordKinds[type].write(stream, *layer, storedNames);
    stream << layer->rect() << layer->rotation();
    return stream;
}

QDataStream& writeLayerRecord(QDataStream& stream, ImageLayer* layer)
{
    writeLayerRecordHead(stream, layer);
    if (layer)
        RecordStream::writePicture(stream, layer->image());
    return stream;
}

QDataStream& readLayerCommon(QDataStream& stream, ImageLayer* layer)
{
    CommonPart common;
    if (!layer) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    if (readCommonPart(stream, common))
        applyCommonPart(*layer, common);
    return stream;
}

ImageLayer* readLayerRecord(QDataStream& stream, const LayerRecordContext& context, QByteArray* encodedPicture)
{
    qint32 type = 0;
    if (!readInt(stream, type))
        return nullptr;
    // The length of an unknown kind's data is written nowhere: the reader cannot go on past it.
    if (type < 0 || type >= recordKindCount) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return nullptr;
    }
    const LayerMaker make = recordKinds[type].read(stream, context);
    CommonPart common;
    if (!make || !readCommonPart(stream, common, encodedPicture))
        return nullptr;

    ImageLayer* layer = make(context);
    applyCommonPart(*layer, common);
    layer->saveRelativeGeometry();
    layer->finish(false);
    return layer;
}
