#pragma once

// Internals of ShapeDrawer shared by its source files.

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

namespace shapedrawer {

// One shape to paint: the painter, the rectangle R it is fitted into and the style arguments.
// R keeps a negative width or height as given; at(a, b) is the point (x0 + a·w, y0 + b·h).
struct Shape
{
    QPainter* painter;
    QRectF rect;
    QColor color;
    bool filled;
    int lineWidth;

    double x0() const { return rect.x(); }
    double y0() const { return rect.y(); }
    double w() const { return rect.width(); }
    double h() const { return rect.height(); }
    QPointF at(double a, double b) const { return QPointF(x0() + a * w(), y0() + b * h()); }
    Shape within(const QRectF& other) const { return Shape{painter, other, color, filled, lineWidth}; }
};

using KindPainter = std::function<void(const Shape&)>;

// A pen of the toolkit's default square caps and bevel joins.
inline QPen linePen(const QColor& color, int width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// Dashed one-pixel pen of the edges an outline solid hides.
inline QPen hiddenEdgePen(const QColor& color)
{
    return linePen(color, 1, Qt::DashLine);
}

// The interior of an outline shape is white at alpha 1: invisible, yet opaque to the layer's
// pixel hit test, so the shape can be picked by its inside.
void setOutlineStyle(const Shape& shape);
void setFilledStyle(const Shape& shape);

// Solids with faces: the pen shows the edges in the base colour; filled faces get their own
// brushes, outline faces keep the outline brush and the hidden edges are drawn dashed.
void paintBox(const Shape& shape);
void paintPrism(const Shape& shape);
void paintTriangularPyramid(const Shape& shape);
void paintSquarePyramid(const Shape& shape);
void paintPentagonalPrism(const Shape& shape);
void paintHexagonalPrism(const Shape& shape);
void paintCone(const Shape& shape);
void paintCylinder(const Shape& shape);

// Figures for text: a box with a pointer, a speech bubble and a waving banner.
void paintTextBox(const Shape& shape);
void paintSpeechBubble(const Shape& shape);
void paintBanner(const Shape& shape);

} // namespace shapedrawer
