// Hit tests, mappings between canvas and picture, and cropping of ImageLayer.

#include "imagelayer.h"

#include <QPolygon>
#include <QTransform>

namespace {

// The box of the picture's pixels whose alpha is not zero; an empty rectangle at the origin when
// there are none. Fully transparent pixels never count and every other pixel does, which is what
// the pixmap mask of an item's opaque area gives for these pictures.
QRect opaqueBox(const QImage& picture)
{
    if (picture.isNull())
        return QRect();
    const QImage argb =
        picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        left = qMin(left, first);
        right = qMax(right, last);
        top = qMin(top, y);
        bottom = y;
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QRect ImageLayer::rotatedBounds() const
{
    const QPointF centre = m_rect.center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(m_rotation);
    turn.translate(-centre.x(), -centre.y());
    return turn.mapToPolygon(m_rect.toRect()).boundingRect();
}

QPoint ImageLayer::mapToImage(QPoint p) const
{
    const QPointF centre = m_rect.center();
    QTransform inverse;
    inverse.translate(centre.x(), centre.y());
    if (m_mirrored) {
        // The drawing transform R(a)·M is its own inverse.
        inverse.rotate(m_rotation);
        inverse.scale(-1, 1);
    } else {
        inverse.rotate(-m_rotation);
    }
    inverse.translate(-centre.x(), -centre.y());

    const QPoint local = inverse.map(p) - m_rect.toRect().topLeft();
    if (m_rect.width() == 0 || m_rect.height() == 0)
        return QPoint(-1, -1);
    const int x = int(local.x() * (m_image.width() / m_rect.width()));
    const int y = int(local.y() * (m_image.height() / m_rect.height()));
    return QPoint(x, y);
}

QRgb ImageLayer::pixelAt(QPoint p) const
{
    const QPoint pixel = mapToImage(p);
    if (!m_image.valid(pixel))
        return 0;
    return m_image.pixel(pixel);
}

bool ImageLayer::isOpaqueAt(QPoint p) const
{
    return pixelAt(p) > 0xFFFFFFu;
}

bool ImageLayer::isInsideRect(QRectF selection) const
{
    if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0)
        return false;
    const QPoint k = m_image.rect().center();
    QTransform transform;
    transform.translate(k.x(), k.y());
    transform.rotate(m_rotation);
    transform.scale(m_rect.width() / m_image.width(), m_rect.height() / m_image.height());
    transform.translate(-k.x(), -k.y());

    // As for a transformed pixmap, the translation drops out: the result is the transformed
    // picture's bounding size.
    const QImage turned = m_image.transformed(transform, Qt::FastTransformation);
    QRect box = opaqueBox(turned);
    const QPointF centre = m_rect.center();
    box.translate(int(centre.x() - turned.width() / 2), int(centre.y() - turned.height() / 2));
    return selection.contains(QRectF(box));
}

void ImageLayer::cropToContent()
{
    QRect box = opaqueBox(m_image);
    if (box.width() < 100 || box.height() < 100) {
        const int margin = qRound((100 - qMin(box.width(), box.height())) * 0.5);
        box.adjust(-margin, -margin, margin, margin);
    }
    m_rect = QRectF(box);
    // copy() fills the parts outside the picture with transparent pixels.
    m_image = m_image.copy(box);
    renewUuid();
}
