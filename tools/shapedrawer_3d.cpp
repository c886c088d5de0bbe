// The solids: flat-faced ones from their face lists, the cone and the cylinder from paths.

#include "shapedrawer_p.h"

#include <QPainterPath>
#include <QPolygonF>

#include <initializer_list>

namespace shapedrawer {

namespace {

// A face of a solid: its corners and, when filled, the brush colour (the base colour made lighter
// by `lighter` percent, or the base colour itself for 0).
struct Face
{
    QVector<QPointF> corners;
    int lighter;
};

QColor faceColor(const QColor& color, int lighter)
{
    return lighter ? color.lighter(lighter) : color;
}

// Filled solids show their edges in the base colour at the line width; outline solids keep the
// outline pen and brush.
void setSolidPen(const Shape& shape)
{
    if (shape.filled)
        shape.painter->setPen(linePen(shape.color, shape.lineWidth));
}

void paintFaces(const Shape& shape, std::initializer_list<Face> faces, std::initializer_list<QLineF> hiddenEdges)
{
    QPainter* painter = shape.painter;
    setSolidPen(shape);
    for (const Face& face : faces) {
        if (shape.filled)
            painter->setBrush(faceColor(shape.color, face.lighter));
        painter->drawConvexPolygon(QPolygonF(face.corners));
    }
    if (shape.filled)
        return;
    painter->setPen(hiddenEdgePen(shape.color));
    for (const QLineF& edge : hiddenEdges)
        painter->drawLine(edge);
}

// The upper half of an ellipse on screen, from 0° over 180°. A rectangle of negative height (an
// upside-down solid) would turn the arc over onto the lower half, which the body's outline already
// draws: the hidden half would vanish under it.
void paintUpperHalf(QPainter* painter, const QRectF& ellipse)
{
    const QRectF upright = ellipse.normalized();
    QPainterPath arc;
    arc.arcMoveTo(upright, 0);
    arc.arcTo(upright, 0, 180);
    painter->drawPath(arc);
}

} // namespace

void paintBox(const Shape& shape)
{
    // The front face F spans 0.66 of R's width and height from R's bottom-left corner.
    const QPointF bottomLeft = shape.at(0, 1);
    const QRectF front(bottomLeft.x(), bottomLeft.y() - 0.66 * shape.h(), 0.66 * shape.w(), 0.66 * shape.h());
    const QPointF p = shape.at(0.33, 0), q = shape.at(1, 0), r = shape.at(1, 0.66), k = shape.at(0.33, 0.66);
    paintFaces(shape,
               {
                   {{front.topLeft(), front.topRight(), front.bottomRight(), front.bottomLeft()}, 130},
                   {{front.topLeft(), p, q, front.topRight()}, 120},
                   {{front.topRight(), q, r, front.bottomRight()}, 0},
               },
               {{bottomLeft, k}, {k, r}, {k, p}});
}

void paintPrism(const Shape& shape)
{
    const QPointF a = shape.at(0, 0), b = shape.at(1, 0.1), c = shape.at(0.3, 0.4), d = shape.at(0, 0.6),
                  e = shape.at(1, 0.7), f = shape.at(0.3, 1);
    paintFaces(shape, {{{a, c, f, d}, 130}, {{a, b, c}, 110}, {{c, b, e, f}, 0}}, {{d, e}});
}

void paintTriangularPyramid(const Shape& shape)
{
    const QPointF a = shape.at(0.5, 0), l = shape.at(0, 0.6), r = shape.at(1, 0.7), b = shape.at(0.6, 1);
    paintFaces(shape, {{{a, l, b}, 130}, {{a, b, r}, 0}}, {{l, r}});
}

void paintSquarePyramid(const Shape& shape)
{
    const QPointF a = shape.at(0.5, 0), l = shape.at(0, 0.8), r = shape.at(1, 0.8), b = shape.at(0.6, 1),
                  k = shape.at(0.4, 0.6);
    paintFaces(shape, {{{a, l, b}, 130}, {{a, b, r}, 0}}, {{a, k}, {l, k}, {r, k}});
}

void paintPentagonalPrism(const Shape& shape)
{
    const QPointF a = shape.at(0.5, 0), b = shape.at(1, 0.1), c = shape.at(0.7, 0.3), d = shape.at(0.2, 0.3),
                  e = shape.at(0, 0.1), f = shape.at(1, 0.7), g = shape.at(0.7, 1), i = shape.at(0.2, 1),
                  j = shape.at(0, 0.7), k = shape.at(0.5, 0.6);
    paintFaces(shape, {{{d, c, g, i}, 130}, {{a, b, c, d, e}, 120}, {{e, d, i, j}, 110}, {{c, b, f, g}, 0}},
               {{a, k}, {j, k}, {f, k}});
}

void paintHexagonalPrism(const Shape& shape)
{
    const QPointF a = shape.at(0.4, 0), b = shape.at(0.9, 0), c = shape.at(1, 0.2), d = shape.at(0.6, 0.4),
                  e = shape.at(0.1, 0.4), f = shape.at(0, 0.2), g = shape.at(1, 0.8), i = shape.at(0.6, 1),
                  j = shape.at(0.1, 1), m = shape.at(0, 0.8), k = shape.at(0.4, 0.6), n = shape.at(0.9, 0.6);
    paintFaces(shape, {{{e, d, i, j}, 130}, {{a, b, c, d, e, f}, 120}, {{f, e, j, m}, 110}, {{d, c, g, i}, 0}},
               {{a, k}, {b, n}, {m, k}, {n, k}, {n, g}});
}

void paintCone(const Shape& shape)
{
    QPainter* painter = shape.painter;
    setSolidPen(shape);
    // The base ellipse lies between 0.7 and 0.9 of the height.
    const QRectF base(shape.x0(), shape.y0() + 0.7 * shape.h(), shape.w(), 0.2 * shape.h());

    QPainterPath body(shape.at(0.5, 0));
    body.arcTo(base, 0, -180);
    body.closeSubpath();
    painter->drawPath(body);

    if (shape.h() > 0 && !shape.filled) {
        painter->setPen(hiddenEdgePen(shape.color));
        paintUpperHalf(painter, base);
    } else if (shape.h() < 0) {
        // Upside down: the whole base shows at the wide end.
        if (shape.filled)
            painter->setBrush(shape.color.lighter(120));
        painter->drawEllipse(base);
    }
}

void paintCylinder(const Shape& shape)
{
    QPainter* painter = shape.painter;
    setSolidPen(shape);
    const QRectF top(shape.x0(), shape.y0(), shape.w(), 0.2 * shape.h());
    const QRectF bottom(shape.x0(), shape.y0() + 0.8 * shape.h(), shape.w(), 0.2 * shape.h());

    QPainterPath body(shape.at(1, 0.1));
    body.arcTo(bottom, 0, -180);
    body.lineTo(shape.at(0, 0.1));
    body.arcTo(top, 180, -180);
    if (shape.filled) {
        painter->setBrush(shape.color.lighter(120));
        painter->drawPath(body);
        painter->setBrush(shape.color);
    } else {
        painter->drawPath(body);
    }

    // The cap that faces the viewer is whole; of the other end only the hidden half is dashed.
    const bool upright = shape.h() > 0;
    painter->drawEllipse(upright ? top : bottom);
    if (!shape.filled) {
        painter->setPen(hiddenEdgePen(shape.color));
        paintUpperHalf(painter, upright ? bottom : top);
    }
}

} // namespace shapedrawer
