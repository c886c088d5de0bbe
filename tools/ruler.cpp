/*
 * Tests whether a point lies close to a straight edge and projects points onto a line parallel to
 * it. Both use the stored end points and ignore the enabled flag.
 */
#include "ruler.h"

#include <QLineF>

#include <cmath>

namespace {

constexpr double nearDistance = 30;

double length(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

Ruler::Ruler(QQuickItem* parent) : QQuickItem(parent) {}

Ruler::~Ruler() = default;

void Ruler::setToolWidth(double width)
{
    m_toolWidth = width;
}

bool Ruler::isNear(QPoint p) const
{
    const QPointF point(p);
    const QPointF d = m_rulerEnd - m_rulerStart;
    const double edgeLength = length(d);
    // Cross product over length gives the distance to the endless line; a zero-length edge uses
    // its start instead.
    const double distance =
        edgeLength > 0
            ? std::abs(d.y() * (point.x() - m_rulerStart.x()) - d.x() * (point.y() - m_rulerStart.y())) / edgeLength
            : length(point - m_rulerStart);
    if (!(distance < nearDistance))
        return false;
    // Limits the reach past the ends: from (0, 0) to (100, 0), (125, 0) is near, (135, 0) is not.
    return length(point - m_rulerStart) < edgeLength + nearDistance &&
           length(m_rulerEnd - point) < edgeLength + nearDistance;
}

QPointF Ruler::snapToEdge(QPoint p) const
{
    const QPointF d = m_rulerEnd - m_rulerStart;
    const double squaredLength = d.x() * d.x() + d.y() * d.y();
    if (squaredLength <= 0)
        return QPointF(p);

    QLineF normal = QLineF(m_rulerStart, m_rulerEnd).normalVector();
    normal.setLength(m_toolWidth * 0.5);
    const QPointF a = normal.p2();
    // For that edge and tool width 10, a is (0, -5), and (40, 12) gives t = 0.4, landing on (40,
    // -5). Unclamped, t can land beyond the ends.
    const double t = ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / squaredLength;
    return a + t * d;
}

void Ruler::setRulerEnabled(bool enabled)
{
    m_rulerEnabled = enabled;
}

void Ruler::setRulerStart(const QPointF& start)
{
    m_rulerStart = start;
}

void Ruler::setRulerEnd(const QPointF& end)
{
    m_rulerEnd = end;
}
