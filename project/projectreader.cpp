/*
 * Reads a project file from front to back into the reader's members: header and version, canvas
 * size, gallery pictures, spreads with their layers, then underlay and exit-button flag. The
 * format has no offsets to skip by, so each field must be read in exactly this order and under the
 * right version test, or everything after it is misread. Counts are checked against the bytes left
 * before their loops run. Layer pictures stay as PNG bytes until decodeLayers(), which reading
 * itself calls only for the first spread. A failed read returns false and leaves what was read so
 * far in the members.
 */
#include "projectreader.h"

#include "layercloner.h"
#include "layerrecord.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "pngcodec.h"
#include "textlayer.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent>
#include <QtDebug>

namespace {

using namespace RecordStream;

// The first versions that carry the canvas size, a layer's locked flag and a background id, a
// background picture only after the custom id, and the exit-button flag.
constexpr int resolutionSince = 10002;
constexpr int lockedSince = 10101;
constexpr int customOnlyPictureSince = 10300;
constexpr int exitButtonSince = 10401;
// "Vesk file" headers up to this version are read as 10100.
constexpr int veskVersionLimit = 21000;
constexpr int veskVersion = 10100;

// The fewest bytes one item of each counted list takes, to bound a count by the bytes left.
constexpr qint64 minGalleryEntry = 8;                // two empty lengths
// These sizes must be true minimums, since a larger figure would refuse valid files. That is why
// the layer entry, 52 bytes, leaves out the locked flag, which older files lack.
constexpr qint64 minSpread = 8;                      // layer count and four flags
constexpr qint64 minLayerEntry = 4 + 32 + 8 + 4 + 4; // type, rectangle, rotation, null picture, groups
constexpr qint64 minGroup = 4;
constexpr qint64 minIndex = 4;
constexpr qint64 minCurtain = 16;
// The longest suffix a gallery picture's copy keeps.
constexpr int maxKeptSuffix = 8;

// Marks the stream as corrupt so that later reads see the failure too, and returns false for the
// caller to pass on.
bool failed(QDataStream& stream)
{
    stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// A count that the bytes left can hold at `itemSize` each.
bool readBoundedCount(QDataStream& stream, qint64 itemSize, quint32& count)
{
    qint32 value = 0;
    if (!readInt(stream, value))
        return false;
    const qint64 left = stream.device()->bytesAvailable();
    // The product is taken in 64 bits, so a huge count cannot wrap round. With 100 bytes left, a
    // count of 2 layers needs 104 and is refused before any loop or allocation.
    if (value < 0 || qint64(value) * itemSize > left)
        return failed(stream);
    count = quint32(value);
    return true;
}

bool readBytes(QDataStream& stream, QByteArray& value)
{
    if (stream.status() != QDataStream::Ok)
        return false;
    // Qt reads byte arrays in bounded blocks and stops where the data ends.
    stream >> value;
    return stream.status() == QDataStream::Ok;
}

// Counts four bytes a pixel in 64 bits: 1920 × 1080 gives 8,294,400. The negative sides of an
// invalid size count as zero.
qint64 decodedSize(const QSize& size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
}

// Accepts ASCII letters and digits only, so a suffix that passes holds no dot or path separator.
// Empty text fails, which callers rely on.
bool isAlphanumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

} // namespace

// Returns an object in either case. If the file cannot be written, the object keeps the bytes in
// memory and the reason in its error, so one picture that could not be copied does not stop the
// project from opening.
QSharedPointer<GalleryCopy> GalleryCopy::create(const QString& folder, const QString& storedName,
                                                const QByteArray& bytes)
{
    QString suffix = QFileInfo(storedName).suffix();
    if (suffix.size() > maxKeptSuffix || !isAlphanumeric(suffix))
        suffix.clear();
    QTemporaryFile file(folder + QStringLiteral("/gallery-XXXXXX") +
                        (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    // The file has to outlive this local object; from here on the GalleryCopy destructor is what
    // removes it.
    file.setAutoRemove(false);
    QString error;
    if (folder.isEmpty())
        error = QStringLiteral("no temporary folder");
    else if (!file.open())
        error = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.flush())
        error = file.errorString();
    if (error.isEmpty()) {
        const QString fileName = file.fileName();
        file.close();
        return QSharedPointer<GalleryCopy>(new GalleryCopy(fileName, storedName));
    }
    // Auto-removal is off, so a partly written file has to be removed by hand.
    if (file.isOpen())
        file.remove();
    // A name that names no file, unique so that the gallery layers still find this picture by it.
    QSharedPointer<GalleryCopy> held(new GalleryCopy(
        folder + QStringLiteral("/gallery-unavailable-") + QUuid::createUuid().toString(QUuid::Id128), storedName));
    held->m_heldBytes = bytes;
    held->m_error = error;
    return held;
}

// The file lives as long as the last shared pointer to this object. For a copy held in memory the
// name matches no file and the removal does nothing.
GalleryCopy::~GalleryCopy()
{
    QFile::remove(m_fileName);
}

// Decodes the deferred pictures in parallel and blocks until all are done. The workers get raw
// pointers, so no layer may be deleted meanwhile. One failure makes the result false, but the
// other pictures are still decoded.
bool ProjectReader::decodeLayers(const QList<QPointer<ImageLayer>>& layers)
{
    QList<ImageLayer*> deferred;
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer && layer->isPictureDeferred())
            deferred.append(layer.data());
    }
    QAtomicInt failures;
    QtConcurrent::blockingMap(deferred, [&failures](ImageLayer* layer) {
        if (!layer->decodeDeferredPicture())
            failures.fetchAndAddRelaxed(1);
    });
    // A relaxed load is enough, because blockingMap has already waited for every worker.
    return failures.loadRelaxed() == 0;
}

// Estimates the memory that decoding would still take; layers that are gone or no longer deferred
// add nothing.
qint64 ProjectReader::deferredBytes(const QList<QPointer<ImageLayer>>& layers)
{
    qint64 bytes = 0;
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer && layer->isPictureDeferred())
            bytes += decodedSize(layer->imageSize());
    }
    return bytes;
}

// Deletes every layer still listed in `spreads`, which also cleans up after a failed read. Code
// that takes a layer over must remove it from the list, or it is deleted here; one destroyed
// elsewhere has already become null.
ProjectReader::~ProjectReader()
{
    for (Spread& spread : spreads) {
        for (const QPointer<ImageLayer>& layer : qAsConst(spread.layers)) {
            if (layer)
                delete layer.data();
        }
    }
}

// Packs up to three parts into one comparable number: "1.4.1" gives 10401 and "2.10" gives 21000.
// Missing or non-numeric parts count as 0, and further parts are ignored.
int ProjectReader::versionNumber(const QString& word)
{
    const QStringList parts = word.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    int number = 0;
    const int weights[] = {10000, 100, 1};
    for (int i = 0; i < 3; ++i) {
        int part = i < parts.size() ? parts.at(i).toInt() : 0;
        // Two digits are reserved for each lower part, so 99 is the cap: "1.150.2" becomes 19902
        // instead of spilling into the first part.
        if (part >= 100)
            part = 99;
        number += part * weights[i];
    }
    return number;
}

bool ProjectReader::isProjectHeader(const QString& header)
{
    return !header.isEmpty() &&
           (header.contains(QLatin1String("Vesk file")) || header.startsWith(QLatin1String("Kelm file")));
}

// The version is the header's last word. "Kelm file 1.4.1" gives 10401, while "Vesk file 2.1"
// gives 20100, which is within the limit and so becomes 10100: such a file has a canvas size but
// no locked flags, background ids or exit-button flag.
int ProjectReader::headerVersion(const QString& header)
{
    const int version = versionNumber(header.split(QLatin1Char(' '), Qt::KeepEmptyParts).last());
    if (header.contains(QLatin1String("Vesk file")) && version <= veskVersionLimit)
        return veskVersion;
    return version;
}

bool ProjectReader::read(const QString& path)
{
    // Only a plain file has an end to bound the counts by; a pipe would keep the reader waiting at
    // the very opening, and a device never ends.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        qWarning() << "failed to open file, not a plain file" << path;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) {
        qWarning() << "failed to open file" << path;
        return false;
    }
    if (!readAll(file, path)) {
        qWarning() << "failed to read project file" << path;
        return false;
    }
    return true;
}

bool ProjectReader::readAll(QIODevice& device, const QString& path)
{
    QDataStream stream(&device);
    QString header;
    if (!readString(stream, header) || !isProjectHeader(header)) {
        qWarning() << "failed to open file, bad header" << path;
        return false;
    }
    qInfo() << header;
    version = headerVersion(header);
    qInfo() << "version" << version;

    if (version >= resolutionSince) {
        qint32 width = 0;
        qint32 height = 0;
        if (!readInt(stream, width) || !readInt(stream, height))
            return false;
        hasResolution = true;
        resolution = QSize(width, height);
        qInfo() << "file was created using resolution" << width << "x" << height;
    }

    // Gallery pictures: each becomes a temporary copy that the gallery layers are pointed at.
    LayerRecordContext context;
    context.fileVersion = version;
    quint32 galleryCount = 0;
    if (!readBoundedCount(stream, minGalleryEntry, galleryCount))
        return false;
    qInfo() << galleryCount << "gallery files";
    const QString root = LocalUrl::toPath(PathSingleton::instance()->getTmpDirUrl());
    for (quint32 i = 0; i < galleryCount; ++i) {
        QString galleryPath;
        QByteArray bytes;
        if (!readString(stream, galleryPath) || !readBytes(stream, bytes))
            return false;
        // A failed copy is only a warning here; the reading goes on with the bytes held in memory.
        const auto copy = GalleryCopy::create(root, galleryPath, bytes);
        if (!copy->error().isEmpty())
            qWarning() << "failed to copy the gallery picture" << galleryPath << copy->error();
        // Keeping the pointer keeps the file: without this the copy would be deleted at the end of
        // the loop pass, and the layers would point at nothing.
        galleryCopies.append(copy);
        context.galleryCopies.insert(galleryPath, copy->fileName());
    }

    quint32 spreadCount = 0;
    if (!readBoundedCount(stream, minSpread, spreadCount))
        return false;
    qInfo() << "loading:" << spreadCount << "slides";

    for (quint32 k = 0; k < spreadCount; ++k) {
        // The spread is listed before it is filled, and each layer as soon as it is read, so that
        // the destructor finds them if a later read fails.
        spreads.append(Spread());
        Spread& spread = spreads.last();
        quint32 layerCount = 0;
        if (!readBoundedCount(stream, minLayerEntry, layerCount))
            return false;
        qInfo() << "slide" << k << "has" << layerCount << "layers";

        QList<LayerCloner::GroupLinks> links;
        for (quint32 j = 0; j < layerCount; ++j) {
            QByteArray png;
            ImageLayer* layer = readLayerRecord(stream, context, &png);
            if (!layer)
                return false;
            spread.layers.append(layer);
            if (!png.isEmpty()) {
                // Only the PNG header is read here, for the size; it must come before the bytes
                // are moved into the layer.
                const QSize size = PngCodec::headerSize(png);
                spread.decodedBytes += decodedSize(size);
                layer->deferPicture(std::move(png), size);
            }
            bool locked = false;
            if (version >= lockedSince && !readBool(stream, locked))
                return false;
            layer->setLocking(locked);

            quint32 groupCount = 0;
            if (!readBoundedCount(stream, minGroup, groupCount))
                return false;
            LayerCloner::GroupLinks groups;
            for (quint32 g = 0; g < groupCount; ++g) {
                quint32 memberCount = 0;
                if (!readBoundedCount(stream, minIndex, memberCount))
                    return false;
                QList<int> members;
                for (quint32 m = 0; m < memberCount; ++m) {
                    qint32 index = 0;
                    if (!readInt(stream, index))
                        return false;
                    members.append(index);
                }
                groups.append(members);
            }
            links.append(groups);
        }
        // Groups name their members by index, possibly layers further on, so they are linked only
        // once the whole spread is read.
        LayerCloner::applyGroupLinks(spread.layers, links);

        bool hasBackground = false;
        if (!readBool(stream, hasBackground))
            return false;
        spread.backgroundId = PathSingleton::instance()->getFirstColorId();
        // Without a background the first colour stays. Before 10101 there is no id, so it remains
        // -1 and a picture follows; from 10101 up to 10300 both id and picture are stored, and the
        // picture wins; from 10300 a picture follows only the id -1.
        if (hasBackground) {
            qint32 id = -1;
            if (version >= lockedSince && !readInt(stream, id))
                return false;
            spread.backgroundId = id;
            // Older files carry a picture after every id, which makes it a custom background.
            if (id == -1 || version < customOnlyPictureSince) {
                if (!readBytes(stream, spread.backgroundPicture))
                    return false;
                spread.backgroundId = -1;
            }
        }

        if (!readBool(stream, spread.hasSound))
            return false;
        if (spread.hasSound) {
            if (!readBytes(stream, spread.sound) || !readString(stream, spread.soundSuffix))
                return false;
            // The suffix becomes part of a file name in the sounds folder.
            if (!isAlphanumeric(spread.soundSuffix))
                return failed(stream);
        }

        if (!readBool(stream, spread.hasPreview))
            return false;
        if (spread.hasPreview && !readBytes(stream, spread.preview))
            return false;

        bool hasCurtains = false;
        if (!readBool(stream, hasCurtains))
            return false;
        if (hasCurtains) {
            quint32 curtainCount = 0;
            if (!readBoundedCount(stream, minCurtain, curtainCount))
                return false;
            for (quint32 c = 0; c < curtainCount; ++c) {
                qint32 left = 0;
                qint32 top = 0;
                qint32 right = 0;
                qint32 bottom = 0;
                if (!readInt(stream, left) || !readInt(stream, top) || !readInt(stream, right) ||
                    !readInt(stream, bottom))
                    return false;
                // QRect takes both corners as inside: left 0 and right 99 make a width of 100.
                spread.curtains.append(QRect(QPoint(left, top), QPoint(right, bottom)));
            }
        }
    }

    if (!readBool(stream, hasUnderlay))
        return false;
    if (hasUnderlay && !readBytes(stream, underlay))
        return false;
    if (version >= exitButtonSince && !readBool(stream, exitButton))
        return false;

    // The covers spread goes on the canvas right after the open.
    if (!spreads.isEmpty()) {
        // The sum comes from the PNG headers, so a small file that declares huge pictures is
        // turned down before memory is spent on them. Later spreads are only measured here and
        // stay deferred.
        if (spreads.first().decodedBytes > RecordStream::maxSpreadDecodedBytes) {
            qWarning() << "the covers spread's pictures take" << spreads.first().decodedBytes
                       << "bytes decoded, more than one spread may";
            return false;
        }
        if (!decodeLayers(spreads.first().layers)) {
            qWarning() << "a layer picture does not decode";
            return false;
        }
    }
    return true;
}
