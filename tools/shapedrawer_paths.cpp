// The point-list kinds: lines, arrows and the recogniser's triangle.

#include "shapedrawer.h"
#include "shapedrawer_p.h"

#include <QPoint>
#include <QVector2D>

#include <cmath>

using namespace shapedrawer;

namespace {

// Below this a segment counts as having no length.
constexpr double zeroLength = 1e-12;

Qt::PenStyle lineStyle(const QString& kind)
{
    if (kind == QLatin1String("dot_line"))
        return Qt::DashLine;
    if (kind == QLatin1String("dot2_line"))
        return Qt::DotLine;
    return Qt::SolidLine;
}

void paintLines(const Shape& shape, const QString& kind, const QPolygonF& points)
{
    shape.painter->setPen(linePen(shape.color, shape.lineWidth, lineStyle(kind)));
    for (int i = 0; i + 1 < points.size(); ++i)
        shape.painter->drawLine(QLineF(points[i], points[i + 1]));
}

// A head of length `length` with its tip at `tip`, pointing away from `from`; its base is `length`
// wide, halved in whole pixels.
QPolygonF arrowHead(QPoint from, QPoint tip, int length)
{
    const QVector2D p(tip);
    const QVector2D u = (QVector2D(from) - p).normalized();
    const QVector2D m = p + float(length) * u;
    const QVector2D v = QVector2D(p.y() - m.y(), -(p.x() - m.x())).normalized();
    const QVector2D vOpposite = QVector2D(-(p.y() - m.y()), p.x() - m.x()).normalized();
    const float halfWidth = float(length / 2);
    return QPolygonF(
        QVector<QPointF>{p.toPointF(), (m + halfWidth * v).toPointF(), (m + halfWidth * vOpposite).toPointF()});
}

void paintHead(const Shape& shape, const QPointF& from, const QPointF& tip, int length)
{
    shape.painter->setPen(Qt::NoPen);
    shape.painter->setBrush(shape.color);
    shape.painter->drawConvexPolygon(arrowHead(from.toPoint(), tip.toPoint(), length));
}

// Every segment becomes an arrow of its own; the line stops where the head begins. Heads are always
// solid, whatever the filled flag.
void paintArrows(const Shape& shape, const QString& kind, const QPolygonF& points)
{
    const int headLength = shape.lineWidth + 20;
    const bool bothEnds = kind == QLatin1String("arrow2");
    const QPen pen =
        linePen(shape.color, shape.lineWidth, kind == QLatin1String("arrow3") ? Qt::DashLine : Qt::SolidLine);
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QLineF segment(points[i], points[i + 1]);
        const double length = segment.length();
        const bool degenerate = std::abs(length) <= zeroLength;
        const double end = degenerate ? 1 : std::max(0.0, (length - headLength) / length);
        const double start = !bothEnds || degenerate ? 0 : std::min(1.0, headLength / length);

        // A shaft of no length would still leave a dot of the pen's caps under the head.
        const QLineF shaft(segment.pointAt(start), segment.pointAt(end));
        if (shaft.p1() != shaft.p2()) {
            shape.painter->setPen(pen);
            shape.painter->drawLine(shaft);
        }
        paintHead(shape, points[i], points[i + 1], headLength);
        if (bothEnds)
            paintHead(shape, points[i + 1], points[i], headLength);
    }
}

void paintTriangle(const Shape& shape, const QPolygonF& points)
{
    if (shape.filled)
        setFilledStyle(shape);
    else
        setOutlineStyle(shape);
    shape.painter->drawConvexPolygon(points);
}

} // namespace

void ShapeDrawer::drawPath(QPainter* painter, const QString& kind, const QPolygonF& points, const QColor& color,
                           bool filled, int lineWidth) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Point-list kinds are placed by their points, not by a rectangle.
    const Shape shape{painter, QRectF(), color, filled, lineWidth};
    if (kind.contains(QLatin1String("line")))
        paintLines(shape, kind, points);
    else if (kind.contains(QLatin1String("arrow")))
        paintArrows(shape, kind, points);
    else if (kind == QLatin1String("triangle"))
        paintTriangle(shape, points);
}
