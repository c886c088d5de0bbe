// Putting new picture layers on the spread: picture files and folders, animated pictures (copied
// into the temporary video folder), galleries, grabs of QML items and desktop cut-outs. The
// insertion start and the centring are shared with the other insertions (videos, links, codes, text).

#include "animatedlayer.h"
#include "gallerylayer.h"
#include "localurl.h"
#include "openablefile.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "picturefile.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItemGrabResult>
#include <QtDebug>

namespace {

const double kFitFraction = 0.7;
const QSize kGallerySize(320, 180);
const qint64 kVideoFolderLimit = 4000000000LL;

// The files of the list: a folder gives its pictures (not its sub-folders) in name order, letter
// case ignored; anything else is taken as it is.
QStringList collectPaths(const QList<QUrl>& list)
{
    QStringList paths;
    for (const QUrl& url : list) {
        const QString path = LocalUrl::toPath(url);
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isDir()) {
            const QStringList filters{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.gif"),
                                      QStringLiteral("*.jpeg")};
            const QFileInfoList files =
                QDir(path).entryInfoList(filters, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
            for (const QFileInfo& file : files)
                paths.append(file.absoluteFilePath());
        } else {
            paths.append(path);
        }
    }
    return paths;
}

} // namespace

void PaintCanvas::beginInsertion(bool hideFrame)
{
    selectedLayers.clear();
    if (hideFrame)
        emit layersSelected(QRectF(), 0);
    const bool changed = !selectionMode;
    selectionMode = true;
    closeDrawingLayer();
    if (changed)
        emit selectionModeChanged(true);
}

void PaintCanvas::centreLayer(ImageLayer* layer)
{
    const QSize canvas = canvasSize();
    const QRect bounds = layer->rotatedBounds();
    const int dx = canvas.width() / 2 - bounds.width() / 2;
    const int dy = canvas.height() / 2 - bounds.height() / 2;
    layer->rect().translate(dx, dy);
    layer->saveRelativeGeometry();
}

void PaintCanvas::addImages(QList<QUrl> list)
{
    beginInsertion(false);
    QRect dirty;
    QList<QPointer<ImageLayer>> added;
    pendingOpenError.clear();
    for (const QString& path : collectPaths(list))
        addImageFile(path, dirty, added);
    if (!pendingOpenError.isEmpty())
        emit copyingErrored(pendingOpenError);
    pendingOpenError.clear();

    update(dirty);
    selectedLayers = added;
    refreshSelection();
    setAnimationsActive(true);
}

qint64 PaintCanvas::decodedLayerBytes() const
{
    qint64 bytes = 0;
    for (const QPointer<ImageLayer>& layer : layerList) {
        if (layer)
            bytes += PictureFile::decodedBytes(layer->imageSize());
    }
    return bytes;
}

void PaintCanvas::addImageFile(QString path, QRect& dirtyRect, QList<QPointer<ImageLayer>>& added)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // One message per call names the first file that could not be read or copied.
    auto failed = [this, &name]() {
        if (pendingOpenError.isEmpty())
            pendingOpenError = QStringLiteral("Не удалось открыть файл: ") + name;
    };

    // The paths may come from outside (the clipboard, a folder): a pipe or a device is not read.
    if (!isOpenableFile(path)) {
        failed();
        return;
    }
    const bool animated = info.suffix() == QLatin1String("gif");
    if (animated && !checkVideoSizeLimit(info.size())) {
        emit copyingErrored(QStringLiteral("Превышен лимит на совокупный размер добавленных видеофайлов"));
        return;
    }
    // Read before anything is copied: an unreadable file adds nothing and is not copied. Of a GIF
    // only the first frame's size is used. A layer keeps its whole picture, so the spread's pictures
    // together, the new one included, stay within the decoding budget; the size is known before
    // anything is decoded.
    const QSize stored = PictureFile::size(path);
    if (!stored.isValid() || stored.isEmpty()) {
        failed();
        return;
    }
    if (PictureFile::decodedBytes(stored) > PictureFile::budget - decodedLayerBytes()) {
        qWarning() << "the picture" << path << "is" << stored << "and would take the spread beyond its budget";
        if (pendingOpenError.isEmpty())
            pendingOpenError = QStringLiteral("Картинка слишком велика: ") + name;
        return;
    }
    QImage picture;
    if (!animated) {
        // A large picture takes seconds to decode: the window keeps drawing meanwhile.
        waitForDecoding([&picture, path] { picture = PictureFile::whole(path, PictureFile::budget); });
        if (picture.isNull()) {
            failed();
            return;
        }
    }

    ImageLayer* layer = nullptr;
    if (animated) {
        const QString destination = getCopyPath(path);
        if (destination.isEmpty() || !QFile::copy(path, destination)) {
            failed();
            return;
        }
        layer = new AnimatedLayer(QFileInfo(destination).fileName(), stored, false, true);
    } else {
        const QSize canvas = canvasSize();
        QSize shown = picture.size();
        if (picture.width() > kFitFraction * canvas.width() || picture.height() > kFitFraction * canvas.height()) {
            const QSize target(qRound(kFitFraction * canvas.width()), qRound(kFitFraction * canvas.height()));
            shown = picture.size().scaled(target, Qt::KeepAspectRatio);
        }
        // The decoded picture is the layer's own: handed over, not copied, so a large one is held once.
        layer = new ImageLayer(QImage(), shown);
        layer->image() = std::move(picture);
    }

    layerList.append(layer);
    added.append(layer);
    centreLayer(layer);
    dirtyRect |= layer->rotatedBounds();
    history.record(layerList);
}

void PaintCanvas::addGallery(QList<QUrl> list)
{
    beginInsertion(false);
    QStringList files = collectPaths(list);
    if (galleryHolder) {
        QStringList held;
        QString problem;
        for (const QString& file : qAsConst(files)) {
            QString error;
            const QString copy = galleryHolder(file, error);
            if (!copy.isEmpty()) {
                held.append(copy);
            } else {
                qWarning() << "the gallery picture" << file << "cannot be held:" << error;
                if (problem.isEmpty())
                    problem = QStringLiteral("Не удалось добавить в галерею картинку «%1»: %2")
                                  .arg(QFileInfo(file).fileName(), error);
            }
        }
        if (!problem.isEmpty())
            emit copyingErrored(problem);
        if (held.isEmpty() && !files.isEmpty())
            return;
        files = held;
    }
    auto* layer = new GalleryLayer(files, kGallerySize);
    layerList.append(layer);
    centreLayer(layer);
    update(layer->rotatedBounds());
    refreshSelection();
    history.record(layerList);
}

void PaintCanvas::addScreenshot(QQuickItemGrabResult* result, QRectF roi, QPoint pos, bool isMirrored)
{
    beginInsertion(true);
    if (!result)
        return;
    QImage picture = result->image();
    if (!roi.isEmpty())
        picture = picture.copy(roi.toRect());
    if (isMirrored)
        picture = picture.mirrored(true, false);
    if (picture.isNull())
        return;

    auto* layer = new ImageLayer(picture);
    layer->cropToContent();
    layerList.append(layer);
    if (!pos.isNull()) {
        layer->rect().translate(pos);
        layer->saveRelativeGeometry();
    } else {
        centreLayer(layer);
    }
    addInsertedToSelection(layer);
}

void PaintCanvas::takeDesktopScreenshot(QRectF roi)
{
    beginInsertion(true);
    const QImage picture = Utils().takeDesktopScreenshot(roi);
    if (picture.isNull())
        return;
    auto* layer = new ImageLayer(picture);
    layerList.append(layer);
    centreLayer(layer);
    addInsertedToSelection(layer);
}

void PaintCanvas::addInsertedToSelection(ImageLayer* layer)
{
    update(layer->rotatedBounds());
    selectedLayers.append(layer);
    refreshSelection();
    history.record(layerList);
}

QString PaintCanvas::getCopyPath(QString sourcePath)
{
    // Without a temporary tree there is no folder: never fall back to a path from the root.
    const QString videoFolder = LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
    if (videoFolder.isEmpty())
        return QString();
    const QString folder = videoFolder + QLatin1Char('/');
    const QFileInfo source(sourcePath);
    QString candidate = source.fileName();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i) != candidate)
            continue;
        const QFileInfo taken(candidate);
        const QString suffix = taken.suffix();
        // A name without a dot has no suffix and keeps none, rather than ending in a lone dot.
        candidate = taken.baseName() + QStringLiteral("_copy") +
                    (candidate.contains(QLatin1Char('.')) ? QLatin1Char('.') + suffix : QString());
        i = -1;
    }
    return folder + candidate;
}

bool PaintCanvas::checkVideoSizeLimit(qint64 addedBytes)
{
    const QString folder = LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
    qint64 total = 0;
    if (folder.isEmpty())
        return addedBytes < kVideoFolderLimit; // not the working directory's files
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        total += entry.size();
    return addedBytes + total < kVideoFolderLimit;
}
