// Saving "kelm.kelm": a copy of the book taken on the GUI thread, written on the thread pool.

#include "gallerylayer.h"
#include "layercloner.h"
#include "layerrecord.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectwriter.h"
#include "slidemodel.h"

#include <QFutureWatcher>
#include <QJSEngine>
#include <QSet>
#include <QtConcurrent>
#include <QtDebug>

#include <cmath>

namespace {

QByteArray recordHead(const ImageLayer* layer)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    writeLayerRecordHead(stream, layer);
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

ProjectSnapshot SlideModel::takeSnapshot()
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
            spread.layers.append({recordHead(layer), layer->image(), recordTail(layer, written)});
        }
        spread.backgroundId = slide.backgroundId;
        spread.backgroundPath = LocalUrl::toPath(slide.backgroundUrl);
        spread.soundPath = LocalUrl::toPath(slide.soundUrl);
        spread.previewPath = previewPath(slide.id);
        spread.curtains = slide.curtains;
        snapshot.spreads.append(spread);
    }
    snapshot.galleryFiles = galleryFiles.values();
    return snapshot;
}

bool SlideModel::writeProject(QUrl url)
{
    qInfo() << "saving slides to file";
    return writeProjectFile(takeSnapshot(), LocalUrl::toPath(url));
}

void SlideModel::saveToFile(QJSValue callback)
{
    auto* watcher = new QFutureWatcher<bool>();
    connect(watcher, &QFutureWatcher<bool>::finished, this, [watcher, callback]() mutable {
        const bool written = watcher->result();
        if (callback.isCallable())
            callback.call({QJSValue(written)});
        watcher->deleteLater();
    });
    const QUrl target =
        LocalUrl::fromPath(LocalUrl::toPath(PathSingleton::instance()->getTmpDirUrl()) + QStringLiteral("/kelm.kelm"));
    qInfo() << "saving slides to file";
    const QString path = LocalUrl::toPath(target);
    watcher->setFuture(
        QtConcurrent::run([snapshot = takeSnapshot(), path]() { return writeProjectFile(snapshot, path); }));
}
