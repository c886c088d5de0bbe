#include "projectwriter.h"

#include "layerrecord.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtDebug>

namespace {

// A file's bytes, or false when it cannot be read.
bool readFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// The layer's picture field; `fresh` gets the PNG file when the picture had to be encoded.
QByteArray pictureField(const ProjectSnapshot::Layer* layer, QByteArray* fresh)
{
    if (!layer->encoded.isEmpty()) {
        QByteArray field;
        QDataStream stream(&field, QIODevice::WriteOnly);
        stream << qint32(1);
        stream.writeRawData(layer->encoded.constData(), layer->encoded.size());
        return field;
    }
    QByteArray field = RecordStream::encodePicture(layer->picture);
    if (!layer->picture.isNull() && field.size() > 4)
        *fresh = field.mid(4);
    return field;
}

// Encodes the layers' pictures across the thread pool ahead of the writing, and hands them out in
// file order. At most a few per thread are encoded and not yet written, so the encoded files do not
// pile up in memory, and the threads never wait for a whole batch to be written.
class PictureEncoder
{
public:
    explicit PictureEncoder(QList<const ProjectSnapshot::Layer*> layers)
        : order(std::move(layers)), pending(order.size()), fresh(order.size()),
          ahead(qMax(4, QThreadPool::globalInstance()->maxThreadCount() * 3))
    {
        startAhead();
    }

    // Every started encoding ends before the snapshot it reads goes.
    ~PictureEncoder()
    {
        for (QFuture<QByteArray>& future : pending)
            future.waitForFinished();
    }

    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    // The PNG files encoded for the layers (empty where a kept file was used), once all are taken.
    QVector<QByteArray> takeFresh() { return std::move(fresh); }

    // The next layer's picture field; empty when it could not be encoded.
    QByteArray next()
    {
        // Waiting steals the encoding into this thread when the pool has not started it yet.
        const QByteArray bytes = pending[taken].result();
        pending[taken] = QFuture<QByteArray>();
        ++taken;
        startAhead();
        return bytes;
    }

private:
    void startAhead()
    {
        while (started < order.size() && started < taken + ahead) {
            pending[started] = QtConcurrent::run(pictureField, order.at(started), &fresh[started]);
            ++started;
        }
    }

    const QList<const ProjectSnapshot::Layer*> order;
    QVector<QFuture<QByteArray>> pending;
    QVector<QByteArray> fresh;
    const int ahead;
    int started = 0;
    int taken = 0;
};

} // namespace

bool writeProjectFile(const ProjectSnapshot& snapshot, const QString& path, QVector<QByteArray>* encodings)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qInfo() << "error access file" << path;
        return false;
    }
    QDataStream stream(&file);
    stream << QStringLiteral("Kelm file version ") + snapshot.version << snapshot.canvasSize;

    // Every layer in file order, so that the pictures can be encoded ahead of the writing.
    QList<const ProjectSnapshot::Layer*> order;
    for (const ProjectSnapshot::Spread& spread : snapshot.spreads) {
        for (const ProjectSnapshot::Layer& layer : spread.layers)
            order.append(&layer);
    }
    PictureEncoder encoder(order);

    // Only the gallery pictures that can be read are counted and written: a gallery shows nothing
    // for a picture whose file has gone.
    QList<QPair<QString, QByteArray>> gallery;
    for (const ProjectSnapshot::GalleryPicture& picture : snapshot.gallery) {
        QByteArray bytes = picture.heldBytes;
        if (bytes.isEmpty() && !readFile(picture.path, bytes)) {
            qWarning() << "the gallery picture" << picture.path << "cannot be read and is not written";
            continue;
        }
        gallery.append(qMakePair(picture.storedName, bytes));
    }
    stream << qint32(gallery.size());
    for (const auto& entry : qAsConst(gallery))
        stream << entry.first << entry.second;

    bool picturesOk = true;

    stream << qint32(snapshot.spreads.size());
    for (const ProjectSnapshot::Spread& spread : snapshot.spreads) {
        stream << qint32(spread.layers.size());
        for (const ProjectSnapshot::Layer& layer : spread.layers) {
            const QByteArray picture = encoder.next();
            picturesOk = picturesOk && !picture.isEmpty();
            stream.writeRawData(layer.head.constData(), layer.head.size());
            stream.writeRawData(picture.constData(), picture.size());
            stream.writeRawData(layer.tail.constData(), layer.tail.size());
        }

        stream << true;
        QByteArray background;
        if (spread.backgroundId != -1)
            stream << qint32(spread.backgroundId);
        else if (readFile(spread.backgroundPath, background))
            stream << qint32(-1) << background;
        else
            stream << qint32(snapshot.firstColorId);

        QByteArray sound;
        if (QFileInfo(spread.soundPath).isFile() && readFile(spread.soundPath, sound))
            stream << true << sound << QFileInfo(spread.soundPath).completeSuffix();
        else
            stream << false;

        QByteArray preview;
        if (QFileInfo(spread.previewPath).isFile() && readFile(spread.previewPath, preview))
            stream << true << preview;
        else
            stream << false;

        if (spread.curtains.isEmpty()) {
            stream << false;
        } else {
            stream << true << qint32(spread.curtains.size());
            for (const QRect& curtain : spread.curtains)
                stream << curtain;
        }
    }

    QByteArray underlay;
    if (readFile(snapshot.underlayPath, underlay))
        stream << true << underlay;
    else
        stream << false;
    stream << snapshot.exitButton;

    if (encodings)
        *encodings = encoder.takeFresh();
    const bool flushed = file.flush();
    file.close();
    if (!picturesOk || !flushed || stream.status() != QDataStream::Ok || file.error() != QFile::NoError) {
        qWarning() << "failed to write the project file" << path << file.errorString();
        return false;
    }
    return true;
}
