// The tools that paint no brush strokes: shapes with corner snapping and joining, the recogniser's
// shapes, flood fill, the colour picker and the compass.

#include "floodfill.h"
#include "mphandler.h"
#include "paintcanvas.h"
#include "shapelayer.h"

#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItemGrabResult>
#include <QTimer>
#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace {

// Radians in one degree, since std::cos and std::sin take radians.
const double kDegree = 0.017453292519943295;
// Used for layers that are not shapes and for the grabbed page.
const int kFillTolerance = 100;
// A live shape's picture is drawn from its description: only near-exact colours belong to the region.
const int kShapeFillTolerance = 1;

} // namespace

// Reduces a picture path to the bare shape name: "icons/rect1.svg" becomes "rect1". Without a
// slash lastIndexOf() gives -1, so mid(0) keeps the whole text. An empty id clears the selection.
void PaintCanvas::setSelectedShape(QString id)
{
    selectedShape = id;
    if (id.isEmpty())
        return;
    const int svg = id.lastIndexOf(QLatin1String(".svg"));
    if (svg >= 0)
        selectedShape = id.left(svg);
    selectedShape = selectedShape.mid(selectedShape.lastIndexOf(QLatin1Char('/')) + 1);
}

void PaintCanvas::setLineWidth(int width)
{
    if (width == lineWidth)
        return;
    lineWidth = width;
    emit lineWidthChanged(width);
}

// Tries the eight directions that are multiples of 45 degrees, keeps the one nearest to the line
// from start to p, and gives it that line's length. From (0,0) to (30,40) the length is 50 and the
// nearest direction 45 degrees, so the result is (35,35). When p equals start the length is 0 and
// the result is start.
QPoint PaintCanvas::snapTo45(QPoint start, QPoint p)
{
    const QLineF wanted(start, p);
    QLineF best;
    double bestDifference = 0;
    for (int k = 0; k < 8; ++k) {
        const double theta = k * 45 * kDegree;
        const QPointF origin(start);
        const QLineF direction{origin, origin + 10 * QPointF(std::cos(theta), std::sin(theta))};
        // angleTo() answers from 0 up to 360, so a direction 10 degrees off on the other side
        // reads 350 and has to be folded back to 10 before comparing.
        double difference = direction.angleTo(wanted);
        if (difference > 180)
            difference = 360 - difference;
        if (k == 0 || difference < bestDifference) {
            bestDifference = difference;
            best = direction;
        }
    }
    best.setLength(wanted.length());
    return best.p2().toPoint();
}

// The keyboard is read at the moment of the call, so the preview and the commit each follow the
// Shift key as it is then.
bool PaintCanvas::stepsBy45() const
{
    return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && ShapeLayer::isPointListKind(selectedShape);
}

// Moves the point to the nearest corner offered by a shape layer and notes the pair in
// shapePoints, from which commitShape() later joins the shapes. With no offer the point stays as
// it is. At equal distance the layer earlier in the list wins.
void PaintCanvas::snapToAnchor(QPoint& point)
{
    if (!ShapeLayer::isPointListKind(selectedShape))
        return;
    const QVector2D position(point);
    ImageLayer* nearest = nullptr;
    QPointF corner;
    float nearestDistance = 0;
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        auto* shape = qobject_cast<ShapeLayer*>(layer.data());
        QPointF offer;
        if (!shape || !shape->snapPoint(position, &offer))
            continue;
        const float distance = QVector2D(offer).distanceToPoint(position);
        if (!nearest || distance < nearestDistance) {
            nearest = shape;
            corner = offer;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return;
    // The rounded point is the one stored, so the caller's start or end compares equal to it in
    // commitShape().
    point = corner.toPoint();
    shapePoints.append(ShapeSnap{nearest, point});
}

void PaintCanvas::previewShape(QPoint p, QImage& picture, QPoint start)
{
    picture.fill(Qt::transparent);
    const QPoint end = stepsBy45() ? snapTo45(start, p) : p;
    {
        QPainter painter(&picture);
        // The rectangle is built from the two points exactly as in commitShape(). QRect counts
        // both corners in: (10,10) to (20,30) is 11 by 21 pixels.
        shapePreview.draw(&painter, selectedShape, QRectF(QRect(start, end)), m_color, filledShape, lineWidth);
    }
    update();
}

void PaintCanvas::commitShape(QPoint p, QPoint start)
{
    QPoint end = p;
    // A stepped end is not pulled to a corner, which would break its angle.
    if (stepsBy45())
        end = snapTo45(start, p);
    else
        snapToAnchor(end);
    auto* shape = new ShapeLayer(selectedShape, m_color, filledShape, QRect(start, end), canvasSize(), lineWidth);
    layerList.append(shape);

    // Shapes whose corners the new one starts or ends on join it in one group, with their groups.
    QList<QPointer<ImageLayer>> joined;
    for (auto it = shapePoints.begin(); it != shapePoints.end();) {
        if (it->point == start || it->point == end) {
            if (it->layer)
                joined.append(it->layer);
            // erase() returns the entry that follows, so the iterator advances by hand only in the
            // other branch.
            it = shapePoints.erase(it);
        } else {
            ++it;
        }
    }
    if (!joined.isEmpty()) {
        joined.append(shape);
        // The count is taken before the loop because the loop appends to the same list; members
        // added by it are not expanded again.
        const int collected = joined.size();
        for (int i = 0; i < collected; ++i)
            joined.append(joined.at(i)->groupMembers());
        // std::unique drops only neighbouring duplicates, so equal pointers are first brought
        // together. std::less gives a valid order even for unrelated addresses.
        std::sort(joined.begin(), joined.end(), [](const QPointer<ImageLayer>& a, const QPointer<ImageLayer>& b) {
            return std::less<const ImageLayer*>()(a.data(), b.data());
        });
        joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
        // Empty pointers must go before the loop below, which dereferences members unchecked.
        joined.removeAll(QPointer<ImageLayer>());
        for (const QPointer<ImageLayer>& member : qAsConst(joined)) {
            member->addGroup(joined);
            member->renewUuid();
        }
    }
    update();
    history.record(layerList);
}

// Type 0 takes three or more points, types 1 and 2 exactly one rectangle. Subtracting
// canvasTopLeft brings them into canvas coordinates: (130,90) with a top left of (100,50) becomes
// (30,40).
void PaintCanvas::createShapeFromAI(int type, QVariantList shape, QPoint canvasTopLeft)
{
    ShapeLayer* layer = nullptr;
    if (type == 0 && shape.size() >= 3) {
        QPolygonF corners;
        for (const QVariant& element : qAsConst(shape))
            corners << QPointF(element.toPoint() - canvasTopLeft);
        layer = new ShapeLayer(QStringLiteral("triangle"), m_color, filledShape, corners.boundingRect().toRect(),
                               corners, lineWidth);
        layer->renderInitial(canvasSize());
        layer->saveRelativeGeometry();
    } else if ((type == 1 || type == 2) && shape.size() == 1) {
        const QRect box = shape.first().toRect().translated(-canvasTopLeft);
        const QString kind = type == 1 ? QStringLiteral("rect1") : QStringLiteral("ellipse");
        layer = new ShapeLayer(kind, m_color, filledShape, box, canvasSize(), lineWidth);
    }
    // Input that makes no shape changes nothing, so it records nothing either.
    if (!layer)
        return;
    layerList.append(layer);
    update();
    history.record(layerList);
}

// Fills the topmost layer that is opaque at p, searching from the end of the list, or the
// background if there is none. A gallery layer takes the press without being filled, and nothing
// beneath it is filled either.
void PaintCanvas::fillAt(QPoint p)
{
    ImageLayer* hit = nullptr;
    for (int i = layerList.size() - 1; i >= 0 && !hit; --i) {
        if (layerList.at(i) && layerList.at(i)->isOpaqueAt(p))
            hit = layerList.at(i);
    }
    if (!hit) {
        fillBackgroundAt(p);
        return;
    }
    if (hit->type() == ImageLayer::ImageLayerGallery)
        return;
    // The point is on the canvas, while the fill works in the pixels of the layer's own picture.
    const QPoint seed = hit->mapToImage(p);
    int tolerance = kFillTolerance;
    if (auto* shape = qobject_cast<ShapeLayer*>(hit)) {
        shape->freeze();
        tolerance = kShapeFillTolerance;
    }
    QImage& picture = hit->image();
    FloodFill::fill(picture, &picture, seed, m_color.rgba(), tolerance);
    update(hit->rotatedBounds());
    hit->renewUuid();
    history.record(layerList);
}

// The region is found on what the page shows (background, layers, decoration), which only a grab
// of the item gives; the grab arrives later from the event loop. The fill lands in the drawing layer
// made for it at the press, and is dropped when that layer has left the canvas meanwhile.
void PaintCanvas::fillBackgroundAt(QPoint p)
{
    closeDrawingLayer();
    newDrawingLayer();
    // A guarded pointer, because the layer can be deleted before the grab arrives.
    const QPointer<ImageLayer> target = layerList.last();
    const QSharedPointer<QQuickItemGrabResult> grab = grabToImage();
    if (!grab) {
        qWarning() << "fill: the page could not be grabbed";
        return;
    }
    // This list keeps the grab result alive until its signal comes; the local pointer ends with
    // this function.
    pendingFills.append(grab);
    // The lambda captures the raw pointer: a shared one, stored in the result's own connection,
    // would keep the result alive through itself.
    QQuickItemGrabResult* result = grab.data();
    const QRgb colour = m_color.rgba();
    connect(result, &QQuickItemGrabResult::ready, this, [this, result, target, p, colour] {
        // The result may not be released from inside its own signal.
        QTimer::singleShot(0, this, [this, result] {
            pendingFills.erase(std::remove_if(pendingFills.begin(), pendingFills.end(),
                                              [result](const QSharedPointer<QQuickItemGrabResult>& pending) {
                                                  return pending.data() == result;
                                              }),
                               pendingFills.end());
        });
        // The release is already scheduled above, so a dropped fill frees its grab too.
        if (!target || !layerList.contains(target))
            return;
        // The layer may have been closed meanwhile (another fill, a change of colour): the fill is
        // made on a picture of the page and the layer cropped to its content again.
        QImage page(canvasSize(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::transparent);
        {
            QPainter painter(&page);
            painter.drawImage(target->rect(), target->image());
        }
        // The region is read from the grab but painted into the page, so the other layers' pixels
        // do not end up in this one.
        FloodFill::fill(result->image(), &page, p, colour, kFillTolerance);
        target->image() = page;
        target->setRect(QRectF(QPointF(0, 0), QSizeF(page.size())));
        if (target->isFinished())
            target->cropToContent();
        else
            target->finish(true);
        update(target->rotatedBounds());
        history.record(layerList);
    });
}

// Takes the colour of the topmost layer that is not fully transparent at p; if there is none, the
// colour stays.
void PaintCanvas::pickColorAt(QPoint p)
{
    for (int i = layerList.size() - 1; i >= 0; --i) {
        if (!layerList.at(i))
            continue;
        QRgb pixel = layerList.at(i)->pixelAt(p);
        if (qAlpha(pixel) == 0)
            continue;
        // Undoes the scaling by alpha: red 128 at alpha 128 becomes red 255, still at alpha 128.
        if (qAlpha(pixel) < 255)
            pixel = qUnpremultiply(pixel);
        // The open drawing layer stays open; the engine takes the colour now, because the palette's
        // round trip through setColor() changes nothing when the colour comes back unchanged.
        m_color = QColor(QRgba64::fromArgb32(pixel));
        brushEngine->setBrushColor(m_color);
        emit colorChanged(m_color);
        return;
    }
}

// The first call of a stroke only prepares the image and the engine; later calls paint the arc
// from oldPoint to drawPoint around the center.
void PaintCanvas::compassPaint(QPointF center, QPointF drawPoint, QPointF oldPoint)
{
    if (!compassActive) {
        leaveSelectionMode();
        compassImage = QImage(int(width()), int(height()), QImage::Format_ARGB32_Premultiplied);
        compassImage.fill(Qt::transparent);
        lastPoint = drawPoint.toPoint();
        compassActive = true;
        strokeDirtyRect = QRect();
        brushEngine->startStroke();
        return;
    }
    const QLineF line(center, drawPoint);
    const QLineF previous(center, oldPoint);
    const double startAngle = line.angle();
    // Turned into the shorter way round: from 350 to 10 degrees the sweep is 20, from 10 to 350 it
    // is 340 and becomes -20. Subtracting it from startAngle gives the old point's angle.
    double sweep = previous.angleTo(line);
    if (sweep > 180)
        sweep -= 360;
    const float radius = QVector2D(drawPoint - center).length();
    QPainterPath arc(oldPoint);
    arc.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), startAngle - sweep, sweep);
    // About one step per pixel of arc length: radius 100 and a sweep of 9 degrees give 15.7, so 15
    // steps. At least one step is made, so the end of the arc is reached.
    const int steps = std::max(1, int(std::floor(std::fabs(radius * M_PI * sweep / 180))));
    QRect changed;
    for (int i = 1; i <= steps; ++i) {
        const QPointF q = arc.pointAtPercent(double(i) / steps);
        changed |= brushEngine->strokeTo(float(q.x()), float(q.y()));
    }
    compassImage = brushEngine->renderImage();
    update(changed);
}

void PaintCanvas::compassPaintStop()
{
    // The first compass stroke must not continue an open drawing layer.
    if (!compassLayer)
        closeDrawingLayer();
    // The picture is fetched before the surface is cleared.
    compassImage = brushEngine->renderImage();
    brushEngine->clearSurface();
    compassActive = false;
    commitStroke(compassImage, compassLayer);
    compassImage = QImage();
    // Remembered so that further compass strokes are committed to the same layer until
    // compassPaintEnd().
    if (!compassLayer && !layerList.isEmpty())
        compassLayer = layerList.last();
}

void PaintCanvas::compassPaintEnd()
{
    if (!compassLayer)
        return;
    compassLayer->finish(true);
    // With the pointer cleared, the next compass stroke starts over without a layer.
    compassLayer = nullptr;
}
