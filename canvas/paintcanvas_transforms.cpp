// Transforms and arrangement of the selected layers: move, resize, rotate, mirror, order, and the
// picture coming back from the image editor. A transform made of many steps is one undo state,
// recorded by endTransform().

#include "paintcanvas.h"

#include <QTransform>

void PaintCanvas::updateSelectedLayersRect(QRectF newRect)
{
    const QRect before = selectedLayersBounds();

    const QRectF old = selectionRect;
    // A frame without width or height gives no scale; the layers then only move.
    const double sx = old.width() > 0 ? newRect.width() / old.width() : 1.0;
    const double sy = old.height() > 0 ? newRect.height() / old.height() : 1.0;
    const QPointF oldCentre = old.center();
    const QPointF newCentre = newRect.center();
    selectionRect = newRect;

    if (selectedLayers.size() == 1) {
        if (selectedLayers.first())
            selectedLayers.first()->setRect(QRectF(newRect.toRect()));
    } else {
        for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
            if (!layer)
                continue;
            const QPointF c = layer->rect().center();
            const QPointF centre = newCentre + QPointF(sx * (c.x() - oldCentre.x()), sy * (c.y() - oldCentre.y()));
            QRectF rect = layer->rect();
            // Text keeps its size inside a multiple selection: only its place follows the frame.
            if (layer->type() != ImageLayer::ImageLayerText)
                rect.setSize(QSizeF(rect.width() * sx, rect.height() * sy));
            rect.moveCenter(centre);
            layer->setRect(rect);
        }
    }

    update((before | newRect.toRect()).adjusted(-1, -1, 1, 1));
    // With nothing selected nothing moved, and nothing is to be recorded.
    if (!selectedLayers.isEmpty())
        transformPending = true;
}

void PaintCanvas::rotateSelectedLayersRect(double angle, QPointF center)
{
    QTransform turn;
    turn.translate(center.x(), center.y());
    turn.rotate(angle);
    turn.translate(-center.x(), -center.y());

    QRect area;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (!layer)
            continue;
        area |= layer->rotatedBounds().adjusted(-1, -1, 1, 1);
        QRectF rect = layer->rect();
        rect.moveCenter(turn.map(rect.center()));
        layer->setRect(rect);
        layer->addRotation(angle);
        area |= layer->rotatedBounds().adjusted(-1, -1, 1, 1);
    }
    update(area.adjusted(-1, -1, 1, 1));
    if (!selectedLayers.isEmpty())
        transformPending = true;
}

void PaintCanvas::endTransform()
{
    if (!transformPending)
        return;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (layer)
            layer->renewUuid();
    }
    transformPending = false;
    history.record(layerList);
}

void PaintCanvas::selectedLayersChangeZ(bool toFront)
{
    const QList<QPointer<ImageLayer>> before = layerList;
    QRect area;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        const int index = layer ? layerList.indexOf(layer) : -1;
        if (index < 0)
            continue;
        area |= layer->rotatedBounds();
        layerList.move(index, toFront ? layerList.size() - 1 : 0);
    }
    update(area);
    // Only the order changes, so the ids stay; an order that did not change is no undo step.
    if (layerList != before)
        history.record(layerList);
}

void PaintCanvas::mirrorSelectedLayers()
{
    QRect area;
    bool mirrored = false;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (!layer)
            continue;
        area |= layer->rotatedBounds();
        layer->toggleMirrored();
        mirrored = true;
    }
    update(area);
    if (mirrored)
        history.record(layerList);
}

QImage PaintCanvas::selectedLayer() const
{
    if (selectedLayers.isEmpty() || !selectedLayers.first())
        return QImage();
    // Shared, not copied: whoever changes it detaches a picture of its own.
    return selectedLayers.first()->image();
}

void PaintCanvas::replaceSelectedLayer(QImage image)
{
    if (!selectedLayers.isEmpty())
        replaceLayerImage(selectedLayers.first(), image);
}

QImage PaintCanvas::editSelectedLayer()
{
    ImageLayer* layer = selectedLayers.isEmpty() ? nullptr : selectedLayers.first().data();
    editedLayerId = layer ? layer->layerId() : 0;
    // Shared, not copied: a change of the layer's picture meanwhile detaches the layer's own.
    return layer ? layer->image() : QImage();
}

void PaintCanvas::replaceEditedLayer(QImage image)
{
    // A null picture is no result (an editor already emptied by an earlier hand-over): the edit
    // still waits for its own.
    if (image.isNull())
        return;
    const quint64 id = editedLayerId;
    editedLayerId = 0;
    if (id == 0)
        return;
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (layer && layer->layerId() == id) {
            // The editor gives back the layer's own picture when nothing was changed, so no pixel
            // of a large picture is compared here.
            if (layer->image().cacheKey() != image.cacheKey())
                applyLayerImage(layer, image);
            return;
        }
    }
}

void PaintCanvas::replaceLayerImage(ImageLayer* layer, const QImage& image)
{
    // A null picture would shrink the layer to nothing and lose its picture.
    if (!layer || image.isNull())
        return;
    // An editor closed without changes gives the same picture back: nothing changes, nothing is recorded.
    if (layer->image().cacheKey() == image.cacheKey() ||
        (layer->image().size() == image.size() && layer->image().convertToFormat(image.format()) == image))
        return;
    applyLayerImage(layer, image);
}

void PaintCanvas::applyLayerImage(ImageLayer* layer, const QImage& image)
{
    layer->replaceImage(image);
    layer->renewUuid();
    refreshSelection();
    update();
    history.record(layerList);
}
