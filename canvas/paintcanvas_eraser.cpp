// The eraser: soft dabs stamped into a live picture during the stroke, applied to every layer the
// stroke touches (destination-out) when it ends.

#include "paintcanvas.h"
#include "shapelayer.h"

#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVector2D>

#include <cfloat>
#include <cmath>

// Alpha is 255 up to size/8 from the centre, then falls linearly to 0 at size/2. For size 40 that
// is full within 5 pixels and about 170 at distance 10.
void PaintCanvas::rebuildEraserStamp(double size)
{
    const int s = int(size);
    eraserStamp = QImage(std::max(s, 0), std::max(s, 0), QImage::Format_ARGB32);
    eraserStamp.fill(Qt::transparent);
    const QVector2D centre(float(s / 2), float(s / 2));
    const float d = float(s / 8);
    const float r = float(s / 2);
    // At size 0 or 1 both radii are 0, and the fall-off below would divide by zero; a one-pixel
    // brush becomes one opaque pixel.
    if (std::fabs(d - r) < FLT_EPSILON) {
        eraserStamp.fill(QColor(0, 0, 0, 255));
        return;
    }
    for (int y = 0; y < s; ++y) {
        auto* line = reinterpret_cast<QRgb*>(eraserStamp.scanLine(y));
        for (int x = 0; x < s; ++x) {
            const float delta = QVector2D(float(x), float(y)).distanceToPoint(centre);
            const float a = std::min(std::max(255.f - (delta - d) / (r - d) * 255.f, 0.f), 255.f);
            const int alpha = int(a);
            if (alpha > 0)
                line[x] = QRgb(uint(alpha) << 24);
        }
    }
}

// Blends the stamp into the stroke picture around q, widens dirty by the touched square and moves
// last to q, where the next segment starts.
void PaintCanvas::eraserDab(QPoint q, QImage& picture, QRect& dirty, QPoint& last)
{
    const int a = int(0.5 * m_brushSize);
    const int s = int(m_brushSize);
    const QRect square(q.x() - a, q.y() - a, s, s);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Parts of the square beyond the picture come back transparent, so the block stays aligned
    // with the stamp at the edges.
    QImage block = picture.copy(square).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const int c = m_color.alpha();
    const int red = m_color.red();
    const int green = m_color.green();
    const int blue = m_color.blue();
    const int rows = std::min(block.height(), eraserStamp.height());
    const int columns = std::min(block.width(), eraserStamp.width());
    for (int y = 0; y < rows; ++y) {
        auto* out = reinterpret_cast<QRgb*>(block.scanLine(y));
        const auto* stamp = reinterpret_cast<const QRgb*>(eraserStamp.constScanLine(y));
        for (int x = 0; x < columns; ++x) {
            const QRgb e = stamp[x];
            if (e == 0)
                continue;
            const int alpha = qAlpha(out[x]);
            int f = c;
            // Overlapping dabs build up but never pass the brush's own alpha: with c = 128 and a
            // stamp alpha of 170, an empty pixel goes to 85, then to 128.
            if (alpha < c) {
                const float t = float(alpha) + std::floor((float(c) / 255.f) * float(qAlpha(e)));
                f = std::min(std::max(int(t), 0), c);
            }
            out[x] = qPremultiply(qRgba(red, green, blue, f));
        }
    }

    // The block already holds the old pixels, so the square is cleared first; drawing over them
    // would count their alpha twice.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(square, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(square.topLeft(), block);
    painter.end();

    const QRect touched = QRect(q.x(), q.y(), s, s).normalized().translated(-a, -a);
    dirty = dirty.united(touched);
    update(touched);
    last = q;
}

// Dabs lie at least a tenth of the brush size apart: size 40 and a 30-pixel move give 7 steps.
// Even a shorter move gets one dab, and the final one lands on p.
void PaintCanvas::eraserSegment(QPoint p, QImage& picture, QRect& dirty, QPoint& last)
{
    // Copied because each dab overwrites last.
    const QPointF from = last;
    const double distance = std::hypot(double(p.x() - from.x()), double(p.y() - from.y()));
    const double spacing = m_brushSize / 10.0;
    int steps = spacing > 0 ? int(distance / spacing) : 0;
    if (steps == 0)
        steps = 1;
    QPainterPath path(from);
    path.lineTo(p);
    for (int i = 1; i <= steps; ++i)
        eraserDab(path.pointAtPercent(double(i) / steps).toPoint(), picture, dirty, last);
}

static QRect opaqueBounds(const QImage& picture)
{
    QGraphicsPixmapItem item(QPixmap::fromImage(picture));
    return item.opaqueArea().boundingRect().toRect();
}

// However many layers the stroke cuts, it makes one history record.
void PaintCanvas::commitEraser(QImage& picture)
{
    const QRect touched = opaqueBounds(picture);
    bool erased = false;
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        // A stroke that meets only galleries changes nothing and so records nothing.
        if (layer && layer->rotatedBounds().intersects(touched) && eraseInLayer(picture, layer))
            erased = true;
    }
    if (!erased)
        return;
    history.record(layerList);
    update();
}

bool PaintCanvas::eraseInLayer(QImage& picture, ImageLayer* layer)
{
    if (layer->type() == ImageLayer::ImageLayerGallery)
        return false;
    const QRectF& rect = layer->rect();
    const QImage& image = layer->image();
    const QPointF centre = rect.center();
    // Canvas point -> picture pixel; goes through the mirror too, so a mirrored layer loses the paint
    // that is under the stroke on screen.
    QTransform transform;
    // Qt applies these calls to a point in reverse order: rotation is undone about the centre,
    // then the mirror, then the rectangle's offset and scale. With an 800-pixel image in an
    // unrotated rectangle 400 wide at left 100, canvas x 150 maps to pixel 100, or to 700 when
    // mirrored.
    transform.scale(image.width() / rect.width(), image.height() / rect.height());
    transform.translate(-rect.left(), -rect.top());
    transform.translate(centre.x(), centre.y());
    if (layer->isMirrored())
        transform.scale(-1, 1);
    transform.rotate(-layer->rotation());
    transform.translate(-centre.x(), -centre.y());

    {
        QPainter painter(&layer->image());
        // Only the stroke's alpha counts here, not its colour: alpha 128 leaves about half of a
        // pixel's opacity.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setTransform(transform);
        painter.drawImage(0, 0, picture);
    }
    layer->renewUuid();
    if (layer->type() == ImageLayer::ImageLayerShape)
        static_cast<ShapeLayer*>(layer)->freeze();
    return true;
}
