#pragma once

#include <QGraphicsItem>
#include <QImage>

#include <cstdint>

// One 64 × 64 square of a brush surface: the pixel buffer the brush engine paints into, and the
// 8-bit picture of it that the surface renders. The tile sits at (column × 64, row × 64).
class MPTile : public QGraphicsItem
{
public:
    MPTile(const MPTile&) = delete;
    MPTile& operator=(const MPTile&) = delete;
    static constexpr int size = 64;
    // 16-bit values per tile: four channels per pixel.
    static constexpr int channelCount = size * size * 4;

    explicit MPTile(QGraphicsItem* parent = nullptr);
    ~MPTile() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The buffer the engine writes: R, G, B, A in its fixed point (1.0 is 1 << 15), colour
    // premultiplied by alpha. The picture is stale until updateCache().
    uint16_t* beginWrite();
    // The same buffer for reading only; the picture stays valid.
    uint16_t* pixels() { return m_pixels; }
    // Rebuilds the 8-bit picture from the buffer; a tile that was not written keeps its picture.
    void updateCache();
    // The same for a tile written only inside `area` (tile coordinates) since its picture was last
    // right: only that part is converted.
    void updateCache(const QRect& area);
    bool isCacheValid() const { return m_cacheValid; }

    // The 8-bit picture, QImage::Format_ARGB32_Premultiplied; brought up to date first if stale.
    const QImage& image();

private:
    // The engine reads and writes the buffer in place; malloc's alignment (16 bytes) suits its
    // vector code. Owned; zeroed when made.
    uint16_t* m_pixels;
    // Made at the first conversion.
    QImage m_cache;
    bool m_cacheValid = false;
};
