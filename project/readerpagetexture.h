#pragma once

#include <Qt3DRender/QPaintedTextureImage>
#include <QPointer>

class PaintCanvas;
class QQuickItem;

// A page picture of the reader: the whole spread on the canvas, drawn by the canvas's own painting
// into a texture of the canvas's size (the reader's material picks the half it shows). A live
// picture follows the canvas whenever what the canvas shows changes; a frozen one keeps its picture
// until scheduleUpdate() or until it goes live again after the canvas changed.
class ReaderPageTexture : public Qt3DRender::QPaintedTextureImage
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)

public:
    explicit ReaderPageTexture(Qt3DCore::QNode* parent = nullptr);

    QQuickItem* canvas() const;
    void setCanvas(QQuickItem* canvas);
    bool live() const { return m_live; }
    void setLive(bool live);

    // Draws the canvas once more.
    Q_INVOKABLE void scheduleUpdate();

signals:
    void canvasChanged();
    void liveChanged();

protected:
    void paint(QPainter* painter) override;

private:
    void canvasShownChanged();
    void followCanvasSize();

    QPointer<PaintCanvas> m_canvas;
    bool m_live = false;
    // The canvas changed since this picture was drawn.
    bool stale = true;
};
