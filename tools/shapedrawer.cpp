/*
 * Paints a named shape into a rectangle by way of a table that maps each exact kind to a painter
 * function. The drawing call bundles its arguments into a Shape, sets the pen and brush for the
 * filled or outline look and then runs the table's entry, so the flat painters only have to trace
 * an outline. Polygon corners are stored as fractions of the rectangle, which lets one entry serve
 * every size and mirroring. A kind missing from the table is handed on as a two-point path if its
 * name marks it as a line or an arrow.
 */
#include "shapedrawer.h"

#include "shapedrawer_p.h"

#include <QHash>
#include <QLine>
#include <QPainter>

#include <cmath>
#include <initializer_list>

using namespace shapedrawer;

namespace {

// Fractions count from R's start corner in the direction of its signed extents, so mirroring needs
// no extra code: with R at (10, 20), width 100 and height -50, the fraction (0.5, 1) becomes (60,
// -30).
QPolygonF pointsAt(const Shape& shape, const std::vector<QPointF>& fractions)
{
    QPolygonF points;
    points.reserve(int(fractions.size()));
    for (const QPointF& f : fractions)
        points.append(shape.at(f.x(), f.y()));
    return points;
}

// A closed outline through the given fractions of R.
KindPainter polygon(std::initializer_list<QPointF> fractions)
{
    // The corners are copied into a vector because the array behind an initializer_list dies with
    // the calling expression, while this closure lives on in the static table.
    return [corners = std::vector<QPointF>(fractions)](const Shape& shape) {
        shape.painter->drawConvexPolygon(pointsAt(shape, corners));
    };
}

// A closed outline that is not convex, filled by the odd-even rule.
KindPainter oddEvenPolygon(std::initializer_list<QPointF> fractions)
{
    return [corners = std::vector<QPointF>(fractions)](const Shape& shape) {
        shape.painter->drawPolygon(pointsAt(shape, corners), Qt::OddEvenFill);
    };
}

// The square kinds are drawn in the square S of side min(|w|, |h|), whole pixels, that keeps R's
// top-left corner and the signs of its width and height.
KindPainter onSquare(KindPainter paint)
{
    return [paint](const Shape& shape) {
        // An R of 100.7 by -60.4 gives side 60 and thus a square of 60 by -60 from the same start
        // corner. If either extent is below one pixel, the side is 0.
        const double side = std::trunc(std::min(std::abs(shape.w()), std::abs(shape.h())));
        const auto signedSide = [side](double extent) { return extent > 0 ? side : extent < 0 ? -side : 0.0; };
        paint(shape.within(QRectF(shape.x0(), shape.y0(), signedSide(shape.w()), signedSide(shape.h()))));
    };
}

void paintEllipse(const Shape& shape)
{
    shape.painter->drawEllipse(shape.rect);
}

void paintRectangle(const Shape& shape)
{
    shape.painter->drawRect(shape.rect);
}

void paintRoundedRectangle(const Shape& shape)
{
    // The radii are percentages of half the width and half the height: a 200 by 100 rectangle gets
    // corners of 20 by 10. The figure is symmetric, so normalizing a mirrored R does not change
    // its look.
    shape.painter->drawRoundedRect(shape.rect.normalized(), 20, 20, Qt::RelativeSize);
}

// Filled, a plain rectangle; as an outline, a rectangle with two inner vertical lines.
void paintStrangeRectangle(const Shape& shape)
{
    if (shape.filled) {
        paintRectangle(shape);
        return;
    }
    setOutlineStyle(shape);
    paintRectangle(shape);
    const int top = int(shape.y0());
    const int bottom = int(shape.y0() + shape.h());
    for (double share : {0.15, 0.85}) {
        // Truncated to whole pixels: with x0 = 10 and a width of 50, the lines stand at 17 and 52.
        const int x = int(shape.x0() + share * shape.w());
        shape.painter->drawLine(QLine(x, top, x, bottom));
    }
}

// The kinds that `draw` paints into a rectangle, in the palette's terms.
const QHash<QString, KindPainter>& rectangleKinds()
{
    // Built on the first call and then shared by all drawers. The entries keep no state between
    // calls; everything that varies comes in with the Shape.
    static const QHash<QString, KindPainter> kinds{
        {"circle", onSquare(paintEllipse)},
        {"ellipse", paintEllipse},
        {"squad", onSquare(paintRectangle)},
        {"squad_3d", onSquare(paintBox)},
        {"triangle1", polygon({{0, 1}, {0.5, 0}, {1, 1}})},
        {"triangle2", polygon({{0, 1}, {0, 0}, {1, 1}})},
        {"triangle3", polygon({{0, 1}, {1, 0}, {1, 1}})},
        {"parallelepiped", paintBox},
        {"rect1", paintRectangle},
        {"rect2", polygon({{0, 1}, {0.1, 0}, {1, 0}, {0.9, 1}})},
        {"rect3", polygon({{0, 1}, {0.1, 0}, {0.9, 0}, {1, 1}})},
        {"triangle_3d", paintPrism},
        {"polygon5", polygon({{0.5, 0}, {1, 0.4}, {0.8, 1}, {0.2, 1}, {0, 0.4}})},
        {"polygon6", polygon({{0.5, 0}, {1, 0.25}, {1, 0.75}, {0.5, 1}, {0, 0.75}, {0, 0.25}})},
        {"polygon8",
         polygon({{0.5, 0}, {0.85, 0.15}, {1, 0.5}, {0.85, 0.85}, {0.5, 1}, {0.15, 0.85}, {0, 0.5}, {0.15, 0.15}})},
        {"pyramid_3d", paintTriangularPyramid},
        {"rhombus", polygon({{0, 0.5}, {0.5, 0}, {1, 0.5}, {0.5, 1}})},
        {"star", oddEvenPolygon({{0.5, 0},
                                 {0.6, 0.3},
                                 {1, 0.35},
                                 {0.7, 0.6},
                                 {0.8, 1},
                                 {0.5, 0.8},
                                 {0.2, 1},
                                 {0.3, 0.6},
                                 {0, 0.35},
                                 {0.4, 0.3}})},
        {"cross", polygon({{0.35, 0},
                           {0.65, 0},
                           {0.65, 0.35},
                           {1, 0.35},
                           {1, 0.65},
                           {0.65, 0.65},
                           {0.65, 1},
                           {0.35, 1},
                           {0.35, 0.65},
                           {0, 0.65},
                           {0, 0.35},
                           {0.35, 0.35}})},
        {"pyramid2_3d", paintSquarePyramid},
        {"rect_round", paintRoundedRectangle},
        {"strange_rect", paintStrangeRectangle},
        {"wide_polygon6", polygon({{0.2, 0}, {0.8, 0}, {1, 0.5}, {0.8, 1}, {0.2, 1}, {0, 0.5}})},
        {"cone", paintCone},
        {"polygon5_3d", paintPentagonalPrism},
        {"polygon6_3d", paintHexagonalPrism},
        {"figure_for_text1", paintTextBox},
        {"figure_for_text2", paintSpeechBubble},
        {"figure_for_text3", paintBanner},
        {"cylinder_3d", paintCylinder},
    };
    return kinds;
}

} // namespace

void shapedrawer::setOutlineStyle(const Shape& shape)
{
    shape.painter->setPen(linePen(shape.color, shape.lineWidth));
    shape.painter->setBrush(QColor(255, 255, 255, 1));
}

void shapedrawer::setFilledStyle(const Shape& shape)
{
    // Flat shapes have no border when filled. The solids need their edges visible and set a pen of
    // their own after this.
    shape.painter->setPen(Qt::NoPen);
    shape.painter->setBrush(shape.color);
}

ShapeDrawer::ShapeDrawer(QObject* parent) : QObject(parent) {}

void ShapeDrawer::draw(QPainter* painter, const QString& kind, const QRectF& rect, const QColor& color, bool filled,
                       int lineWidth) const
{
    const Shape shape{painter, rect, color, filled, lineWidth};
    // The style has to be in place before the lookup, since most entries set neither pen nor
    // brush. Lines and arrows choose their own pen later, in drawPath.
    if (filled)
        setFilledStyle(shape);
    else
        setOutlineStyle(shape);
    painter->setRenderHint(QPainter::Antialiasing);

    // No exact kind contains "line" or "arrow", so looking the exact kinds up first keeps the
    // palette's order of comparison.
    const auto& kinds = rectangleKinds();
    const auto exact = kinds.constFind(kind);
    if (exact != kinds.constEnd())
        exact.value()(shape);
    else if (kind.contains(QLatin1String("line")) || kind.contains(QLatin1String("arrow")))
        drawPath(painter, kind, QPolygonF(QVector<QPointF>{rect.topLeft(), rect.bottomRight()}), color, filled,
                 lineWidth);
}
