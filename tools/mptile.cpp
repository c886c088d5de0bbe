#include "mptile.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace {

// Fixed point 1.0 (32768) maps to 255; premultiplied stays premultiplied; a pixel without alpha is
// transparent whatever its colour channels hold.
__attribute__((optimize("tree-vectorize"))) void convertTile(const uint16_t* src, uint32_t* dst)
{
    for (int i = 0; i < MPTile::size * MPTile::size; ++i, src += 4) {
        const uint32_t a = src[3];
        const uint32_t r = (src[0] * 255u) >> 15;
        const uint32_t g = (src[1] * 255u) >> 15;
        const uint32_t b = (src[2] * 255u) >> 15;
        const uint32_t visible = 0u - uint32_t(a != 0);
        dst[i] = ((((a * 255u) >> 15) << 24) | (r << 16) | (g << 8) | b) & visible;
    }
}

} // namespace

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
    // The cache's rows are exactly one tile wide (64 × 4 bytes), so the whole tile is one run of
    // pixels. Without a branch per pixel the compiler turns the loop into vector code: this runs
    // for every tile the engine writes, on every stroke point.
    static_assert(size * 4 % 16 == 0, "cache rows hold whole vectors");
    const uint16_t* src = m_pixels;
    auto* dst = reinterpret_cast<uint32_t*>(m_cache.bits());
    Q_ASSERT(m_cache.bytesPerLine() == size * 4);
    convertTile(src, dst);
    m_cacheValid = true;
}

const QImage& MPTile::image()
{
    updateCache();
    return m_cache;
}
