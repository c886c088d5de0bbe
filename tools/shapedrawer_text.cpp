// The figures for text: a box with a pointer, a speech bubble and a waving banner.

#include "shapedrawer_p.h"

#include <QPainterPath>
#include <QPolygonF>

namespace shapedrawer {

void paintTextBox(const Shape& shape)
{
    // The pointer at the bottom right makes the outline concave; the rasteriser fills it whole.
    shape.painter->drawConvexPolygon(
        QPolygonF(QVector<QPointF>{shape.at(0, 0), shape.at(1, 0), shape.at(1, 0.85), shape.at(0.85, 0.85),
                                   shape.at(0.85, 1), shape.at(0.7, 0.85), shape.at(0, 0.85)}));
}

void paintSpeechBubble(const Shape& shape)
{
    // The tail's tip at (0.8, 1) is joined straight to the ends of an almost closed oval.
    const QPointF tip = shape.at(0.8, 1);
    QPainterPath bubble(tip);
    bubble.arcTo(QRectF(shape.x0(), shape.y0(), 0.9 * shape.w(), 0.9 * shape.h()), -50, 331);
    bubble.lineTo(tip);
    shape.painter->drawPath(bubble);
}

void paintBanner(const Shape& shape)
{
    QPainterPath banner(shape.at(0, 0.2));
    banner.quadTo(shape.at(0.3, -0.2), shape.at(0.5, 0.2));
    banner.quadTo(shape.at(0.7, 0.5), shape.at(1, 0));
    banner.lineTo(shape.at(1, 0.8));
    banner.quadTo(shape.at(0.7, 1.2), shape.at(0.5, 0.8));
    banner.quadTo(shape.at(0.3, 0.5), shape.at(0, 1));
    banner.closeSubpath();
    shape.painter->drawPath(banner);
}

} // namespace shapedrawer
