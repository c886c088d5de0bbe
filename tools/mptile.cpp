#include "mptile.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace {

// Fixed point 1.0 (32768) maps to 255; premultiplied stays premultiplied; a pixel without alpha is
// transparent whatever its colour channels hold. Without a branch per pixel the compiler turns the
// loop into vector code.
__attribute__((optimize("tree-vectorize"))) void convertPixels(const uint16_t* src, uint32_t* dst, int count)
{
    for (int i = 0; i < count; ++i, src += 4) {
        const uint32_t a = src[3];
        const uint32_t r = (src[0] * 255u) >> 15;
        const uint32_t g = (src[1] * 255u) >> 15;
        const uint32_t b = (src[2] * 255u) >> 15;
        const uint32_t visible = 0u - uint32_t(a != 0);
        dst[i] = ((((a * 255u) >> 15) << 24) | (r << 16) | (g << 8) | b) & visible;
    }
}

} // namespace

MPTile::MPTile(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_pixels(static_cast<uint16_t*>(std::calloc(channelCount, sizeof(uint16_t))))
{
    // calloc hands out fresh memory without writing it: the engine's first touch is the only one.
    Q_CHECK_PTR(m_pixels);
    setCacheMode(QGraphicsItem::NoCache);
}

MPTile::~MPTile()
{
    std::free(m_pixels);
}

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
    updateCache(QRect(0, 0, size, size));
}

void MPTile::updateCache(const QRect& area)
{
    if (m_cacheValid)
        return;
    // The cache's rows are exactly one tile wide (64 × 4 bytes), so a row of the area is one run of
    // pixels in both buffers, and the whole tile is one run.
    static_assert(size * 4 % 16 == 0, "cache rows hold whole vectors");
    QRect rows = area & QRect(0, 0, size, size);
    if (m_cache.isNull()) {
        // The first picture is converted whole, so it needs no clearing first.
        m_cache = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        rows = QRect(0, 0, size, size);
    }
    Q_ASSERT(m_cache.bytesPerLine() == size * 4);
    auto* dst = reinterpret_cast<uint32_t*>(m_cache.bits());
    if (rows.width() == size) {
        convertPixels(m_pixels + rows.top() * size * 4, dst + rows.top() * size, rows.height() * size);
    } else {
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            const int first = y * size + rows.left();
            convertPixels(m_pixels + first * 4, dst + first, rows.width());
        }
    }
    m_cacheValid = true;
}

const QImage& MPTile::image()
{
    updateCache();
    return m_cache;
}
