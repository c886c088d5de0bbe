// Saving "kelm.kelm": a copy of the book taken on the GUI thread, written on the thread pool.

#include "gallerylayer.h"
#include "layercloner.h"
#include "layerrecord.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectreader.h"
#include "projectwriter.h"
#include "slidemodel.h"

#include <QFile>
#include <QFutureWatcher>
#include <QJSEngine>
#include <QSet>
#include <QtConcurrent>
#include <QtDebug>

#include <cmath>
#include <memory>

namespace {

QByteArray recordHead(const ImageLayer* layer, const QHash<QString, QString>& storedNames)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    writeLayerRecordHead(stream, layer, storedNames);
    return bytes;
}

// The locked flag and the group links, positions counted among the written layers.
QByteArray recordTail(const ImageLayer* layer, const QList<QPointer<ImageLayer>>& written)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << layer->locking();
    const LayerCloner::GroupLinks links = LayerCloner::groupLinks(layer, written);
    stream << qint32(links.size());
    for (const QList<int>& group : links) {
        stream << qint32(group.size());
        for (int position : group)
            stream << qint32(position);
    }
    return bytes;
}

} // namespace

ProjectSnapshot SlideModel::takeSnapshot(QList<EncodedSource>& encodedSources)
{
    PathSingleton* paths = PathSingleton::instance();
    for (Slide& slide : slides) {
        if (slide.active && canvas && slide.layers != canvas->layers())
            slide.layers = canvas->layers();
    }

    ProjectSnapshot snapshot;
    snapshot.version = paths->appVersion;
    if (canvas)
        snapshot.canvasSize = QSize(int(std::lround(canvas->width())), int(std::lround(canvas->height())));
    snapshot.firstColorId = paths->getFirstColorId();
    snapshot.exitButton = paths->exitBtnEnabled();
    snapshot.underlayPath = LocalUrl::toPath(m_backgroundUrl);

    // A gallery picture read from a file goes back under the name the file carried it under, with
    // the bytes read then when no copy of it could be made.
    QHash<QString, QString> storedNames;
    QHash<QString, QByteArray> heldBytes;
    for (const QSharedPointer<GalleryCopy>& copy : qAsConst(galleryTempFiles)) {
        storedNames.insert(copy->fileName(), copy->storedName());
        if (!copy->heldBytes().isEmpty())
            heldBytes.insert(copy->fileName(), copy->heldBytes());
    }
    QSet<QString> galleryFiles;
    for (const Slide& slide : qAsConst(slides)) {
        ProjectSnapshot::Spread spread;
        QList<QPointer<ImageLayer>> written;
        for (const QPointer<ImageLayer>& layer : slide.layers) {
            if (layer && layer->isReady())
                written.append(layer);
        }
        for (const QPointer<ImageLayer>& layer : qAsConst(written)) {
            if (const auto* gallery = qobject_cast<const GalleryLayer*>(layer.data())) {
                for (const QString& file : gallery->files())
                    galleryFiles.insert(file);
            }
            // A picture held as its PNG file, or unchanged since it was last encoded, is written
            // from that file.
            const QByteArray encoded = layer->encodedPicture();
            const QImage picture = encoded.isEmpty() ? layer->image() : QImage();
            spread.layers.append({recordHead(layer, storedNames), encoded, picture, recordTail(layer, written)});
            encodedSources.append({layer, picture.isNull() ? 0 : picture.cacheKey()});
        }
        spread.backgroundId = slide.backgroundId;
        spread.backgroundPath = LocalUrl::toPath(slide.backgroundUrl);
        spread.soundPath = LocalUrl::toPath(slide.soundUrl);
        spread.previewPath = previewPath(slide.id);
        spread.curtains = slide.curtains;
        snapshot.spreads.append(spread);
    }
    for (const QString& file : qAsConst(galleryFiles))
        snapshot.gallery.append({storedNames.value(file, file), file, heldBytes.value(file)});
    return snapshot;
}

void SlideModel::keepEncodings(const QList<EncodedSource>& sources, const QVector<QByteArray>& encodings)
{
    for (int i = 0; i < sources.size() && i < encodings.size(); ++i) {
        if (sources.at(i).layer && !encodings.at(i).isEmpty())
            sources.at(i).layer->keepEncodedPicture(encodings.at(i), sources.at(i).key);
    }
}

bool SlideModel::writeProject(QUrl url)
{
    qInfo() << "saving slides to file";
    QList<EncodedSource> sources;
    QVector<QByteArray> encodings;
    const bool written = writeProjectFile(takeSnapshot(sources), LocalUrl::toPath(url), &encodings);
    keepEncodings(sources, encodings);
    return written;
}

void SlideModel::setSaving(bool value)
{
    if (saving == value)
        return;
    saving = value;
    emit savingChanged(saving);
    // An open that waited for the save goes on once the save's own end has been handled.
    if (!saving && openWaiting)
        QMetaObject::invokeMethod(this, &SlideModel::continueOpening, Qt::QueuedConnection);
}

void SlideModel::endSave(bool saved)
{
    // Cleared before the signal, so that its handlers may save or open again at once.
    setSaving(false);
    if (saved)
        emit projectSaved();
    else
        emit projectSaveErrored();
}

void SlideModel::saveToFile(QJSValue callback)
{
    // One save at a time: a second one would write the same working files while the first packs
    // them, and the first one's clean-up would delete the second one's work.
    if (saving) {
        qInfo() << "a save is still running; this one is refused";
        return;
    }
    setSaving(true);
    const quint64 run = ++saveRuns;

    struct Written
    {
        bool ok = false;
        QVector<QByteArray> encodings;
    };
    auto sources = std::make_shared<QList<EncodedSource>>();
    // The model owns the watcher: a model that goes during a save takes it along, and the write
    // itself works on its own copy of the book.
    auto* watcher = new QFutureWatcher<Written>(this);
    connect(watcher, &QFutureWatcher<Written>::finished, this, [this, watcher, callback, sources, run]() mutable {
        watcher->deleteLater();
        const Written result = watcher->result();
        keepEncodings(*sources, result.encodings);
        if (!result.ok)
            setSaving(false);
        const QJSValue answer = callback.isCallable() ? callback.call({QJSValue(result.ok)}) : QJSValue();
        // A packing under way ends the save; otherwise the save ends here, so that a callback that
        // failed or packed nothing cannot keep every later save out. A failure the callback could
        // not handle is told as the save's failure.
        if (run != saveRuns || archiver->state() != QProcess::NotRunning)
            return;
        if (answer.isError() && (saving || !result.ok)) {
            qWarning() << "the save's callback failed:" << answer.toString();
            QFile::remove(projectFilePath());
            endSave(false);
            return;
        }
        setSaving(false);
    });
    const QString path = projectFilePath();
    qInfo() << "saving slides to file";
    watcher->setFuture(QtConcurrent::run([snapshot = takeSnapshot(*sources), path]() {
        Written result;
        result.ok = writeProjectFile(snapshot, path, &result.encodings);
        return result;
    }));
}
