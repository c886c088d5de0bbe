#include "mpsurface.h"

#include "mptile.h"

#include <QGraphicsScene>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The engine's callbacks cast their surface pointer back to MPSurface.
static_assert(std::is_standard_layout_v<MPSurface>, "MPSurface must start with the engine structure");

MPSurface* MPSurface::create(QSize size)
{
    // Value-initialised: the engine structure starts zeroed before the engine fills it in.
    auto* surface = new MPSurface();
    mypaint_tiled_surface2_init(&surface->engine, &MPSurface::tileRequestStart, &MPSurface::tileRequestEnd);
    surface->engine.parent.parent.destroy = &MPSurface::destroy;
    surface->nullTile = nullptr;
    surface->setSize(size);
    return surface;
}

void MPSurface::destroy(MyPaintSurface* engineSurface)
{
    auto* surface = reinterpret_cast<MPSurface*>(engineSurface);
    surface->clear();
    surface->freeNullTile();
    mypaint_tiled_surface2_destroy(&surface->engine);
    delete surface;
}

void MPSurface::freeNullTile()
{
    std::free(nullTile);
    nullTile = nullptr;
}

void MPSurface::setSize(QSize size)
{
    freeNullTile();
    width = size.width();
    height = size.height();
    tilesWide = static_cast<int>(std::ceil(width * 0.015625f));
    tilesHigh = static_cast<int>(std::ceil(height * 0.015625f));

    const size_t bytes = MPTile::channelCount * sizeof(uint16_t);
    nullTile = static_cast<uint16_t*>(std::calloc(1, bytes));
    if (!nullTile)
        std::fprintf(stderr, "CRITICAL: unable to allocate enough memory: %zu bytes\n", bytes);
}

void MPSurface::refreshWrittenTiles(const QRect& changed)
{
    for (MPTile* tile : qAsConst(writtenTiles)) {
        const QPoint origin = tile->pos().toPoint();
        // A pixel of margin against rounding at the edges of what the engine reports.
        const QRect area =
            changed.adjusted(-1, -1, 1, 1).translated(-origin) & QRect(0, 0, MPTile::size, MPTile::size);
        // A tile written outside what the engine reports as changed is converted whole.
        if (area.isEmpty())
            tile->updateCache();
        else
            tile->updateCache(area);
    }
    writtenTiles.clear();
}

void MPSurface::clear()
{
    writtenTiles.clear();
    for (MPTile* tile : qAsConst(tiles)) {
        if (QGraphicsScene* scene = tile->scene())
            scene->removeItem(tile);
        delete tile;
    }
    tiles.clear();
}

MPTile* MPSurface::findTile(int column, int row) const
{
    if (column < 0 || row < 0 || column >= maxTiles || row >= maxTiles)
        return nullptr;
    return tiles.value(tileKey(column, row), nullptr);
}

MPTile* MPSurface::tile(int column, int row)
{
    if (column < 0 || row < 0 || column >= maxTiles || row >= maxTiles)
        return nullptr;
    MPTile*& slot = tiles[tileKey(column, row)];
    if (!slot) {
        slot = new MPTile;
        slot->setPos(column * MPTile::size, row * MPTile::size);
        // A new tile has no picture yet: it is made with the pass that makes the tile.
        writtenTiles.append(slot);
    }
    return slot;
}

void MPSurface::tileRequestStart(MyPaintTiledSurface2* engineSurface, MyPaintTileRequest* request)
{
    auto* surface = reinterpret_cast<MPSurface*>(engineSurface);
    request->context = nullptr;
    if (request->tx < 0 || request->ty < 0 || request->tx >= surface->tilesWide || request->ty >= surface->tilesHigh) {
        request->buffer = surface->nullTile;
        return;
    }
    MPTile* tile = surface->tile(request->tx, request->ty);
    if (!tile) {
        // Beyond the tile limit: without a buffer libmypaint would keep (and leak) the dabs it
        // queued for the tile, so it paints into the null tile, which is never shown.
        request->buffer = surface->nullTile;
        return;
    }
    // A read (colour pick-up for smudging) leaves the tile's picture as it is.
    if (request->readonly) {
        request->buffer = tile->pixels();
        return;
    }
    if (tile->isCacheValid())
        surface->writtenTiles.append(tile);
    request->buffer = tile->beginWrite();
}

void MPSurface::tileRequestEnd(MyPaintTiledSurface2*, MyPaintTileRequest*)
{
    // The written tiles' pictures are rebuilt once the engine pass is over (refreshWrittenTiles()),
    // so that rendering never converts.
}

QImage MPSurface::render() const
{
    QImage picture(qMax(0, width), qMax(0, height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QRect bounds = picture.rect();
    for (MPTile* tile : tiles) {
        const QPoint origin = tile->pos().toPoint();
        const QRect area = QRect(origin, QSize(MPTile::size, MPTile::size)) & bounds;
        if (area.isEmpty())
            continue;
        // Tiles never overlap, and over transparent pixels drawing a premultiplied picture is a copy.
        const QImage& source = tile->image();
        const size_t rowBytes = size_t(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* from = source.constScanLine(y - origin.y()) + (area.left() - origin.x()) * 4;
            std::memcpy(picture.scanLine(y) + area.left() * 4, from, rowBytes);
        }
    }
    return picture;
}
