#include "shapeai.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRectF>
#include <QTouchEvent>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// A stroke whose own area is less than this share of its convex hull's (a zig-zag, an open curve)
// is not a shape.
constexpr double minimumFillRatio = 0.8;
// Douglas-Peucker tolerance as a share of the hull's perimeter.
constexpr double approximationShare = 0.02;

enum ShapeType
{
    Triangle = 0,
    Rectangle = 1,
    Ellipse = 2
};

void drawStroke(QPainter* painter, const QVector<QPoint>& points)
{
    for (int i = 1; i < points.size(); ++i)
        painter->drawLine(points[i - 1], points[i]);
}

} // namespace

ShapeAI::ShapeAI(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void ShapeAI::paint(QPainter* painter)
{
    QPen pen = painter->pen();
    pen.setWidth(3);
    painter->setPen(pen);
    drawStroke(painter, mousePoints);
    for (const QVector<QPoint>& points : qAsConst(touchPoints))
        drawStroke(painter, points);
}

void ShapeAI::mousePressEvent(QMouseEvent* event)
{
    mousePoints.clear();
    mousePoints.append(event->pos());
    update();
}

void ShapeAI::mouseMoveEvent(QMouseEvent* event)
{
    mousePoints.append(event->pos());
    update();
}

void ShapeAI::mouseReleaseEvent(QMouseEvent*)
{
    if (mousePoints.size() > 1)
        recognize(mousePoints);
    mousePoints.clear();
    update();
}

void ShapeAI::touchEvent(QTouchEvent* event)
{
    event->accept();
    // A cancelled touch sequence never delivers its releases: its strokes would stay on screen.
    if (event->type() == QEvent::TouchCancel) {
        touchPoints.clear();
        update();
        return;
    }
    for (const QTouchEvent::TouchPoint& point : event->touchPoints()) {
        const int id = point.id();
        const QPoint position = point.pos().toPoint();
        switch (point.state()) {
        case Qt::TouchPointPressed:
            touchPoints[id] = QVector<QPoint>{position};
            break;
        case Qt::TouchPointMoved: {
            const auto stroke = touchPoints.find(id);
            if (stroke == touchPoints.end())
                continue;
            stroke->append(position);
            break;
        }
        case Qt::TouchPointReleased: {
            const auto stroke = touchPoints.find(id);
            if (stroke == touchPoints.end())
                continue;
            // The entry goes in any case; it is gone before the result is reported.
            const QVector<QPoint> points = stroke.value();
            touchPoints.erase(stroke);
            if (points.size() > 1)
                recognize(points);
            break;
        }
        default:
            continue;
        }
        update();
    }
}

void ShapeAI::componentComplete()
{
    QQuickPaintedItem::componentComplete();
}

void ShapeAI::recognize(const QVector<QPoint>& stroke)
{
    std::vector<cv::Point> points;
    points.reserve(stroke.size());
    for (const QPoint& p : stroke)
        points.emplace_back(p.x(), p.y());

    std::vector<cv::Point> hull;
    cv::convexHull(points, hull, false, true);
    const double perimeter = cv::arcLength(hull, true);

    // A hull without area (all points on one line) gives no number, which is not below the limit.
    const double ratio = cv::contourArea(points, false) / cv::contourArea(hull, false);
    if (ratio < minimumFillRatio)
        return;

    std::vector<cv::Point> approx;
    cv::approxPolyDP(hull, approx, approximationShare * perimeter, true);

    if (approx.size() == 3) {
        QVariantList corners;
        for (const cv::Point& corner : approx)
            corners.append(QPoint(corner.x, corner.y));
        emit shapeCreated(Triangle, corners);
        return;
    }
    const cv::Rect box = cv::boundingRect(approx);
    const int type = approx.size() < 6 ? Rectangle : Ellipse;
    emit shapeCreated(type, QVariantList{QRectF(box.x, box.y, box.width, box.height)});
}
