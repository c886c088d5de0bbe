#pragma once

#include <QPointer>
#include <Qt3DRender/QPaintedTextureImage>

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
    // Whether the picture shows the canvas as it is now: drawn since anything the canvas shows last
    // changed (its spread, layers, background, page decoration), at the canvas's size.
    Q_INVOKABLE bool showsCanvas() const;

signals:
    void canvasChanged();

protected:
    void paint(QPainter* painter) override;

private:
    void followCanvasSize();
    size_t canvasKey() const;

    QPointer<PaintCanvas> m_canvas;
    // What the canvas showed when the picture was drawn; meaningless until it has been.
    size_t m_drawnKey = 0;
    bool m_drawn = false;
};
