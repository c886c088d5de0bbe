// Duplicate, copy, paste and delete, and saving the selection as a picture. Every copy comes from
// LayerCloner, like the undo history's.

#include "layercloner.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPainter>

namespace {

// Independent copies look and play like their sources: mirrored as they are, looping as they do.
// They get identities of their own, and neither locking nor a text's scroll offset.
LayerCloner::Options independentCopy()
{
    LayerCloner::Options options;
    options.purpose = ImageLayer::CopyPurpose::Live;
    options.finish = LayerCloner::Finish::Plain;
    options.carry = LayerCloner::Mirroring | LayerCloner::Looping;
    return options;
}

void deleteLayers(QList<QPointer<ImageLayer>>& layers)
{
    for (const QPointer<ImageLayer>& layer : qAsConst(layers)) {
        if (layer)
            delete layer.data();
    }
    layers.clear();
}

QRect unitedBounds(const QList<QPointer<ImageLayer>>& layers)
{
    QRect bounds;
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer)
            bounds |= layer->rotatedBounds();
    }
    return bounds;
}

// "<base>.png", or "<base> (n).png" with the smallest n from 2 whose file does not exist yet, opened
// for writing only when it is new, so an earlier picture is never replaced. Empty on failure.
QString createNewFile(const QString& folder, const QString& base, QFile& file)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        file.setFileName(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists())
            return QString(); // not a clash: the folder cannot be written
    }
    return QString();
}

} // namespace

QList<QPointer<ImageLayer>> PaintCanvas::layersCopy(QList<QPointer<ImageLayer>>& layersList)
{
    return LayerCloner::cloneList(layersList, independentCopy());
}

void PaintCanvas::makeLayersCopy(QList<QPointer<ImageLayer>>& newLayers)
{
    newLayers.clear();
    LayerCloner::Options options = independentCopy();
    options.carry |= LayerCloner::Locking;
    newLayers.append(LayerCloner::cloneList(layerList, options));
}

void PaintCanvas::copyLayers()
{
    if (!copiedLayers.isEmpty()) {
        deleteLayers(copiedLayers);
        emit layersCopiedChanged();
    }
    copiedLayers = layersCopy(selectedLayers);
    emit layersCopiedChanged();
}

void PaintCanvas::clearCopiedLayers()
{
    deleteLayers(copiedLayers);
    emit layersCopiedChanged();
}

void PaintCanvas::pasteLayers()
{
    const QList<QPointer<ImageLayer>> pasted = layersCopy(copiedLayers);
    // An empty clipboard changes nothing and so records nothing.
    if (pasted.isEmpty())
        return;
    layerList.append(pasted);
    setAnimationsActive(true);
    update();
    history.record(layerList);
}

void PaintCanvas::duplicateSelectedLayers()
{
    QList<QPointer<ImageLayer>> sources;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (layer && layerList.contains(layer) && !sources.contains(layer))
            sources.append(layer);
    }
    if (sources.isEmpty())
        return;

    // Groups among the selected layers are rebuilt among their clones.
    const QList<QPointer<ImageLayer>> clones = LayerCloner::cloneList(sources, independentCopy());
    for (int i = 0; i < sources.size(); ++i)
        layerList.insert(layerList.indexOf(sources.at(i)) + 1, clones.at(i));
    selectedLayers = clones;
    setAnimationsActive(true);

    // The copies land toward the middle of the page, all by the same offset.
    const QRect bounds = unitedBounds(clones);
    const double dx = (bounds.left() < width() / 2 ? 1 : -1) * bounds.width() / 4.0;
    const double dy = (bounds.top() < height() / 2 ? 1 : -1) * bounds.height() / 4.0;
    for (const QPointer<ImageLayer>& clone : clones)
        clone->rect().translate(dx, dy);

    update(bounds.united(unitedBounds(clones)).adjusted(-1, -1, 1, 1));
    // The frame, the size and group state and the play buttons follow the new selection.
    refreshSelection();
    history.record(layerList);
}

void PaintCanvas::deleteSelectedLayers()
{
    QList<QPointer<ImageLayer>> doomed;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (layer && layerList.contains(layer) && !doomed.contains(layer))
            doomed.append(layer);
    }
    selectedLayers.clear();
    if (doomed.isEmpty()) {
        refreshSelection();
        return;
    }

    // An undo brings the layers back locked and looping as they are now.
    history.keepUnrecordedValues(doomed);
    const QRect area = unitedBounds(doomed);
    for (const QPointer<ImageLayer>& layer : qAsConst(doomed)) {
        layerList.removeAll(layer);
        delete layer.data();
    }
    update(area.adjusted(-1, -1, 1, 1));
    refreshSelection();
    history.record(layerList);
}

bool PaintCanvas::saveSelectedLayersAsImage()
{
    QImage canvasPicture(canvasSize(), QImage::Format_ARGB32_Premultiplied);
    canvasPicture.fill(Qt::transparent);
    QRect area;
    {
        QPainter painter(&canvasPicture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
            if (!layer)
                continue;
            layer->paint(&painter);
            area |= layer->rotatedBounds().adjusted(-1, -1, 1, 1);
        }
    }
    if (area.isEmpty())
        return false;
    const QImage picture = canvasPicture.copy(area);

    // The library root comes from the folder service when the QML has not bound it (yet).
    const QUrl root = m_galleryDir.isEmpty() ? PathSingleton::instance()->getPituresLocationUrl() : m_galleryDir;
    const QString rootPath = LocalUrl::toPath(root);
    const QString folder = rootPath + QStringLiteral("/Сохраненное");
    QFile file;
    const QString base = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd hh_mm_ss"));
    if (rootPath.isEmpty() || !QDir().mkpath(folder) || createNewFile(folder, base, file).isEmpty()) {
        qWarning() << "Cannot create a picture in" << folder;
        return false;
    }
    const bool saved = picture.save(&file, "PNG") && file.flush();
    file.close();
    if (!saved) {
        qWarning() << "Cannot write the picture" << file.fileName();
        file.remove();
    }
    return saved;
}
