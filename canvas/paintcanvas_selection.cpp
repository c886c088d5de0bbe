// Selection and grouping: rubber band and click selection, group stacks, locking, and what the QML
// reads from the selection (the frame, its smallest size, the grouping state, the layer kinds).

#include "animatedlayer.h"
#include "paintcanvas.h"
#include "playbutton.h"
#include "shapelayer.h"

#include <QDebug>
#include <QGuiApplication>
#include <QSet>

namespace {

QSet<const ImageLayer*> pointerSet(const QList<QPointer<ImageLayer>>& layers)
{
    QSet<const ImageLayer*> set;
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer)
            set.insert(layer.data());
    }
    return set;
}

} // namespace

void PaintCanvas::setSelectionMode(bool mode)
{
    const bool changed = mode != selectionMode;
    selectionMode = mode;
    if (mode) {
        closeDrawingLayer();
    } else {
        selectedLayers.clear();
        // A full refresh, not only the hidden frame: the buttons, the counts and the play buttons
        // must not keep showing the selection that was just dropped.
        refreshSelection();
    }
    if (changed) {
        emit selectionModeChanged(mode);
        update();
    }
}

void PaintCanvas::selectLayersByRect(QRectF rect, bool isMulti)
{
    const bool control = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    selectedLayers.removeAll(QPointer<ImageLayer>());

    if (!isMulti && !control && !rect.isEmpty()) {
        selectedLayers.clear();
        for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
            if (layer && !layer->locking() && layer->isInsideRect(rect))
                selectedLayers.append(layer);
        }
    } else {
        if (!isMulti && !control)
            selectedLayers.clear();
        const QPoint point = rect.topLeft().toPoint();
        for (int i = layerList.size() - 1; i >= 0; --i) {
            ImageLayer* layer = layerList.at(i);
            if (!layer || !layer->isOpaqueAt(point))
                continue;
            // Only the topmost layer under the point counts. A locked layer joins only an empty
            // selection, and nothing joins a selection that starts with a locked layer.
            const bool blocked = !selectedLayers.isEmpty() && (layer->locking() || selectedLayers.first()->locking());
            if (!blocked)
                selectedLayers.append(layerList.at(i));
            break;
        }
    }

    const QList<QPointer<ImageLayer>> picked = selectedLayers;
    for (const QPointer<ImageLayer>& layer : picked) {
        if (!layer)
            continue;
        for (const QPointer<ImageLayer>& member : layer->groupMembers()) {
            if (member)
                selectedLayers.append(member);
        }
    }

    QList<QPointer<ImageLayer>> unique;
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (!unique.contains(layer))
            unique.append(layer);
    }
    selectedLayers = unique;

    refreshSelection();
}

QRect PaintCanvas::selectedLayersBounds() const
{
    QRect bounds;
    for (const QPointer<ImageLayer>& layer : selectedLayers) {
        if (layer)
            bounds |= layer->rotatedBounds();
    }
    return bounds;
}

void PaintCanvas::refreshSelection()
{
    // A deleted layer cannot stay selected.
    selectedLayers.removeAll(QPointer<ImageLayer>());

    const QRect bounds = selectedLayersBounds();

    if (selectedLayers.size() >= 2) {
        const QSet<const ImageLayer*> selected = pointerSet(selectedLayers);
        QList<QPointer<ImageLayer>> ordered;
        for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
            if (layer && selected.contains(layer.data()) && !ordered.contains(layer))
                ordered.append(layer);
        }
        selectedLayers = ordered;
    }

    if (bounds.isEmpty() || selectedLayers.isEmpty()) {
        m_minSelectionSize = QSizeF(100, 100);
    } else {
        // Resizing the whole selection to this size leaves its smallest layer 100 pixels wide and
        // high. The box counts both edge pixels, so one less is the distance the layers span.
        double smallestWidth = width();
        double smallestHeight = height();
        for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
            smallestWidth = qMin(smallestWidth, layer->rect().width());
            smallestHeight = qMin(smallestHeight, layer->rect().height());
        }
        m_minSelectionSize = QSizeF(smallestWidth > 0 ? 100.0 * (bounds.width() - 1) / smallestWidth : 100.0,
                                    smallestHeight > 0 ? 100.0 * (bounds.height() - 1) / smallestHeight : 100.0);
    }
    emit minSelectionSizeChanged();

    if (selectedLayers.isEmpty())
        emit layersSelected(QRectF(0, 0, 0, 0), 0);
    else if (selectedLayers.size() == 1)
        emit layersSelected(selectedLayers.first()->rect(), selectedLayers.first()->rotation());
    else
        emit layersSelected(QRectF(bounds), 0);

    selectionRect = QRectF(bounds);

    emit layerGroupStateChanged();
    emit selectedLayersSizeChanged();
    emit selectedLayerChanged();
    // The looping state is a property of the selected layer too; the layer menu would otherwise
    // keep offering the looping choice of the layer selected before.
    emit selectedLayerLoopedChanged();

    const QSet<const ImageLayer*> selected = pointerSet(selectedLayers);
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (!layer)
            continue;
        if (PlayButton* button = layer->playButton()) {
            button->setShown(!selected.contains(layer.data()));
            update(button->rectIn(layer->rect()).toAlignedRect());
        }
    }
}

int PaintCanvas::layerGroupState() const
{
    if (selectedLayers.size() < 2)
        return LayerGroupDisabled;
    const QSet<const ImageLayer*> selected = pointerSet(selectedLayers);
    for (const QPointer<ImageLayer>& layer : selectedLayers) {
        if (!layer)
            continue;
        QSet<const ImageLayer*> others = selected;
        others.remove(layer.data());
        if (others != pointerSet(layer->groupMembers()))
            return LayerGroupUngrouped;
    }
    return LayerGroupGrouped;
}

void PaintCanvas::setLayerGroupState(int state)
{
    bool changed = false;
    if (state == LayerGroupGrouped || state == LayerGroupUngrouped) {
        for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
            if (!layer)
                continue;
            if (state == LayerGroupGrouped) {
                layer->addGroup(selectedLayers);
                changed = true;
            } else if (!layer->groups().isEmpty()) {
                layer->removeLastGroup();
                changed = true;
            }
            layer->renewUuid();
        }
    }
    emit layerGroupStateChanged();
    // An undo step that would change nothing is not recorded.
    if (changed)
        history.record(layerList);
}

void PaintCanvas::lockingSelectedLayers(bool locking)
{
    if (layerGroupState() == LayerGroupUngrouped) {
        qInfo().noquote() << QStringLiteral("Попытка заблокировать не группу");
        return;
    }
    for (const QPointer<ImageLayer>& layer : qAsConst(selectedLayers)) {
        if (layer)
            layer->setLocking(locking);
    }
    // Locking records no state of its own: the history notes it now, so an undo of an edit made
    // after the lock brings the layer back locked.
    history.keepUnrecordedValues(selectedLayers);
}

bool PaintCanvas::selectedLayersIsLock() const
{
    if (selectedLayers.isEmpty() || !selectedLayers.first() || layerGroupState() == LayerGroupUngrouped)
        return false;
    return selectedLayers.first()->locking();
}

namespace {

const ImageLayer* singleOfType(const QList<QPointer<ImageLayer>>& selection, int type)
{
    if (selection.size() != 1 || !selection.first() || selection.first()->type() != type)
        return nullptr;
    return selection.first().data();
}

} // namespace

bool PaintCanvas::isSelectedTextLayer() const
{
    return singleOfType(selectedLayers, ImageLayer::ImageLayerText) != nullptr;
}

bool PaintCanvas::isSelectedAnimatedLayer() const
{
    return singleOfType(selectedLayers, ImageLayer::ImageLayerAnimated) != nullptr;
}

bool PaintCanvas::isSelectedAnimatedLayerLooped() const
{
    const ImageLayer* layer = singleOfType(selectedLayers, ImageLayer::ImageLayerAnimated);
    return layer && static_cast<const AnimatedLayer*>(layer)->isLooped();
}

bool PaintCanvas::isSelectedGalleryLayer() const
{
    return singleOfType(selectedLayers, ImageLayer::ImageLayerGallery) != nullptr;
}

bool PaintCanvas::isSelectedSquareShape() const
{
    const ImageLayer* layer = singleOfType(selectedLayers, ImageLayer::ImageLayerShape);
    if (!layer)
        return false;
    const QString kind = static_cast<const ShapeLayer*>(layer)->kind();
    return kind == QLatin1String("squad") || kind == QLatin1String("circle") || kind == QLatin1String("squad_3d");
}

bool PaintCanvas::hasLayersAboveSelection(QPointF point) const
{
    const QPoint p = point.toPoint();
    for (int i = layerList.size() - 1; i >= 0; --i) {
        const ImageLayer* layer = layerList.at(i);
        if (!layer)
            continue;
        const bool selected = selectedLayers.contains(layerList.at(i));
        if (selected)
            return false;
        if (layer->isOpaqueAt(p))
            return true;
    }
    return false;
}
