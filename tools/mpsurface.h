#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QVector>

#include <cstdint>
#include <mypaint-tiled-surface.h>

class MPTile;

// The brush engine's tiled painting surface, extended with our tiles. The engine's structure is the
// first member, so the engine's callbacks receive the MPSurface itself.
//
// The surface is reference counted by the engine: create() hands out the first reference, and the
// last mypaint_surface_unref() on engineSurface() destroys the surface with its null tile and tiles.
struct MPSurface
{
    // Tiles are made only in the first maxTiles columns and rows; beyond them the engine paints
    // into the null tile, and nothing of it shows.
    static constexpr int maxTiles = 100;

    MyPaintTiledSurface2 engine;
    // Handed to the engine for tiles outside the surface; what the engine paints there is never
    // shown.
    uint16_t* nullTile;
    int tilesWide;
    int tilesHigh;
    int width;
    int height;
    // Keyed by tileKey(column, row); owned.
    QHash<int, MPTile*> tiles;
    // The tiles the engine has written since their pictures were last rebuilt, each once.
    QVector<MPTile*> writtenTiles;

    static MPSurface* create(QSize size);

    MyPaintSurface* engineSurface() { return &engine.parent.parent; }
    MyPaintSurface2* engineSurface2() { return &engine.parent; }

    // Lays the surface out for size again. Tiles already made stay, also those now outside it.
    void setSize(QSize size);
    // Deletes every tile: the surface is transparent again.
    void clear();
    // Rebuilds the 8-bit pictures of the tiles the engine has written, once each. The handler calls
    // it after every engine pass: a pass that lays many dabs writes the same tile many times (colour
    // pick-up flushes it before every dab), and converting it at each of those would cost more than
    // the painting. Only the part inside `changed` (surface coordinates, what the engine reports as
    // painted in the pass) is converted.
    void refreshWrittenTiles(const QRect& changed);
    // The whole surface, QImage::Format_ARGB32_Premultiplied, transparent where no tile exists.
    QImage render() const;

    // The tile at (column, row) if it has been made; none beyond maxTiles.
    MPTile* findTile(int column, int row) const;
    // The tile at (column, row), made (transparent) if there is none yet; none beyond maxTiles.
    MPTile* tile(int column, int row);

    static int tileKey(int column, int row) { return row * maxTiles + column; }

private:
    MPSurface() = default;
    ~MPSurface() = default;

    static void destroy(MyPaintSurface* surface);
    static void tileRequestStart(MyPaintTiledSurface2* surface, MyPaintTileRequest* request);
    static void tileRequestEnd(MyPaintTiledSurface2* surface, MyPaintTileRequest* request);

    void freeNullTile();
};
