#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QQuickPaintedItem>
#include <QRect>

// The palette's colour picker: a hue ring around a saturation/value square standing on its corner.
// It knows nothing of the canvas; the palette reads `color` and turns it into the drawing colour.
//
// The item's size is read once, when the component completes: give it its final width and height by
// then (fixed values, not anchors or a later layout). Only the square is laid out again, from the
// current size, whenever the hue changes.
class ColorWheel : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorWheel(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    int ringWidth() const { return m_ringWidth; }

    void paint(QPainter* painter) override;
    void componentComplete() override;

public slots:
    // Takes the colour without emitting anything (the caller emits colorChanged itself when the
    // change is to be seen). A grey keeps the current hue, so the square keeps its colours.
    void setColor(QColor color);

signals:
    // After every change of hue, saturation or value made with the mouse.
    void colorChanged(QColor color);
    // On every mouse release, with the current colour.
    void colorSelected(QColor color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildRing();
    void buildSquare(int hue);
    // p in the square's unrotated frame, in whole pixels.
    QPoint toSquareFrame(QPointF p) const;
    int hueAt(QPointF p) const;
    void takeSquarePoint(QPoint q);
    void setHue(int hue);
    void setSaturation(int saturation);
    void setValue(int value);

    QImage m_ring;
    QImage m_square;
    QPixmap m_composite;
    int m_ringWidth = 40;
    QRect m_wheelRect;
    QRect m_squareRect;
    QColor m_color = QColor(Qt::black).toHsv();
    bool m_ringDrag = false;
    bool m_squareDrag = false;
};
