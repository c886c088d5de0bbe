#pragma once

// A canvas without a window, filled with named layers, for the selection and transform tests.

#include "canvasdriver.h"
#include "imagelayer.h"
#include "paintcanvas.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace fixture {

using CanvasDriver::Canvas;
using CanvasDriver::kCanvasSize;
using CanvasDriver::solid;

// Gives a layer its name, a finished picture and its rectangle.
template <typename Layer>
Layer* placed(Layer* layer, const QString& name, const QRectF& rect, const QImage& picture)
{
    layer->setObjectName(name);
    layer->image() = picture;
    layer->setRect(rect);
    layer->saveRelativeGeometry();
    layer->finish(false);
    return layer;
}

// A plain layer filled opaque, its picture the size of its rectangle.
inline ImageLayer* opaque(const QString& name, const QRectF& rect)
{
    return placed(new ImageLayer(QSize(1, 1)), name, rect, solid(rect.size().toSize()));
}

// The spread's layers, bottom first, loaded onto the canvas. The canvas owns them from then on.
inline void load(PaintCanvas& canvas, const QList<ImageLayer*>& layers)
{
    QList<QPointer<ImageLayer>> list;
    for (ImageLayer* layer : layers)
        list.append(layer);
    canvas.loadSlide(list, QUrl(), 2, 4);
}

inline ImageLayer* layerNamed(PaintCanvas& canvas, const QString& name)
{
    for (const QPointer<ImageLayer>& layer : canvas.layers()) {
        if (layer && layer->objectName() == name)
            return layer;
    }
    return nullptr;
}

inline QStringList names(const QList<QPointer<ImageLayer>>& layers)
{
    QStringList out;
    for (const QPointer<ImageLayer>& layer : layers)
        out.append(layer ? layer->objectName() : QStringLiteral("<deleted>"));
    return out;
}

// A click (an empty rectangle) at the centre of the named layer's rectangle.
inline void click(PaintCanvas& canvas, const QString& name, bool multi = false)
{
    const QPointF centre = layerNamed(canvas, name)->rect().center();
    canvas.selectLayersByRect(QRectF(centre, QSizeF(0, 0)), multi);
}

} // namespace fixture
