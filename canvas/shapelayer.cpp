/*
 * Draws a vector shape into its layer's picture and keeps the shape's canvas coordinates true to a
 * layer rectangle that is changed from outside. Creation renders on a canvas-sized picture, crops
 * and pads it, then stores the shape's place as fractions of the layer rectangle.
 * keepDescriptionInStep() compares that rectangle with the last one seen and shifts or rescales
 * the shape to match; painting, snapping, copying and the getters go through it first. paint()
 * renders anew only when the size has changed and the shape is not frozen.
 */
#include "shapelayer.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

bool isSquareKind(const QString& kind)
{
    return kind == QLatin1String("squad") || kind == QLatin1String("circle") || kind == QLatin1String("squad_3d");
}

// The comparison is relative, so rounding noise does not count as a resize, while zero against any
// other extent does.
bool sizeDiffers(const QSizeF& a, const QSizeF& b)
{
    return !qFuzzyCompare(a.width(), b.width()) || !qFuzzyCompare(a.height(), b.height());
}

// A degenerate (zero) extent has no proportions: its relative values are 0.
double ratio(double value, double extent)
{
    return extent == 0 ? 0 : value / extent;
}

int signedSide(int side, int length)
{
    return side > 0 ? length : (side < 0 ? -length : 0);
}

} // namespace

bool ShapeLayer::isPointListKind(const QString& kind)
{
    return kind.contains(QLatin1String("line")) || kind.contains(QLatin1String("arrow")) ||
           kind == QLatin1String("triangle");
}

ShapeLayer::ShapeLayer(QString kind, QColor color, bool filled, QRect rect, QSize canvasSize, int lineWidth)
    : ImageLayer(rect.size(), nullptr), m_kind(kind), m_color(color), m_filled(filled),
      m_pointKind(isPointListKind(kind)), m_lineWidth(lineWidth)
{
    setType(ImageLayerShape);
    if (isSquareKind(kind)) {
        // The shorter side wins and each direction keeps its sign: a drag of 30 x -50 becomes 30 x
        // -30, still drawn upwards.
        const int side = qMin(std::abs(rect.width()), std::abs(rect.height()));
        rect.setWidth(signedSide(rect.width(), side));
        rect.setHeight(signedSide(rect.height(), side));
    }
    m_shapeRect = QRectF(rect);
    this->rect() = m_shapeRect.normalized();
    setFinished(true);
    if (m_pointKind) {
        // The second point is the last pixel inside the rectangle: (10, 10) with size 50 x 20
        // gives (10, 10) and (59, 29).
        m_points << QPointF(rect.topLeft()) << QPointF(rect.left() + rect.width() - 1, rect.top() + rect.height() - 1);
    }
    // The render settles the final layer rectangle, so the fractions can only be taken after it.
    renderInitial(canvasSize);
    saveRelativeGeometry();
}

// Until saveRelativeGeometry() is called, m_relativeSaved stays false and the description ignores
// changes of the layer rectangle.
ShapeLayer::ShapeLayer(QString kind, QColor color, bool filled, QRect shapeRect, QPolygonF points, int lineWidth)
    : ImageLayer(shapeRect.size(), nullptr), m_kind(kind), m_color(color), m_filled(filled),
      m_shapeRect(QRectF(shapeRect)), m_points(points), m_pointKind(isPointListKind(kind)), m_lineWidth(lineWidth)
{
    setType(ImageLayerShape);
    setFinished(true);
}

// Draws the description as it stands, in canvas coordinates; the caller has to bring it in step
// with the layer rectangle first.
void ShapeLayer::drawDescription(QPainter* painter) const
{
    if (m_pointKind)
        m_drawer.drawPath(painter, m_kind, m_points, m_color, m_filled, m_lineWidth);
    else
        m_drawer.draw(painter, m_kind, m_shapeRect, m_color, m_filled, m_lineWidth);
}

void ShapeLayer::renderInitial(QSize canvasSize)
{
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (!canvas.isNull()) {
        QPainter painter(&canvas);
        drawDescription(&painter);
    }
    image() = canvas;
    cropToContent();

    // Centre the shape rectangle in the layer, so that resizes about the centre keep it in place.
    QRectF& area = rect();
    const double centreX = m_shapeRect.center().x();
    const double centreY = m_shapeRect.center().y();
    const double growX = std::abs(std::abs(centreX - area.left()) - std::abs(area.right() - centreX));
    const double growY = std::abs(std::abs(centreY - area.top()) - std::abs(area.bottom() - centreY));
    const double newWidth = area.width() + growX;
    const double newHeight = area.height() + growY;
    image() = image().copy(QRect(int(-growX / 2), int(-growY / 2), int(newWidth), int(newHeight)));
    area.adjust(-growX / 2, -growY / 2, growX / 2, growY / 2);

    // A transparent border of about one percent per two pixels of line width keeps thick outlines
    // inside the picture when the layer is later resized.
    if (area.width() > 100 || area.height() > 100) {
        // For a line width of 10, u is 0.05: a layer 200 wide becomes 200 / 0.9, rounded to 222,
        // so c is 11 pixels on each side.
        const double u = qRound(m_lineWidth * 0.5) * 0.01;
        const int width = qRound(area.width() / (1 - 2 * u));
        const int height = qRound(area.height() / (1 - 2 * u));
        const int c = qRound((width - area.width()) * 0.5);
        const int b = qRound((height - area.height()) * 0.5);
        area.adjust(-c, -b, c, b);
        // The copied area reaches past the picture on every side, and QImage fills what lies
        // outside with transparent pixels.
        image() = image().copy(QRect(-c, -b, int(area.width()), int(area.height())));
    }
    m_lastRect = area;
    m_renderedSize = area.size();
}

void ShapeLayer::saveRelativeGeometry()
{
    // A move or resize still pending has to be applied with the old fractions before they are
    // replaced, or the stale shape would be measured against the new rectangle.
    keepDescriptionInStep();
    const QRectF& area = rect();
    m_lastRect = area;
    m_renderedSize = area.size();
    m_relCenterX = ratio(m_shapeRect.center().x() - area.left(), area.width());
    m_relCenterY = ratio(m_shapeRect.center().y() - area.top(), area.height());
    m_relWidth = ratio(m_shapeRect.width(), area.width());
    m_relHeight = ratio(m_shapeRect.height(), area.height());
    if (!m_points.isEmpty()) {
        m_relativePoints.clear();
        // Points are stored relative to the shape rectangle, not the layer: (59, 29) in a 50 x 20
        // rectangle at (10, 10) becomes (0.98, 0.95).
        for (const QPointF& point : qAsConst(m_points))
            m_relativePoints << QPointF(ratio(point.x() - m_shapeRect.x(), m_shapeRect.width()),
                                        ratio(point.y() - m_shapeRect.y(), m_shapeRect.height()));
    }
    m_relativeSaved = true;
}

void ShapeLayer::keepDescriptionInStep() const
{
    const QRectF& area = rect();
    if (!m_relativeSaved || area == m_lastRect)
        return;
    // With a centre fraction of 0.5 and a width fraction of 0.9, a layer at x = 0 widened from 200
    // to 400 gets a shape 360 wide from x = 20.
    if (sizeDiffers(area.size(), m_lastRect.size())) {
        const double width = area.width() * m_relWidth;
        const double height = area.height() * m_relHeight;
        const QPointF centre(area.left() + area.width() * m_relCenterX, area.top() + area.height() * m_relCenterY);
        m_shapeRect = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
        if (m_pointKind && !m_points.isEmpty() && m_relativePoints.size() == m_points.size()) {
            for (int i = 0; i < m_points.size(); ++i)
                m_points[i] = QPointF(m_shapeRect.left() + m_shapeRect.width() * m_relativePoints[i].x(),
                                      m_shapeRect.top() + m_shapeRect.height() * m_relativePoints[i].y());
        }
    } else {
        // A move: the exact offset, free of the rounding of the relative values.
        const QPointF offset = area.topLeft() - m_lastRect.topLeft();
        // The fractions do not depend on the layer's position, so they stay valid after a move.
        m_shapeRect.translate(offset);
        m_points.translate(offset);
    }
    m_lastRect = area;
}

QRectF ShapeLayer::shapeRect() const
{
    keepDescriptionInStep();
    return m_shapeRect;
}

QPolygonF ShapeLayer::points() const
{
    keepDescriptionInStep();
    return m_points;
}

void ShapeLayer::render()
{
    const QRectF& area = rect();
    QImage picture(area.toRect().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&picture);
        // Together the two shifts move the layer's top left corner to the picture's origin: a 200
        // x 100 layer at (100, 50) is shifted by (-200, -100) and then (100, 50).
        painter.translate(-area.center());
        painter.translate(area.width() / 2, area.height() / 2);
        drawDescription(&painter);
    }
    image() = picture;
    m_renderedSize = area.size();
}

void ShapeLayer::paint(QPainter* painter)
{
    // This has to come before render(), which draws from the shape rectangle and points updated
    // here.
    keepDescriptionInStep();
    // A frozen layer's pixels hold changes the description knows nothing of; rendering again would
    // wipe them out.
    if (!m_frozen && sizeDiffers(rect().size(), m_renderedSize))
        render();
    ImageLayer::paint(painter);
}

bool ShapeLayer::snapPoint(QVector2D position, QPointF* out) const
{
    if (!m_pointKind || m_frozen)
        return false;
    keepDescriptionInStep();
    // The points as they are seen: turned and mirrored about the rectangle's centre like the picture.
    const QPointF centre = rect().center();
    // QTransform applies the last call first: a point is moved to the origin, turned, mirrored if
    // need be, and moved back.
    QTransform seen;
    seen.translate(centre.x(), centre.y());
    if (isMirrored()) {
        // Turning by the negative angle and then mirroring equals mirroring first and then turning
        // by rotation().
        seen.scale(-1, 1);
        seen.rotate(-rotation());
    } else {
        seen.rotate(rotation());
    }
    seen.translate(-centre.x(), -centre.y());
    // The limit is strict: a point exactly 10 away does not snap, and of equally near points the
    // first wins. Without a hit, `out` is left untouched.
    float best = 10;
    bool found = false;
    for (const QPointF& point : seen.map(m_points)) {
        const float distance = QVector2D(point).distanceToPoint(position);
        if (distance < best) {
            best = distance;
            found = true;
            if (out)
                *out = point;
        }
    }
    return found;
}

ImageLayer* ShapeLayer::createSameType(CopyPurpose, QSize) const
{
    // The getters bring the description up to date first, so the copy starts from where the shape
    // now lies, with its rectangle rounded to whole pixels.
    auto* copy = new ShapeLayer(m_kind, m_color, m_filled, shapeRect().toRect(), points(), m_lineWidth);
    if (m_frozen)
        copy->freeze();
    return copy;
}
