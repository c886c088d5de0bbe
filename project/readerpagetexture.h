#pragma once

#include <Qt3DRender/QPaintedTextureImage>
#include <QPointer>

class PaintCanvas;
class QQuickItem;

// A page picture of the reader: the whole spread on the canvas, drawn by the canvas's own painting
// into a texture of the canvas's size (the reader's material picks the half it shows). It keeps its
// picture until scheduleUpdate() or a new canvas size.
class ReaderPageTexture : public Qt3DRender::QPaintedTextureImage
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)

public:
    explicit ReaderPageTexture(Qt3DCore::QNode* parent = nullptr);

    QQuickItem* canvas() const;
    void setCanvas(QQuickItem* canvas);

    // Draws the canvas once more.
    Q_INVOKABLE void scheduleUpdate();

signals:
    void canvasChanged();

protected:
    void paint(QPainter* painter) override;

private:
    void followCanvasSize();

    QPointer<PaintCanvas> m_canvas;
};
