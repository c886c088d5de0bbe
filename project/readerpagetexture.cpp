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
    if (!m_canvas || m_canvas->width() < 1 || m_canvas->height() < 1)
        return;
    m_canvas->paint(painter);
}
