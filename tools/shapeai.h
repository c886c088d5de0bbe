#pragma once

#include <QMap>
#include <QPoint>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QVector>

// A transparent item over the main window that collects freehand strokes (the left mouse button or
// fingers), shows them as thin lines while they are drawn, and at the end of each stroke reports
// whether it was a triangle, a rectangle or an ellipse. It never touches the canvas: the window
// passes `shapeCreated` on.
class ShapeAI : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit ShapeAI(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

signals:
    // type 0: a triangle, `shape` holds its three corners (QPoint);
    // type 1: a rectangle, type 2: an ellipse, `shape` holds the bounding QRectF.
    void shapeCreated(int type, QVariantList shape);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void componentComplete() override;

private:
    // Reports the shape the stroke (at least two points) makes, if it makes one.
    void recognize(const QVector<QPoint>& stroke);

    QVector<QPoint> mousePoints;
    QMap<int, QVector<QPoint>> touchPoints;
};
