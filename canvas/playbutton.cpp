/*
 * Places, hit-tests and paints a picture centred in a layer's rectangle; the shown flag switches
 * off both the hit test and the painting.
 */
#include "playbutton.h"

#include "imagelayer.h"

#include <QPainter>

void PlayButton::setPicture(const QString& picturePath)
{
    m_picture = QImage(picturePath);
}

QRectF PlayButton::rectIn(const QRectF& layerRect) const
{
    const QPoint centre = layerRect.center().toPoint();
    const int width = m_picture.width();
    const int height = m_picture.height();
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

bool PlayButton::hit(const QRectF& layerRect, int x, int y) const
{
    if (!m_shown)
        return false;
    // The scale is not applied here, so a pressed button drawn at 80 % still takes hits over its
    // full size.
    const QRectF area = rectIn(layerRect);
    return x >= area.left() && x < area.right() && y >= area.top() && y < area.bottom();
}

size_t PlayButton::appearanceKey() const
{
    size_t key = size_t(m_picture.cacheKey());
    combineKey(key, m_shown ? 1 : 2);
    combineKey(key, qHash(m_scale));
    return key;
}

void PlayButton::paint(QPainter* painter, const QRectF& layerRect) const
{
    if (!m_shown)
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin moved to the centre first, the scaling shrinks the picture about its middle,
    // not about a corner.
    painter->translate(layerRect.center());
    painter->scale(m_scale, m_scale);
    painter->drawImage(QPoint(-m_picture.width() / 2, -m_picture.height() / 2), m_picture);
    painter->restore();
}
