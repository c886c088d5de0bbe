#pragma once

#include <QColor>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;

// Paints the book's vector shapes with the caller's painter. Stateless: every call carries the shape
// kind (the base name of the palette's shape icon, or "triangle" from the stroke recogniser), the
// geometry, the colour, the filled flag and the line width. Kinds are matched exactly, except that a
// kind containing "line" is drawn as a line and one containing "arrow" as an arrow; a kind that
// matches nothing paints nothing. Both calls leave the painter's pen, brush and antialiasing hint
// changed: paint each render with a fresh painter.
class ShapeDrawer : public QObject
{
    Q_OBJECT

public:
    explicit ShapeDrawer(QObject* parent = nullptr);

    // Paints `kind` fitted into `rect` (painter coordinates). The rectangle may have a negative width
    // or height: the shape is then mirrored about its start corner, and a line or an arrow runs
    // along the diagonal from the rectangle's top-left to its bottom-right corner as QRectF keeps them.
    void draw(QPainter* painter, const QString& kind, const QRectF& rect, const QColor& color, bool filled,
              int lineWidth) const;

    // Paints a point-list kind: a kind containing "line" joins the points with straight lines, one
    // containing "arrow" makes every segment an arrow of its own, and "triangle" paints the points as
    // one closed polygon. Lines and arrows need at least two points.
    void drawPath(QPainter* painter, const QString& kind, const QPolygonF& points, const QColor& color, bool filled,
                  int lineWidth) const;
};
