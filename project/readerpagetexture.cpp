#include "readerpagetexture.h"

#include "paintcanvas.h"

#include <QPainter>

ReaderPageTexture::ReaderPageTexture(Qt3DCore::QNode* parent) : Qt3DRender::QPaintedTextureImage(parent)
{
    setSize(QSize(1, 1));
}

QQuickItem* ReaderPageTexture::canvas() const
{
    return m_canvas.data();
}

void ReaderPageTexture::setCanvas(QQuickItem* canvas)
{
    auto* paintCanvas = qobject_cast<PaintCanvas*>(canvas);
    if (paintCanvas == m_canvas)
        return;
    if (m_canvas)
        disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = paintCanvas;
    m_drawn = false;
    if (m_canvas) {
        connect(m_canvas, &QQuickItem::widthChanged, this, &ReaderPageTexture::followCanvasSize);
        connect(m_canvas, &QQuickItem::heightChanged, this, &ReaderPageTexture::followCanvasSize);
    }
    followCanvasSize();
    emit canvasChanged();
}

void ReaderPageTexture::scheduleUpdate()
{
    update();
}

// What the canvas's picture shows: its size, its spread and page decoration, its background and
// every layer's drawing (the live strokes of the editor aside, which the reader never has).
size_t ReaderPageTexture::canvasKey() const
{
    size_t key = qHash(int(m_canvas->width()));
    combineKey(key, qHash(int(m_canvas->height())));
    combineKey(key, qHash(m_canvas->currentIndex()));
    combineKey(key, m_canvas->isReaderMode() ? 1 : 2);
    combineKey(key, m_canvas->numberingDisplay() ? 1 : 2);
    combineKey(key, size_t(m_canvas->backgroundImage().cacheKey()));
    for (const QPointer<ImageLayer>& layer : m_canvas->layers()) {
        combineKey(key, qHash(layer.data()));
        if (layer)
            combineKey(key, layer->appearanceKey());
    }
    return key;
}

bool ReaderPageTexture::showsCanvas() const
{
    return m_canvas && m_drawn && canvasKey() == m_drawnKey &&
           size() == QSize(int(m_canvas->width()), int(m_canvas->height())).expandedTo(QSize(1, 1));
}

void ReaderPageTexture::followCanvasSize()
{
    const QSize canvasSize = m_canvas ? QSize(int(m_canvas->width()), int(m_canvas->height())) : QSize();
    // A texture needs at least one pixel.
    const QSize wanted = canvasSize.expandedTo(QSize(1, 1));
    if (wanted == size())
        return;
    // A new size draws the picture again.
    setSize(wanted);
}

void ReaderPageTexture::paint(QPainter* painter)
{
    // The canvas draws its background under what it has painted already, so the picture starts
    // transparent rather than erased to the painter's white.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_drawn = false;
    if (!m_canvas || m_canvas->width() < 1 || m_canvas->height() < 1)
        return;
    m_canvas->paint(painter);
    m_drawnKey = canvasKey();
    m_drawn = true;
}
