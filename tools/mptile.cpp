#include "mptile.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>

MPTile::MPTile(QGraphicsItem* parent) : QGraphicsItem(parent), m_cache(size, size, QImage::Format_ARGB32_Premultiplied)
{
    std::memset(m_pixels, 0, sizeof(m_pixels));
    m_cache.fill(Qt::transparent);
    setCacheMode(QGraphicsItem::NoCache);
}

MPTile::~MPTile() = default;

QRectF MPTile::boundingRect() const
{
    return QRectF(0, 0, size, size);
}

QPainterPath MPTile::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void MPTile::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->drawImage(QPoint(0, 0), image());
}

uint16_t* MPTile::beginWrite()
{
    m_cacheValid = false;
    return m_pixels;
}

void MPTile::updateCache()
{
    if (m_cacheValid)
        return;
    const uint16_t* src = m_pixels;
    for (int y = 0; y < size; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(m_cache.scanLine(y));
        for (int x = 0; x < size; ++x, src += 4) {
            const uint32_t a = src[3];
            if (a == 0) {
                dst[x] = 0;
                continue;
            }
            // Fixed point 1.0 (32768) maps to 255; premultiplied stays premultiplied.
            const uint32_t r = (src[0] * 255u) >> 15;
            const uint32_t g = (src[1] * 255u) >> 15;
            const uint32_t b = (src[2] * 255u) >> 15;
            dst[x] = (((a * 255u) >> 15) << 24) | (r << 16) | (g << 8) | b;
        }
    }
    m_cacheValid = true;
}

const QImage& MPTile::image()
{
    updateCache();
    return m_cache;
}
