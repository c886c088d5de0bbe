// Drawing the spread on the canvas: layers, decoration, live strokes, background; and what decides
// that the canvas needs drawing again.

#include "paintcanvas.h"
#include "spreadpainter.h"
#include "touchstroke.h"

#include <QPainter>

namespace {

// Changes whenever the layers, their order or their drawing change, or the canvas's size.
size_t layersKey(const QList<QPointer<ImageLayer>>& layers, QSize size)
{
    size_t key = qHash(size.width());
    combineKey(key, qHash(size.height()));
    for (const QPointer<ImageLayer>& layer : layers) {
        combineKey(key, qHash(layer.data()));
        if (layer)
            combineKey(key, layer->appearanceKey());
    }
    return key;
}

} // namespace

void PaintCanvas::paint(QPainter* painter)
{
    // Layers keep their scaled and turned pictures between paints of the canvas.
    ImageLayer::PaintCacheScope keepLayerPictures(painter);
    const QSizeF area = size();

    paintLayerStack(painter);
    if (m_currentIndex == 0) {
        // The canvas draws the mark unscaled, so it is rendered from its vector picture only once.
        painter->drawImage(SpreadPainter::coverMarkRect(area, SpreadPainter::kMarkLiftOnCanvas).topLeft(),
                           SpreadPainter::coverMarkPicture());
    }
    if (m_isReaderMode && m_numberingDisplay)
        SpreadPainter::paintPageNumbers(painter, area, m_currentIndex);

    const bool mouseLive = strokeActive && !strokeImage.isNull();
    if (mouseLive || !touchStrokes.isEmpty()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The live eraser removes what is painted so far; the background, drawn last, shows through.
        if (eraserActive)
            painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        const bool colourOpacity = !eraserActive && m_activeTool != QLatin1String("shape");
        auto drawLive = [&](const QImage& live) {
            if (colourOpacity)
                painter->setOpacity(m_color.alphaF());
            painter->drawImage(0, 0, live);
            painter->setOpacity(1);
        };
        if (mouseLive)
            drawLive(strokeImage);
        for (const QSharedPointer<TouchStroke>& touch : qAsConst(touchStrokes))
            drawLive(touch->image);
    }
    if (compassActive && !compassImage.isNull())
        painter->drawImage(0, 0, compassImage);

    SpreadPainter::paintBackground(painter, area, m_backgroundImage);
}

bool PaintCanvas::anyStrokeInProgress() const
{
    return strokeActive || !touchStrokes.isEmpty() || compassActive;
}

void PaintCanvas::paintLayerStack(QPainter* painter)
{
    // What lies below the open drawing layer is drawn once into one picture and then blitted,
    // whatever the number of layers: during a stroke, which repaints small rectangles many times a
    // second, and whenever those layers are unchanged since the previous paint. Layers that change at
    // every paint (an animation playing) are drawn one by one, only where the repaint reaches.
    int open = layerList.size();
    if (open > 0 && layerList.last() && !layerList.last()->isFinished())
        --open;
    const QList<QPointer<ImageLayer>> below = layerList.mid(0, open);
    const size_t key = layersKey(below, canvasSize());
    const bool steady = anyStrokeInProgress() || key == lastStackKey;
    lastStackKey = key;
    if (!steady) {
        belowOpenLayer = QImage();
        SpreadPainter::paintLayers(painter, layerList);
        return;
    }
    if (belowOpenLayer.isNull() || key != belowOpenLayerKey) {
        belowOpenLayer = QImage(canvasSize(), QImage::Format_ARGB32_Premultiplied);
        belowOpenLayer.fill(Qt::transparent);
        QPainter flat(&belowOpenLayer);
        ImageLayer::PaintCacheScope keepLayerPictures(&flat);
        SpreadPainter::paintLayers(&flat, below);
        belowOpenLayerKey = key;
    }
    painter->drawImage(0, 0, belowOpenLayer);
    SpreadPainter::paintLayers(painter, layerList.mid(open));
}

size_t PaintCanvas::shownStateKey() const
{
    size_t key = layersKey(layerList, canvasSize());
    combineKey(key, qHash(m_currentIndex));
    combineKey(key, m_isReaderMode ? 1 : 2);
    combineKey(key, m_numberingDisplay ? 1 : 2);
    combineKey(key, size_t(m_backgroundImage.cacheKey()));
    combineKey(key, compassActive ? 1 : 2);
    return key;
}

void PaintCanvas::repaintIfChanged()
{
    // Edits ask for their own repaints; this catches what changes on its own (a link's page arriving,
    // layers changed by the book model), and leaves the item clean when nothing changed.
    const size_t key = shownStateKey();
    if (key == lastShownKey)
        return;
    lastShownKey = key;
    update();
}
